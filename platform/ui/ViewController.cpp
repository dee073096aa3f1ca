#include "platform/ui/ViewController.h"

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"

namespace {
// Size of a form sheet on the tablet, points.
constexpr float kSheetWidth = 540.0f;
constexpr float kSheetHeight = 620.0f;

class ScreenHolder : public QObject {
 public:
  explicit ScreenHolder(std::shared_ptr<ViewController> s) : screen(std::move(s)) {}
  std::shared_ptr<ViewController> screen;
};

RectF screenRect() {
  const SizeF s = DeviceProfile::current().screenBounds;
  return RectF(0.0f, 0.0f, s.width, s.height);
}

// Runs `changes` as a transition animation, or at once, then `done`.
void transition(bool animated, const std::function<void()>& changes, std::function<void()> done) {
  if (!animated) {
    changes();
    done();
    return;
  }
  Animator::animate(ViewController::kTransitionDuration, changes, [done = std::move(done)](bool) { done(); });
}
}  // namespace

ViewController::ViewController(const QString& nibName) : nibName_(nibName) {}

ViewController::~ViewController() {
  if (modal_) modal_->presenting_ = nullptr;
  delete sheetDimmer_.data();
  delete view_.data();
}

QString ViewController::interfaceName(const QString& baseName) {
  return DeviceProfile::current().isTablet() ? baseName + QStringLiteral("-iPad") : baseName;
}

RectF ViewController::initialViewFrame() const {
  const SizeF size = contentSizeForViewInPopover_;
  return size.width > 0.0f && size.height > 0.0f ? RectF(PointF(), size) : screenRect();
}

View* ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) view_ = new View(initialViewFrame(), nullptr);
    viewDidLoad();
  }
  return view_.data();
}

void ViewController::loadView() {
  view_ = new View(initialViewFrame(), nullptr);
  view_->setBackgroundColor(Qt::white);
  if (!nibName_.isEmpty()) loadInterface(nibName_, view_.data());
}

void ViewController::loadInterface(const QString& nibName, View* view) {
  Q_UNUSED(view);
  Log::write(QStringLiteral("ViewController: no layout for the interface \"%1\"").arg(nibName));
}

bool ViewController::unloadView() {
  if (!view_ || appearance_ != Appearance::Disappeared) return false;
  delete view_.data();
  viewDidUnload();
  return true;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) return;
    view();
    appearance_ = Appearance::Appearing;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) return;
    appearance_ = Appearance::Disappearing;
    viewWillDisappear(animated);
  }
  appearanceAnimated_ = animated;
}

void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  }
}

NavigationController* ViewController::navigationController() const { return navigationController_.data(); }

ViewController* ViewController::parentViewController() const {
  if (navigationController_) return navigationController_.data();
  return presenting_.data();
}

AppWindow* ViewController::hostWindow() const {
  if (view_) {
    if (auto* w = qobject_cast<AppWindow*>(view_->window())) return w;
  }
  return AppWindow::keyWindow();
}

ViewController* ViewController::presentationHost() {
  ViewController* host = this;
  while (host->navigationController_ && !host->modal_) host = host->navigationController_.data();
  return host;
}

RectF ViewController::modalFrame() const {
  const RectF full = screenRect();
  if (!presentedAsSheet_) return full;
  return RectF((full.width() - kSheetWidth) / 2.0f, (full.height() - kSheetHeight) / 2.0f, kSheetWidth, kSheetHeight);
}

void ViewController::presentModalViewController(std::shared_ptr<ViewController> screen, bool animated) {
  if (!screen) return;
  ViewController* host = presentationHost();
  if (host->modal_) {
    Log::write(QStringLiteral("presentModalViewController: a screen is already presented here"));
    return;
  }
  if (screen.get() == this || screen->presenting_ || screen->navigationController_) {
    Log::write(QStringLiteral("presentModalViewController: the screen is already shown elsewhere"));
    return;
  }
  AppWindow* window = host->hostWindow();
  if (!window) {
    Log::write(QStringLiteral("presentModalViewController: no window to present in"));
    return;
  }
  host->modal_ = screen;
  screen->presenting_ = host;
  screen->presentedAsSheet_ =
      screen->presentationStyle_ == ModalPresentationStyle::FormSheet && DeviceProfile::current().isTablet();
  const bool onScreen = host->appearance_ == Appearance::Appeared || host->appearance_ == Appearance::Appearing;
  const bool coversHost = !screen->presentedAsSheet_;

  if (screen->presentedAsSheet_) {
    auto* dimmer = new View(screenRect(), nullptr);
    dimmer->setBackgroundColor(QColor(0, 0, 0, 110));
    window->addScreenView(dimmer);
    screen->sheetDimmer_ = dimmer;
  }
  View* v = screen->view();
  const RectF target = screen->modalFrame();
  const bool slide = screen->transitionStyle_ == ModalTransitionStyle::CoverVertical;
  v->setFrame(slide && animated ? RectF(target.x(), screenRect().height(), target.width(), target.height()) : target);
  if (!slide && animated) v->setAlpha(0.0f);
  window->addScreenView(v);

  if (onScreen && coversHost) host->beginAppearanceTransition(false, animated);
  if (onScreen) screen->beginAppearanceTransition(true, animated);
  QPointer<ViewController> hostRef(host);
  transition(
      animated,
      [v, target] {
        v->setFrame(target);
        v->setAlpha(1.0f);
      },
      [hostRef, screen, onScreen, coversHost] {
        if (onScreen) screen->endAppearanceTransition();
        if (!hostRef) return;
        if (onScreen && coversHost) hostRef->endAppearanceTransition();
        if (coversHost && hostRef->modal_ == screen && hostRef->view_) hostRef->view_->hide();
      });
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
  ViewController* host = this;
  if (!host->modal_ && host->navigationController_ && !host->presenting_) host = host->presentationHost();
  if (!host->modal_) host = host->presenting_.data();
  if (!host || !host->modal_) return;

  std::shared_ptr<ViewController> screen = std::move(host->modal_);
  host->modal_.reset();
  if (screen->modal_) screen->dismissModalViewControllerAnimated(false);
  View* v = screen->view();
  Animator::finishAnimations(v);

  const bool wasOnScreen =
      screen->appearance_ == Appearance::Appeared || screen->appearance_ == Appearance::Appearing;
  const bool hostReturns = wasOnScreen && !screen->presentedAsSheet_;
  screen->beginAppearanceTransition(false, animated);
  if (hostReturns) {
    host->view()->show();
    host->beginAppearanceTransition(true, animated);
  }
  const bool slide = screen->transitionStyle_ == ModalTransitionStyle::CoverVertical;
  const RectF from = v->frame();
  QPointer<ViewController> hostRef(host);
  transition(
      animated,
      [v, from, slide] {
        if (slide) {
          v->setFrame(RectF(from.x(), screenRect().height(), from.width(), from.height()));
        } else {
          v->setAlpha(0.0f);
        }
      },
      [hostRef, screen, hostReturns] {
        screen->endAppearanceTransition();
        if (hostRef && hostReturns) hostRef->endAppearanceTransition();
        if (screen->view_) {
          screen->view_->removeFromSuperview();
          screen->view_->setAlpha(1.0f);
        }
        delete screen->sheetDimmer_.data();
        screen->presenting_ = nullptr;
        screen->presentedAsSheet_ = false;
        releaseLater(screen);
      });
}

int ViewController::performAfterDelay(double seconds, std::function<void()> call) {
  QPointer<ViewController> self(this);
  return Scheduler::current().callAfter(seconds, [self, call = std::move(call)] {
    if (self) call();
  });
}

void ViewController::cancelPerform(int id) { Scheduler::current().cancel(id); }

void ViewController::releaseLater(std::shared_ptr<ViewController> screen) {
  if (!screen) return;
  (new ScreenHolder(std::move(screen)))->deleteLater();
}

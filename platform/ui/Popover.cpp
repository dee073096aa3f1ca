#include "platform/ui/Popover.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/ViewController.h"

namespace {
constexpr float kBorder = 6.0f;  // frame around the content
constexpr float kGap = 10.0f;    // between the rectangle and the panel
constexpr float kMargin = 8.0f;  // kept free at the window's edges
constexpr double kFade = 0.2;

bool allows(PopoverArrowDirection set, PopoverArrowDirection d) {
  return (static_cast<int>(set) & static_cast<int>(d)) != 0;
}
}  // namespace

Popover::Popover(std::shared_ptr<ViewController> contentViewController) : content_(std::move(contentViewController)) {}

Popover::~Popover() {
  if (content_ && content_->isViewLoaded()) content_->view()->removeFromSuperview();
  delete overlay_.data();
}

RectF Popover::contentFrame() const {
  if (!panel_) return RectF::null();
  const RectF p = panel_->frame();
  if (!DeviceProfile::current().isTablet()) return p;
  return RectF(p.x() + kBorder, p.y() + kBorder, p.width() - 2 * kBorder, p.height() - 2 * kBorder);
}

RectF Popover::placePanel(const RectF& a, PopoverArrowDirection directions) const {
  const SizeF screen = DeviceProfile::current().screenBounds;
  const float w = contentSize_.width + 2 * kBorder;
  const float h = contentSize_.height + 2 * kBorder;
  auto clampX = [&](float x) { return std::clamp(x, kMargin, std::max(kMargin, screen.width - w - kMargin)); };
  auto clampY = [&](float y) { return std::clamp(y, kMargin, std::max(kMargin, screen.height - h - kMargin)); };
  // An arrow pointing up means the panel sits below the rectangle.
  if (allows(directions, PopoverArrowDirection::Up) && a.maxY() + kGap + h <= screen.height - kMargin)
    return RectF(clampX(a.midX() - w / 2), a.maxY() + kGap, w, h);
  if (allows(directions, PopoverArrowDirection::Down) && a.minY() - kGap - h >= kMargin)
    return RectF(clampX(a.midX() - w / 2), a.minY() - kGap - h, w, h);
  if (allows(directions, PopoverArrowDirection::Left) && a.maxX() + kGap + w <= screen.width - kMargin)
    return RectF(a.maxX() + kGap, clampY(a.midY() - h / 2), w, h);
  if (allows(directions, PopoverArrowDirection::Right) && a.minX() - kGap - w >= kMargin)
    return RectF(a.minX() - kGap - w, clampY(a.midY() - h / 2), w, h);
  return RectF(clampX((screen.width - w) / 2), clampY((screen.height - h) / 2), w, h);
}

void Popover::presentPopoverFromRect(const RectF& rect, QWidget* inView, PopoverArrowDirection arrowDirections,
                                     bool animated) {
  if (!content_ || isPopoverVisible()) return;
  AppWindow* window = inView ? qobject_cast<AppWindow*>(inView->window()) : nullptr;
  if (!window) window = AppWindow::keyWindow();
  if (!window) {
    Log::write(QStringLiteral("Popover: no window to show in"));
    return;
  }
  if (overlay_) takeDown(false, false);
  dismissing_ = false;
  const SizeF screen = DeviceProfile::current().screenBounds;
  const bool tablet = DeviceProfile::current().isTablet();
  auto* overlay = new View(RectF(0.0f, 0.0f, screen.width, screen.height), nullptr);
  overlay->installEventFilter(this);
  auto* panel = new View(overlay);
  // A screen built for the panel lays itself out at the panel's size.
  if (tablet && !content_->isViewLoaded()) content_->setContentSizeForViewInPopover(contentSize_);
  View* contentView = content_->view();
  if (tablet) {
    QPointF origin(rect.x(), rect.y());
    if (inView && inView != window) origin += inView->mapTo(window, QPoint(0, 0));
    const RectF anchor(static_cast<float>(origin.x()), static_cast<float>(origin.y()), rect.width(), rect.height());
    panel->setFrame(placePanel(anchor, arrowDirections));
    panel->setBackgroundColor(QColor(28, 28, 30));
    panel->setCornerRadius(10.0f);
    contentView->setFrame(RectF(kBorder, kBorder, contentSize_.width, contentSize_.height));
  } else {
    panel->setFrame(overlay->frame());
    contentView->setFrame(overlay->frame());
  }
  panel->addSubview(contentView);
  overlay_ = overlay;
  panel_ = panel;
  window->addOverlay(overlay);
  // The keyboard goes to the popover: Escape closes it as a tap outside does.
  overlay->setFocusPolicy(Qt::StrongFocus);
  overlay->setFocus(Qt::OtherFocusReason);

  content_->beginAppearanceTransition(true, animated);
  if (!animated) {
    content_->endAppearanceTransition();
    return;
  }
  panel->setAlpha(0.0f);
  auto content = content_;
  Animator::animate(kFade, [panel] { panel->setAlpha(1.0f); },
                    [content](bool) { content->endAppearanceTransition(); });
}

void Popover::dismissPopoverAnimated(bool animated) { takeDown(animated, false); }

void Popover::takeDown(bool animated, bool tellDelegate) {
  if (!overlay_ || dismissing_) return;
  dismissing_ = true;
  content_->beginAppearanceTransition(false, animated);
  QPointer<Popover> self(this);
  QPointer<View> overlay = overlay_;
  auto content = content_;
  auto done = [self, overlay, content, tellDelegate](bool) {
    content->endAppearanceTransition();
    if (content->isViewLoaded()) content->view()->removeFromSuperview();
    delete overlay.data();
    if (!self) return;
    self->dismissing_ = false;
    if (tellDelegate) {
      if (auto* d = self->delegate_.get()) d->popoverControllerDidDismissPopover(self);
    }
  };
  if (!animated || !panel_) {
    done(true);
    return;
  }
  View* panel = panel_.data();
  Animator::animate(kFade, [panel] { panel->setAlpha(0.0f); }, done);
}

void Popover::closeAsAsked() {
  auto* d = delegate_.get();
  if (!d || d->popoverControllerShouldDismissPopover(this)) takeDown(true, true);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the overlay also sends events while it is being destroyed, when
  // it is no View any more and the pointers to it must not be followed.
  if (event->type() == QEvent::MouseButtonPress && watched == overlay_.data() && panel_) {
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (!panel_->geometry().contains(p)) {
      closeAsAsked();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress && watched == overlay_.data() &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    closeAsAsked();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

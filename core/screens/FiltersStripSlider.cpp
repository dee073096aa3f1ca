#include "core/screens/FiltersStripSlider.h"

#include <QMouseEvent>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "core/screens/KelvoResultViewController.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageButton.h"

namespace {

const QString kResultViewCount = QStringLiteral("resultViewCount");
const QString kFilterMessageDidShow = QStringLiteral("filterMessageDidShow");

}  // namespace

FiltersStripSlider::FiltersStripSlider(KelvoResultViewController* screen) : QObject(screen), screen_(screen) {}

float FiltersStripSlider::screenHeight() const { return DeviceProfile::current().screenBounds.height; }

void FiltersStripSlider::createFiltersView() {
  if (filtersView_) return;
  View* bottomBar = screen_->bottomBar();
  filtersView_ = new KelvoFiltersView;
  const RectF bar = bottomBar->frame();
  const RectF strip = filtersView_->frame();
  filtersView_->setFrame(RectF(strip.x(), bar.height(), strip.width(), strip.height()));
  // Open, the strip and the bar stand below the top bar, whose home and delete buttons
  // stay within reach; on a short phone the strip gives up some of its top margin.
  filtersView_->fitInHeight(screenHeight() - screen_->topBar()->frame().height() - bar.height());
  const float stripHeight = filtersView_->frame().height();
  bottomBar->addSubview(filtersView_);
  bottomBar->setFrame(RectF(bar.x(), bar.y(), bar.width(), bar.height() + stripHeight));
  screen_->topBar()->raise();
  if (screen_->rideau()) screen_->rideau()->raise();
  filtersView_->setDelegate(screen_);
  filtersView_->setFilterSelectedWithId(ChoicesManager::sharedManager().filterId());
}

float FiltersStripSlider::openY() const { return screenHeight() - screen_->bottomBar()->frame().height(); }

float FiltersStripSlider::closedY() const { return openY() + (filtersView_ ? filtersView_->frame().height() : 0.0f); }

void FiltersStripSlider::placeBottomBar(float y, bool animated) {
  QPointer<View> bar = screen_->bottomBar();
  const RectF f = bar->frame();
  const RectF target(f.x(), y, f.width(), f.height());
  if (animated) {
    Animator::animate(kSlideDuration, [bar, target] { bar->setFrame(target); });
  } else {
    bar->setFrame(target);
  }
}

void FiltersStripSlider::openFilters() {
  createFiltersView();
  placeBottomBar(openY(), true);
  setOpen(true);
}

void FiltersStripSlider::closeFilters() {
  placeBottomBar(closedY(), true);
  setOpen(false);
}

void FiltersStripSlider::setOpen(bool open) {
  isOpen_ = open;
  // The way back from an open strip is closing it, which the filters button does.
  if (filtersButton_) filtersButton_->setPressedByEscape(open);
  if (ImageButton* home = screen_->startOverButton()) home->setPressedByEscape(!open);
}

void FiltersStripSlider::dragFiltersButton(DragState state, float translationY) {
  createFiltersView();
  switch (state) {
    case DragState::Began:
    case DragState::Changed:
      Animator::removeAllAnimations(screen_->bottomBar());
      placeBottomBar(KelvoFiltersView::dragPosition(isOpen_, openY(), closedY(), translationY), false);
      break;
    case DragState::Ended:
      if (KelvoFiltersView::dragEndsOpen(isOpen_, openY(), closedY(), screen_->bottomBar()->frame().y())) {
        screen_->openFilters();
      } else {
        closeFilters();
      }
      break;
    case DragState::Cancelled:
      break;
  }
}

bool FiltersStripSlider::shouldShowFilterMessage() const {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  return screen_->displpayFilterMessage() && screen_->useFilter() && !defaults.boolForKey(kFilterMessageDidShow) &&
         defaults.objectForKey(kResultViewCount).isValid() && defaults.integerForKey(kResultViewCount) > 2;
}

void FiltersStripSlider::showFiltersMessage() {
  removeFiltersMessage();
  const float width = DeviceProfile::current().screenBounds.width;
  filtersMessage_ = new KelvoFiltersMessage(RectF(width / 2.0f - 112.0f, -65.0f, 224.0f, 60.0f),
                                            LocalizedTexts::text(QStringLiteral("filters new message")));
  // Just above the bottom bar, moving with it.
  screen_->view()->addSubview(filtersMessage_);
  filtersMessage_->followTopOf(screen_->bottomBar());
  filtersMessage_->show();
  UserDefaults::standardUserDefaults().setBool(true, kFilterMessageDidShow);
}

void FiltersStripSlider::hideFiltersMessage() {
  if (!filtersMessage_) return;
  QPointer<KelvoFiltersMessage> bubble = filtersMessage_;
  Animator::animate(0.2, [bubble] { bubble->setAlpha(0.0f); });
}

void FiltersStripSlider::removeFiltersMessage() {
  if (filtersMessage_) delete filtersMessage_.data();
}

void FiltersStripSlider::watchDragsOn(ImageButton* filtersButton) {
  filtersButton_ = filtersButton;
  if (filtersButton) filtersButton->installEventFilter(this);
}

bool FiltersStripSlider::takeDragRelease() {
  const bool was = suppressToggle_;
  suppressToggle_ = false;
  return was;
}

bool FiltersStripSlider::eventFilter(QObject* watched, QEvent* event) {
  // Mouse events only, their type checked first: the button also sends events while
  // it is being destroyed, when it is no longer of its class.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return QObject::eventFilter(watched, event);
  if (watched != filtersButton_.data() || !filtersButton_->isEnabled()) return QObject::eventFilter(watched, event);
  const float y = static_cast<float>(static_cast<QMouseEvent*>(event)->globalPosition().y());
  switch (type) {
    case QEvent::MouseButtonPress:
      dragStartY_ = y;
      dragging_ = false;
      break;
    case QEvent::MouseMove:
      if (!dragging_ && std::fabs(y - dragStartY_) > 4.0f) {
        dragging_ = true;
        dragFiltersButton(DragState::Began, y - dragStartY_);
      }
      if (dragging_) dragFiltersButton(DragState::Changed, y - dragStartY_);
      break;
    case QEvent::MouseButtonRelease:
      if (dragging_) {
        dragFiltersButton(DragState::Ended, y - dragStartY_);
        suppressToggle_ = true;
        dragging_ = false;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

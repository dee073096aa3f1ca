#include "platform/ui/ActionSheet.h"

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ui/AppWindow.h"

namespace {
AppWindow* windowOf(QWidget* view) {
  if (view) {
    if (auto* w = qobject_cast<AppWindow*>(view->window())) return w;
  }
  AppWindow* key = AppWindow::keyWindow();
  if (!key) Log::write(QStringLiteral("ActionSheet: no window to show in"));
  return key;
}
}  // namespace

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : ButtonPanel(title, QString()), delegate_(delegate) {
  if (!destructiveButtonTitle.isEmpty()) {
    destructive_ = appendButton(destructiveButtonTitle);
    setDestructiveButtonIndex(destructive_);
  }
  for (const QString& t : otherButtonTitles) appendButton(t);
  if (!cancelButtonTitle.isEmpty()) setCancelButtonIndex(appendButton(cancelButtonTitle));
}

void ActionSheet::showInView(QWidget* view) { present(windowOf(view), Placement::Bottom); }

void ActionSheet::showFromRect(const RectF& rect, QWidget* inView, bool animated) {
  Q_UNUSED(animated);
  AppWindow* window = windowOf(inView);
  if (!DeviceProfile::current().isTablet() || !window) {
    present(window, Placement::Bottom);
    return;
  }
  QPointF origin(rect.x(), rect.y());
  if (inView && inView != window) origin = inView->mapTo(window, QPoint(0, 0)) + origin;
  present(window, Placement::NextToRect,
          RectF(static_cast<float>(origin.x()), static_cast<float>(origin.y()), rect.width(), rect.height()));
}

QList<int> ActionSheet::displayOrder(bool& sideBySide) const {
  sideBySide = false;
  QList<int> order;
  for (int i = 0; i < numberOfButtons(); ++i) order.append(i);
  return order;
}

void ActionSheet::clicked(int index) {
  if (auto* d = delegate_.get()) d->actionSheet(this, index);
}

void ActionSheet::dismissed(int index) {
  if (auto* d = delegate_.get()) d->actionSheetDidDismissWithButtonIndex(this, index);
}

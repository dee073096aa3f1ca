#include "platform/ui/AlertView.h"

#include "platform/Log.h"
#include "platform/ui/AppWindow.h"

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : ButtonPanel(title, message), delegate_(delegate) {
  if (!cancelButtonTitle.isEmpty()) setCancelButtonIndex(appendButton(cancelButtonTitle));
  for (const QString& t : otherButtonTitles) appendButton(t);
}

void AlertView::show() {
  AppWindow* window = AppWindow::keyWindow();
  if (!window) Log::write(QStringLiteral("AlertView: no window to show \"%1\" in").arg(title()));
  present(window, Placement::Centered);
}

QList<int> AlertView::displayOrder(bool& sideBySide) const {
  // Two buttons sit side by side with cancel on the left; more stack with cancel last.
  QList<int> order;
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelButtonIndex()) order.append(i);
  }
  sideBySide = numberOfButtons() == 2;
  if (cancelButtonIndex() >= 0) {
    if (sideBySide) order.prepend(cancelButtonIndex());
    else order.append(cancelButtonIndex());
  }
  return order;
}

void AlertView::clicked(int index) {
  if (auto* d = delegate_.get()) d->alertView(this, index);
}

void AlertView::dismissed(int index) {
  if (auto* d = delegate_.get()) d->alertViewDidDismissWithButtonIndex(this, index);
}

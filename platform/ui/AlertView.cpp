#include "platform/ui/AlertView.h"

#include "platform/Log.h"
#include "platform/ui/AppWindow.h"

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : ButtonPanel(title, message), delegate_(delegate) {
  if (!cancelButtonTitle.isEmpty()) setCancelButtonIndex(appendButton(cancelButtonTitle));
  for (const QString& t : otherButtonTitles) appendButton(t);
}

namespace {
AlertView* alertInFront(AppWindow* window) {
  for (AlertView* alert : window->findChildren<AlertView*>(Qt::FindDirectChildrenOnly))
    if (alert->isShown()) return alert;
  return nullptr;
}

// The alert of `window` that has waited longest, or null.
AlertView* firstWaiting(AppWindow* window) {
  AlertView* first = nullptr;
  for (AlertView* alert : window->findChildren<AlertView*>(Qt::FindDirectChildrenOnly))
    if (alert->isWaiting() && (!first || alert->waitingTurn() < first->waitingTurn())) first = alert;
  return first;
}
}  // namespace

void AlertView::show() {
  AppWindow* window = AppWindow::keyWindow();
  if (!window) {
    Log::write(QStringLiteral("AlertView: no window to show \"%1\" in").arg(title()));
    present(nullptr, Placement::Centered);
    return;
  }
  if (waiting_ || isShown()) return;
  if (alertInFront(window) || firstWaiting(window)) {
    // It waits as a hidden child of the window, so that it goes with the window.
    static quint64 turns = 0;
    waiting_ = true;
    waitingTurn_ = ++turns;
    setParent(window);
    hide();
    return;
  }
  comeInFront(window);
}

void AlertView::comeInFront(AppWindow* window) {
  present(window, Placement::Centered);
  if (auto* d = delegate_.get()) d->didPresentAlertView(this);
}

void AlertView::showNext(AppWindow* window) {
  if (!window || alertInFront(window)) return;
  if (AlertView* next = firstWaiting(window)) {
    next->waiting_ = false;
    next->comeInFront(window);
  }
}

int AlertView::defaultButtonIndex() const {
  if (numberOfButtons() == 1) return 0;
  if (numberOfButtons() == 2 && cancelButtonIndex() >= 0) return cancelButtonIndex() == 0 ? 1 : 0;
  return cancelButtonIndex();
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
  // Dismissed while waiting: it never came in front.
  waiting_ = false;
  QPointer<AppWindow> window = qobject_cast<AppWindow*>(parentWidget());
  if (auto* d = delegate_.get()) d->alertViewDidDismissWithButtonIndex(this, index);
  // The delegate may have shown another alert meanwhile; it waits its turn too.
  if (window) showNext(window);
}

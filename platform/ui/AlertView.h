// A non-blocking alert: a cancel button (index 0 when there is one), then the other
// buttons in order. show() returns at once; create it with new: it deletes itself
// once dismissed (at once when there is no window to show it in). Alerts come one
// at a time: one shown while another is up waits until that one has gone, and the
// delegate hears didPresentAlertView once it is really in front.
#pragma once

#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/ButtonPanel.h"
#include "platform/ui/WeakDelegate.h"

class AlertView : public ButtonPanel {
  Q_OBJECT

 public:
  AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
            const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});

  AlertViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(AlertViewDelegate* delegate) { delegate_.reset(delegate); }
  int addButtonWithTitle(const QString& title) { return appendButton(title); }

  // Shows over the key window, or after the alerts already up or waiting there.
  void show();
  // Shown, but waiting for its turn behind another alert.
  bool isWaiting() const { return waiting_; }
  // Orders the waiting alerts: the lower, the earlier shown.
  quint64 waitingTurn() const { return waitingTurn_; }
  // With a cancel button and one other, the other (the answer the alert asks
  // for); a lone button; else the cancel button.
  int defaultButtonIndex() const override;

 protected:
  QList<int> displayOrder(bool& sideBySide) const override;
  void clicked(int index) override;
  void dismissed(int index) override;

 private:
  void comeInFront(AppWindow* window);
  // The next waiting alert of `window` goes in front.
  static void showNext(AppWindow* window);

  WeakDelegate<AlertViewDelegate> delegate_;
  bool waiting_ = false;
  quint64 waitingTurn_ = 0;
};

// A non-blocking alert: a cancel button (index 0 when there is one), then the other
// buttons in order. show() returns at once; create it with new: it deletes itself
// once dismissed (at once when there is no window to show it in).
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

  // Shows over the key window.
  void show();

 protected:
  QList<int> displayOrder(bool& sideBySide) const override;
  void clicked(int index) override;
  void dismissed(int index) override;

 private:
  WeakDelegate<AlertViewDelegate> delegate_;
};

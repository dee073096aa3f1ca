// A non-blocking choice sheet. Button indexes: the destructive button first (0),
// then the other buttons, then cancel last. On the phone it rises from the bottom
// over a dimmed screen; on the tablet showFromRect() puts it beside the rectangle.
// Create it with new: it deletes itself once dismissed.
#pragma once

#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ButtonPanel.h"
#include "platform/ui/WeakDelegate.h"

class ActionSheet : public ButtonPanel {
  Q_OBJECT

 public:
  ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
              const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});

  ActionSheetDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(ActionSheetDelegate* delegate) { delegate_.reset(delegate); }
  int destructiveButtonIndex() const { return destructive_; }

  // Over the window of `view` (the key window without one).
  void showInView(QWidget* view);
  // Beside `rect` given in `inView`'s points; on the phone the same as showInView.
  void showFromRect(const RectF& rect, QWidget* inView, bool animated);

 protected:
  QList<int> displayOrder(bool& sideBySide) const override;
  void clicked(int index) override;
  void dismissed(int index) override;

 private:
  WeakDelegate<ActionSheetDelegate> delegate_;
  int destructive_ = -1;
};

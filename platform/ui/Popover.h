// Shows a screen in a floating panel over the window, beside a rectangle, on the
// tablet; on the phone the same call shows the screen over the whole window. A tap
// outside the panel, or Escape, closes it (asking the delegate). The content screen hears its
// appearance callbacks; the screen below does not. Destroying a shown popover takes
// it off the screen without callbacks. A content screen whose view is not loaded yet
// is told the panel's size first (contentSizeForViewInPopover), so that it lays
// itself out for the panel rather than for the whole screen.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/Geometry.h"
#include "platform/ui/PopoverDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

class ViewController;

enum class PopoverArrowDirection { Up = 1, Down = 2, Left = 4, Right = 8, Any = 15 };

class Popover : public QObject {
  Q_OBJECT

 public:
  explicit Popover(std::shared_ptr<ViewController> contentViewController);
  ~Popover() override;

  ViewController* contentViewController() const { return content_.get(); }
  SizeF popoverContentSize() const { return contentSize_; }
  void setPopoverContentSize(SizeF size) { contentSize_ = size; }
  PopoverDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(PopoverDelegate* delegate) { delegate_.reset(delegate); }

  // `rect` is in `inView`'s points; the panel goes below it, else above, else beside.
  void presentPopoverFromRect(const RectF& rect, QWidget* inView, PopoverArrowDirection arrowDirections,
                              bool animated);
  void dismissPopoverAnimated(bool animated);
  bool isPopoverVisible() const { return !overlay_.isNull() && !dismissing_; }
  // The content's frame in window points while shown.
  RectF contentFrame() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RectF placePanel(const RectF& anchor, PopoverArrowDirection directions) const;
  void takeDown(bool animated, bool tellDelegate);
  // Closes unless the delegate wants it to stay.
  void closeAsAsked();

  std::shared_ptr<ViewController> content_;
  SizeF contentSize_{320.0f, 480.0f};
  WeakDelegate<PopoverDelegate> delegate_;
  QPointer<View> overlay_;
  QPointer<View> panel_;
  bool dismissing_ = false;
};

// The Facebook album browser, a photo source of the image picker: a navigation
// stack that starts on the album list (FacebookAlbumsListViewController), pushes an
// album's photo grid, and hands the full picture of a touched photo to its
// delegate. The opener presents it (modally on the phone, in a popover on the
// tablet) and closes it after a pick; the browser only closes itself on the phone
// (cancel, logout, errors). Main thread only.
#pragma once

#include <QColor>

#include "core/screens/FacebookPhotoBrowserDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WeakDelegate.h"

class FacebookPhotoBrowser : public NavigationController {
  Q_OBJECT

 public:
  // Its size in the tablet's popover, points; the screens inside take it too.
  static constexpr SizeF kPopoverContentSize{320.0f, 480.0f};

  // initPhotoBrowser: the album list as root.
  FacebookPhotoBrowser();

  FacebookPhotoBrowserDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(FacebookPhotoBrowserDelegate* delegate) { delegate_.reset(delegate); }
  QColor navigationBarTintColor() const { return barTint_; }
  void setNavigationBarTintColor(const QColor& color) { barTint_ = color; }
  bool prefersStatusBarHidden() const { return true; }

 private:
  WeakDelegate<FacebookPhotoBrowserDelegate> delegate_;
  QColor barTint_;
};

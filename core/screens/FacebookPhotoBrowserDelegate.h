// What the Facebook album browser tells the screen that opened it (the image
// picker): a photo picked and downloaded, or (on the tablet, where it sits in the
// opener's popover) that it wants to close. The browser never closes itself after
// a pick. Both come on the main thread; the browser does not own its delegate.
#pragma once

#include "platform/Image.h"
#include "platform/ui/DelegateTarget.h"

class ViewController;

class FacebookPhotoBrowserDelegate : public virtual DelegateTarget {
 public:
  // `browser` is the FacebookPhotoBrowser; `didPickImage` the photo's full picture.
  virtual void facebookPhotoBrowser(ViewController* browser, const Image& didPickImage) {
    (void)browser;
    (void)didPickImage;
  }
  virtual void facebookPhotoBrowserShouldDismiss() {}
};

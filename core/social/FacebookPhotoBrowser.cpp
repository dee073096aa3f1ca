#include "core/social/FacebookPhotoBrowser.h"

#include "core/social/FacebookAlbumsListViewController.h"
#include "core/social/FacebookScreenStyle.h"
#include "platform/DeviceProfile.h"

FacebookPhotoBrowser::FacebookPhotoBrowser() : barTint_(FacebookScreenStyle::facebookBlue()) {
  auto list = std::make_shared<FacebookAlbumsListViewController>();
  // The list lays itself out for the popover when it loads, which the stack does at once.
  if (DeviceProfile::current().isTablet()) {
    setContentSizeForViewInPopover(kPopoverContentSize);
    list->setContentSizeForViewInPopover(kPopoverContentSize);
  }
  setViewControllers({list}, false);
}

#include "core/social/FacebookViewController.h"

#include "core/social/FacebookPostViewController.h"
#include "core/social/FacebookScreenStyle.h"
#include "platform/DeviceProfile.h"

FacebookViewController::FacebookViewController() : barTint_(FacebookScreenStyle::facebookBlue()) {}

std::shared_ptr<FacebookViewController> FacebookViewController::facebook() {
  std::shared_ptr<FacebookViewController> stack(new FacebookViewController());
  auto post = std::make_shared<FacebookPostViewController>(QStringLiteral("FacebookPostViewController"));
  // Both lay out at the sheet's size on the tablet (the stack loads its root at once).
  if (DeviceProfile::current().isTablet()) {
    stack->setContentSizeForViewInPopover(kFormSheetSize);
    post->setContentSizeForViewInPopover(kFormSheetSize);
  }
  stack->setViewControllers({post}, false);
  return stack;
}

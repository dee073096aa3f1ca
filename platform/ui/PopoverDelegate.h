// Hears a Popover closed by a tap outside it. The popover does not own its delegate
// and stops calling it once it is gone.
#pragma once

#include "platform/ui/DelegateTarget.h"

class Popover;

class PopoverDelegate : public virtual DelegateTarget {
 public:
  // Asked before a tap outside closes the popover; false keeps it up.
  virtual bool popoverControllerShouldDismissPopover(Popover* /*popover*/) { return true; }
  // After a tap outside has closed it (not after dismissPopoverAnimated()).
  virtual void popoverControllerDidDismissPopover(Popover* /*popover*/) {}
};

// Hears a MoreAppsChecker: the product list was read and is enabled (finish), or
// it could not be read or is disabled (stop). The checker does not own its
// delegate and stops calling it once it is gone.
#pragma once

#include "platform/ui/DelegateTarget.h"

class MoreAppsChecker;

class MoreAppsCheckerDelegate : public virtual DelegateTarget {
 public:
  virtual void moreAppsCheckerDidFinish(MoreAppsChecker* /*checker*/) {}
  virtual void moreAppsCheckerDidStop(MoreAppsChecker* /*checker*/) {}
};

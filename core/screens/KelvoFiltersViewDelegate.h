// Hears the filters strip: an available filter was chosen. The strip does not own
// its delegate and stops calling it once it is gone.
#pragma once

#include "platform/ui/DelegateTarget.h"

class KelvoFiltersViewDelegate : public virtual DelegateTarget {
 public:
  virtual void didSelectFilterWithId(int /*filterId*/) {}
};

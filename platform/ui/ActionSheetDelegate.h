// Hears an ActionSheet's buttons. The sheet does not own its delegate and stops
// calling it once it is gone.
#pragma once

#include "platform/ui/DelegateTarget.h"

class ActionSheet;

class ActionSheetDelegate : public virtual DelegateTarget {
 public:
  // A button was pressed (on the tablet a tap beside the sheet counts as cancel).
  virtual void actionSheet(ActionSheet* /*actionSheet*/, int /*clickedButtonAtIndex*/) {}
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet* /*actionSheet*/, int /*buttonIndex*/) {}
};

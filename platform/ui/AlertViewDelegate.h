// Hears an AlertView's buttons. The alert does not own its delegate and stops
// calling it once it is gone.
#pragma once

#include "platform/ui/DelegateTarget.h"

class AlertView;

class AlertViewDelegate : public virtual DelegateTarget {
 public:
  // The alert came in front of the user (alerts shown while another is up wait).
  virtual void didPresentAlertView(AlertView* /*alertView*/) {}
  // A button was pressed; the alert is still on screen.
  virtual void alertView(AlertView* /*alertView*/, int /*clickedButtonAtIndex*/) {}
  // The alert has left the screen (after a press or a dismissWithClickedButtonIndex).
  virtual void alertViewDidDismissWithButtonIndex(AlertView* /*alertView*/, int /*buttonIndex*/) {}
};

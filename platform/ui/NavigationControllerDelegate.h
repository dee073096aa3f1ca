// Hears the screen changes of a NavigationController (push, pop, a new stack).
// The controller does not own its delegate and stops calling it once it is gone.
#pragma once

#include "platform/ui/DelegateTarget.h"

class NavigationController;
class ViewController;

class NavigationControllerDelegate : public virtual DelegateTarget {
 public:
  // Before the new top screen's viewWillAppear.
  virtual void navigationControllerWillShowViewController(NavigationController* /*navigationController*/,
                                                          ViewController* /*viewController*/, bool /*animated*/) {}
  // After the new top screen's viewDidAppear, once the transition has ended.
  virtual void navigationControllerDidShowViewController(NavigationController* /*navigationController*/,
                                                         ViewController* /*viewController*/, bool /*animated*/) {}
};

// The stack of screens: push and pop with or without the sideways slide, pop to the
// root or to a screen, insert below the top, replace the whole stack. The stack
// changes at once; the appearance callbacks and the delegate follow the transition.
// A new transition first finishes a running one. Popped screens are released at
// the next turn of the event loop.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/NavigationControllerDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

class NavigationController : public ViewController {
  Q_OBJECT

 public:
  using Stack = std::vector<std::shared_ptr<ViewController>>;

  explicit NavigationController(std::shared_ptr<ViewController> rootViewController = nullptr);
  ~NavigationController() override;

  const Stack& viewControllers() const { return stack_; }
  // Screens already in another stack or presented modally are refused (logged).
  void setViewControllers(Stack screens, bool animated);
  ViewController* topViewController() const;
  // The top screen, or what it presents modally.
  ViewController* visibleViewController() const;

  void pushViewController(std::shared_ptr<ViewController> screen, bool animated);
  // Nothing happens with only the root left; returns the popped screen.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  Stack popToRootViewControllerAnimated(bool animated);
  Stack popToViewController(ViewController* screen, bool animated);
  // Puts a screen into the stack at `atIndex` (clamped), e.g. just below the top.
  void insertViewController(std::shared_ptr<ViewController> screen, int atIndex);

  NavigationControllerDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(NavigationControllerDelegate* delegate) { delegate_.reset(delegate); }

  bool isTransitioning() const { return transitioning_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  bool accepts(const ViewController* screen) const;
  void changeStack(Stack screens, bool animated);
  void placeTopView(ViewController* top);

  Stack stack_;
  WeakDelegate<NavigationControllerDelegate> delegate_;
  bool transitioning_ = false;
  QPointer<View> movingIn_;
  QPointer<View> movingOut_;
};

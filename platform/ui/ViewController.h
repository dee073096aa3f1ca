// Base of every screen: owns its root view (built on first use by loadView(), then
// viewDidLoad()), hears the appearance callbacks in the order the navigation and
// modal presentation send them, and presents other screens modally over itself.
// Screens are held by std::shared_ptr (the stack and the presenter keep them alive);
// a screen released by a pop or a dismissal is destroyed at the next turn of the
// event loop, never inside its own callbacks. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/Geometry.h"
#include "platform/ui/View.h"

class NavigationController;
class AppWindow;

enum class EventSubtype { None, MotionShake };
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };
enum class ModalPresentationStyle { FullScreen, FormSheet };

class ViewController : public QObject, public std::enable_shared_from_this<ViewController> {
  Q_OBJECT

 public:
  // `nibName` names the interface whose layout code loadInterface() builds; empty for
  // a screen that lays itself out in viewDidLoad().
  explicit ViewController(const QString& nibName = QString());
  ~ViewController() override;

  const QString& nibName() const { return nibName_; }
  // The interface name for the current device: "-iPad" appended on the tablet.
  static QString interfaceName(const QString& baseName);

  View* view();
  bool isViewLoaded() const { return !view_.isNull(); }
  // The size a popover gives this screen (empty: the whole screen). Set it before the
  // view loads, which then starts at that size, so that a layout that reads the view's
  // bounds fits the popover.
  SizeF contentSizeForViewInPopover() const { return contentSizeForViewInPopover_; }
  void setContentSizeForViewInPopover(SizeF size) { contentSizeForViewInPopover_ = size; }
  // Drops the view of a screen that is not on screen (as a memory warning does);
  // viewDidUnload() follows and the next view() builds it again.
  bool unloadView();

  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }

  // Lifecycle hooks, in the order they come.
  virtual void loadView();
  virtual void loadInterface(const QString& nibName, View* view);
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
  virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidUnload() {}
  // A shake of the device, sent to the top screen.
  virtual void motionEnded(EventSubtype motion) { Q_UNUSED(motion); }

  // True between viewDidAppear and viewWillDisappear.
  bool isOnScreen() const { return appearance_ == Appearance::Appeared; }

  NavigationController* navigationController() const;
  // The screen presented modally over this one, and the one that presented this one.
  ViewController* modalViewController() const { return modal_.get(); }
  ViewController* presentingViewController() const { return presenting_.data(); }
  // The navigation controller holding this screen, else the presenting screen.
  ViewController* parentViewController() const;

  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }

  // Presents `screen` over the whole window (a form sheet on the tablet when asked).
  // Refused, with a log line, while this screen already presents one.
  void presentModalViewController(std::shared_ptr<ViewController> screen, bool animated);
  // Sent to the presenter or to the presented screen: dismisses the modal screen.
  void dismissModalViewControllerAnimated(bool animated);

  // Calls `call` after `seconds` on Scheduler::current(), unless this screen is gone.
  int performAfterDelay(double seconds, std::function<void()> call);
  void cancelPerform(int id);

  // Duration of the slide and cover transitions.
  static constexpr double kTransitionDuration = 0.35;

  // Appearance bookkeeping used by the containers; each callback is sent only on a
  // real change of state, so no screen hears "appear" twice in a row.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

  // Keeps `screen` alive until the event loop's next turn.
  static void releaseLater(std::shared_ptr<ViewController> screen);

 protected:
  // The window this screen's view is in, else the key window.
  AppWindow* hostWindow() const;

 private:
  friend class NavigationController;
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  // The screen that a modal presentation covers: the navigation controller of a
  // stacked screen, else the screen itself.
  ViewController* presentationHost();
  RectF modalFrame() const;

  // The frame a new view starts with.
  RectF initialViewFrame() const;

  QString nibName_;
  QString title_;
  SizeF contentSizeForViewInPopover_;
  QPointer<View> view_;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearanceAnimated_ = false;
  QPointer<NavigationController> navigationController_;
  std::shared_ptr<ViewController> modal_;
  QPointer<ViewController> presenting_;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  bool presentedAsSheet_ = false;
  QPointer<View> sheetDimmer_;
};

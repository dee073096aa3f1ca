// The application's delegate: builds the window and the navigation stack with the
// home screen at its root, shows them at launch with the four corner pictures laid
// over every screen, and keeps the foreground-time clock in the user defaults
// ("lastDidBecomeActive", "specialAdTimeAccumulated"). Activation and resignation
// must alternate: applicationStateChanged() turns Qt's state changes into them.
// The what's-new check, the Facebook session and the check for movies earlier runs
// left plug in through setExtras. The program's temporary files are removed at exit,
// and those of a copy that was killed at the next launch.
// Lives as long as the process; main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/HomeViewController.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

class KelvoAppDelegate : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kLastDidBecomeActive = "lastDidBecomeActive";
  static constexpr const char* kSpecialAdTimeAccumulated = "specialAdTimeAccumulated";
  // Seconds since 2001-01-01 00:00:00 UTC.
  using Clock = std::function<double()>;

  // Pieces that later subsystems plug in; each left empty does nothing.
  struct Extras {
    std::function<void()> whatsNewCheck;              // once per launch
    std::function<void()> sessionDidBecomeActive;     // the Facebook session's activation
    std::function<bool(const QUrl&)> sessionOpenURL;  // true when the session handled the URL
    std::function<void()> keptMoviesCheck;            // once per launch, the window shown
  };
  static void setExtras(Extras extras);

  // Builds the window, the home screen and the stack (not shown yet).
  explicit KelvoAppDelegate(Clock clock = {});
  ~KelvoAppDelegate() override;

  AppWindow* window() const { return window_.get(); }
  NavigationController* navigationController() const { return navigationController_.get(); }
  HomeViewController* viewController() const { return viewController_.get(); }
  // The corner pictures, in the order top-left, top-right, bottom-left, bottom-right.
  const QList<QPointer<ImageView>>& corners() const { return corners_; }

  void applicationDidFinishLaunching();
  void applicationDidBecomeActive();
  void applicationWillResignActive();
  // The program is about to end: its temporary files go.
  void applicationWillTerminate();
  bool applicationOpenURL(const QUrl& url, const QString& sourceApplication = QString());

  // Qt's view of the application: entering the active state activates, leaving it
  // resigns; repeated states change nothing.
  void applicationStateChanged(Qt::ApplicationState state);
  // Follows the running application's state changes; leaving the program counts as
  // resigning, so the last foreground span is kept, and then as terminating.
  void observeApplication();

  static double timeSinceReferenceDate();

 private:
  double now() const;

  Clock clock_;
  std::unique_ptr<AppWindow> window_;
  std::shared_ptr<HomeViewController> viewController_;
  std::shared_ptr<NavigationController> navigationController_;
  QList<QPointer<ImageView>> corners_;
  bool active_ = false;
};

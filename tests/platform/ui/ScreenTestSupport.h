// Shared pieces of the screen-layer tests: a screen that records its lifecycle, a
// fixture with virtual time and a shown window, and a tap on a widget.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "platform/DeviceProfile.h"
#include "platform/Scheduler.h"
#include "platform/VirtualScheduler.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

// Picked up by googletest to print QString values in failure messages as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Appends "name:event" to a shared journal for each lifecycle callback and for a shake, so a test
// can assert the order of callbacks across several screens.
class RecordingScreen : public ViewController {
 public:
  // The journal is not owned; it must outlive the screen, as the fixture's journal_ does.
  RecordingScreen(QString name, QStringList* journal) : name_(std::move(name)), journal_(journal) {}
  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void viewDidUnload() override { note("unload"); }
  void motionEnded(EventSubtype motion) override {
    if (motion == EventSubtype::MotionShake) note("shake");
  }
  const QString& name() const { return name_; }

 private:
  void note(const char* what) { journal_->append(name_ + ":" + what); }
  QString name_;
  QStringList* journal_;
};

class ScreenTest : public ::testing::Test {
 protected:
  // Saves the profile so TearDown can restore it after useProfile, and installs clock_ so timed
  // work follows clock_.advance.
  void SetUp() override {
    savedProfile_ = DeviceProfile::current();
    Scheduler::setCurrent(&clock_);
  }
  // The window goes first and its deferred deletions are flushed while clock_ is still installed.
  // Only then are the clock and the saved profile put back.
  void TearDown() override {
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Scheduler::setCurrent(nullptr);
    DeviceProfile::setCurrent(savedProfile_);
  }
  void useProfile(const char* name) { DeviceProfile::setCurrent(*DeviceProfile::named(QString::fromLatin1(name))); }
  std::shared_ptr<RecordingScreen> screen(const char* name) {
    return std::make_shared<RecordingScreen>(QString::fromLatin1(name), &journal_);
  }
  // A shown window whose root is a navigation controller on `root`.
  NavigationController* showStack(std::shared_ptr<ViewController> root) {
    window_ = std::make_unique<AppWindow>();
    auto nav = std::make_shared<NavigationController>(std::move(root));
    window_->setRootViewController(nav);
    window_->makeKeyAndVisible();
    return nav.get();
  }
  QStringList takeJournal() {
    QStringList j = journal_;
    journal_.clear();
    return j;
  }
  // Press and release go straight to the widget at its centre, skipping hit testing. Unlike
  // RealInput::click, it reaches a widget even when something covers it.
  static void tap(QWidget* w) {
    ASSERT_NE(w, nullptr);
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }

  VirtualScheduler clock_;
  QStringList journal_;
  std::unique_ptr<AppWindow> window_;
  DeviceProfile savedProfile_;
};

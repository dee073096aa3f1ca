#include <QPointer>

#include "platform/Log.h"

#include "ScreenTestSupport.h"
#include "platform/ui/NavigationControllerDelegate.h"

namespace {

class RecordingDelegate : public NavigationControllerDelegate {
 public:
  explicit RecordingDelegate(QStringList* journal) : journal_(journal) {}
  void navigationControllerWillShowViewController(NavigationController*, ViewController* vc, bool) override {
    journal_->append("delegate:willShow " + static_cast<RecordingScreen*>(vc)->name());
  }
  void navigationControllerDidShowViewController(NavigationController*, ViewController* vc, bool) override {
    journal_->append("delegate:didShow " + static_cast<RecordingScreen*>(vc)->name());
  }

 private:
  QStringList* journal_;
};

struct StackCase {
  const char* name;
  // Runs on a shown stack whose root is A; gets the fixture's screens B, C, M.
  std::function<void(NavigationController*, std::shared_ptr<ViewController> b, std::shared_ptr<ViewController> c,
                     std::shared_ptr<ViewController> m)>
      prepare, operate;
  QStringList beforeTime;  // journal right after the operation
  QStringList afterTime;   // what the end of the transition adds
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

class StackLifecycle : public ScreenTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(StackLifecycle, SendsCallbacksInOrder) {
  const StackCase& c = GetParam();
  auto a = screen("A");
  auto b = screen("B");
  auto cc = screen("C");
  auto m = screen("M");
  NavigationController* nav = showStack(a);
  RecordingDelegate delegate(&journal_);
  nav->setDelegate(&delegate);
  if (c.prepare) c.prepare(nav, b, cc, m);
  clock_.advance(1.0);
  takeJournal();

  c.operate(nav, b, cc, m);
  EXPECT_EQ(takeJournal(), c.beforeTime);
  clock_.advance(1.0);
  EXPECT_EQ(takeJournal(), c.afterTime);
}

using Nav = NavigationController*;
using Vc = std::shared_ptr<ViewController>;

INSTANTIATE_TEST_SUITE_P(
    Operations, StackLifecycle,
    ::testing::Values(
        StackCase{"PushUnanimated", nullptr, [](Nav n, Vc b, Vc, Vc) { n->pushViewController(b, false); },
                  {"B:load", "A:willDisappear", "delegate:willShow B", "B:willAppear", "A:didDisappear",
                   "B:didAppear", "delegate:didShow B"},
                  {}},
        StackCase{"PushAnimated", nullptr, [](Nav n, Vc b, Vc, Vc) { n->pushViewController(b, true); },
                  {"B:load", "A:willDisappear", "delegate:willShow B", "B:willAppear"},
                  {"A:didDisappear", "B:didAppear", "delegate:didShow B"}},
        StackCase{"PopAnimated", [](Nav n, Vc b, Vc, Vc) { n->pushViewController(b, false); },
                  [](Nav n, Vc, Vc, Vc) { n->popViewControllerAnimated(true); },
                  {"B:willDisappear", "delegate:willShow A", "A:willAppear"},
                  {"B:didDisappear", "A:didAppear", "delegate:didShow A"}},
        StackCase{"PopToRootSkipsTheMiddle",
                  [](Nav n, Vc b, Vc c, Vc) {
                    n->pushViewController(b, false);
                    n->pushViewController(c, false);
                  },
                  [](Nav n, Vc, Vc, Vc) { n->popToRootViewControllerAnimated(false); },
                  {"C:willDisappear", "delegate:willShow A", "A:willAppear", "C:didDisappear", "A:didAppear",
                   "delegate:didShow A"},
                  {}},
        StackCase{"InsertBelowThenPop",
                  [](Nav n, Vc b, Vc, Vc) { n->pushViewController(b, false); },
                  [](Nav n, Vc, Vc c, Vc) {
                    n->insertViewController(c, static_cast<int>(n->viewControllers().size()) - 1);
                    n->popViewControllerAnimated(true);
                  },
                  {"C:load", "B:willDisappear", "delegate:willShow C", "C:willAppear"},
                  {"B:didDisappear", "C:didAppear", "delegate:didShow C"}},
        StackCase{"PresentModalOverStack", [](Nav n, Vc b, Vc, Vc) { n->pushViewController(b, false); },
                  [](Nav, Vc b, Vc, Vc m) { b->presentModalViewController(m, true); },
                  {"M:load", "B:willDisappear", "M:willAppear"},
                  {"M:didAppear", "B:didDisappear"}},
        StackCase{"DismissModalFromInside",
                  nullptr,
                  [](Nav n, Vc, Vc, Vc m) {
                    n->topViewController()->presentModalViewController(m, false);
                    m->dismissModalViewControllerAnimated(true);
                  },
                  {"M:load", "A:willDisappear", "M:willAppear", "M:didAppear", "A:didDisappear",
                   "M:willDisappear", "A:willAppear"},
                  {"M:didDisappear", "A:didAppear"}}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

class NavigationTest : public ScreenTest {};

TEST_F(NavigationTest, StackChangesAtOnceAndPoppedScreenIsReleasedAfterTheTransition) {
  auto a = screen("A");
  NavigationController* nav = showStack(a);
  QPointer<ViewController> b = nullptr;
  {
    auto pushed = screen("B");
    b = pushed.get();
    nav->pushViewController(pushed, false);
  }
  EXPECT_EQ(nav->popViewControllerAnimated(true).get(), b.data());
  EXPECT_EQ(nav->topViewController(), a.get());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(b.isNull()) << "still sliding out";
  clock_.advance(1.0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr) << "the root stays";
}

TEST_F(NavigationTest, NewTransitionFinishesTheRunningOne) {
  auto a = screen("A");
  auto b = screen("B");
  auto c = screen("C");
  NavigationController* nav = showStack(a);
  takeJournal();
  nav->pushViewController(b, true);
  nav->pushViewController(c, true);
  clock_.advance(1.0);
  EXPECT_EQ(takeJournal(), (QStringList{"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear",
                                        "B:didAppear", "C:load", "B:willDisappear", "C:willAppear",
                                        "B:didDisappear", "C:didAppear"}));
  EXPECT_TRUE(c->isOnScreen());
  EXPECT_FALSE(b->isOnScreen());
  EXPECT_EQ(c->view()->frame().x(), 0.0f);
}

TEST_F(NavigationTest, DelegateThatIsGoneIsNotCalled) {
  auto a = screen("A");
  NavigationController* nav = showStack(a);
  {
    RecordingDelegate delegate(&journal_);
    nav->setDelegate(&delegate);
  }
  EXPECT_EQ(nav->delegate(), nullptr);
  nav->pushViewController(screen("B"), false);  // must not touch the destroyed delegate
  EXPECT_FALSE(takeJournal().join(",").contains("delegate"));
}

TEST_F(NavigationTest, RefusesScreensShownElsewhere) {
  auto a = screen("A");
  auto b = screen("B");
  NavigationController* nav = showStack(a);
  nav->pushViewController(b, false);
  LogCapture log;
  nav->pushViewController(b, false);
  nav->pushViewController(a, false);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  auto m = screen("M");
  b->presentModalViewController(m, false);
  b->presentModalViewController(screen("N"), false);
  EXPECT_EQ(nav->modalViewController(), m.get());
  nav->pushViewController(m, false);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_GE(log.lines().size(), 3);
}

TEST_F(NavigationTest, ShakeGoesToTheTopScreen) {
  auto a = screen("A");
  auto b = screen("B");
  NavigationController* nav = showStack(a);
  nav->pushViewController(b, false);
  takeJournal();
  window_->shake();
  EXPECT_EQ(takeJournal(), QStringList{"B:shake"});
  auto m = screen("M");
  b->presentModalViewController(m, false);
  takeJournal();
  window_->shake();
  EXPECT_EQ(takeJournal(), QStringList{"M:shake"});
}

TEST_F(NavigationTest, UnloadOnlyOffScreenAndReloadOnNextUse) {
  auto a = screen("A");
  auto b = screen("B");
  NavigationController* nav = showStack(a);
  nav->pushViewController(b, false);
  EXPECT_FALSE(b->unloadView());
  EXPECT_TRUE(a->unloadView());
  takeJournal();
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(takeJournal(), (QStringList{"A:load", "B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
  EXPECT_TRUE(a->isViewLoaded());
  EXPECT_TRUE(a->isOnScreen());
}

}  // namespace

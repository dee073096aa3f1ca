#include "platform/BackgroundThreads.h"

#include <QCoreApplication>
#include <atomic>
#include <future>
#include <memory>
#include <gtest/gtest.h>

#include "platform/MainThread.h"

namespace {
// Sets its flag when the last reference to it goes.
class Held {
 public:
  explicit Held(std::atomic<bool>* gone) : gone_(gone) {}
  ~Held() { *gone_ = true; }

 private:
  std::atomic<bool>* gone_;
};
}  // namespace

// The wait ends only when the work has ended, its hand-off to the main thread served
// and its captures released: what a program needs before its objects go at exit.
TEST(BackgroundThreadsTest, TheWaitServesTheMainThreadAndEndsAfterTheWorkAndWhatItHeld) {
  BackgroundThreads::waitForAll();
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> gone{false};
  bool reported = false;
  auto held = std::make_shared<Held>(&gone);
  BackgroundThreads::start([held, opened, &reported] {
    opened.wait();
    MainThread::postAndWait([&reported] { reported = MainThread::isMainThread(); });
  });
  held.reset();
  EXPECT_EQ(BackgroundThreads::running(), 1);
  EXPECT_FALSE(gone);
  gate.set_value();
  BackgroundThreads::waitForAll();
  EXPECT_TRUE(reported);
  EXPECT_TRUE(gone);
  EXPECT_EQ(BackgroundThreads::running(), 0);
}

// Work that starts more work, as a detection's report may start an effect: the wait
// covers what was started while it waited.
TEST(BackgroundThreadsTest, WorkStartedDuringTheWaitIsWaitedForToo) {
  std::atomic<bool> secondDone{false};
  BackgroundThreads::start([&secondDone] {
    MainThread::postAndWait([&secondDone] {
      BackgroundThreads::start([&secondDone] {
        MainThread::postAndWait([] {});
        secondDone = true;
      });
    });
  });
  BackgroundThreads::waitForAll();
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(BackgroundThreads::running(), 0);
}

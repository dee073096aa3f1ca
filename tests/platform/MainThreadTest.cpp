#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/MainThread.h"

namespace {

bool pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

TEST(MainThreadTest, PostAndWaitFromAWorkerRunsOnMainAndReturnsAfterTheCall) {
  EXPECT_TRUE(MainThread::isMainThread());
  std::atomic<bool> workerDone{false};
  bool ranOnMain = false;
  int value = 0;
  int seenAfterWait = -1;
  std::thread worker([&] {
    EXPECT_FALSE(MainThread::isMainThread());
    MainThread::postAndWait([&] {
      ranOnMain = MainThread::isMainThread();
      value = 42;
    });
    seenAfterWait = value;  // written on main before postAndWait returned
    workerDone = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(seenAfterWait, 42);
}

TEST(MainThreadTest, PostRunsLaterOnMainInOrder) {
  std::vector<int> order;
  MainThread::post([&] { order.push_back(1); });
  order.push_back(0);  // post does not run the call before returning
  std::thread([&] { MainThread::post([&] { order.push_back(2); }); }).join();
  ASSERT_TRUE(pumpUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(MainThreadTest, PostAndWaitOnMainRunsDirectly) {
  bool ran = false;
  MainThread::postAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace

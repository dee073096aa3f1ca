#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/RealScheduler.h"
#include "platform/VirtualScheduler.h"

namespace {

TEST(VirtualSchedulerTest, RunsDueCallsInTimeOrderWithTiesInSchedulingOrder) {
  VirtualScheduler s;
  std::vector<std::pair<char, double>> log;
  auto record = [&](char c) { return [&, c] { log.push_back({c, s.now()}); }; };
  s.callAfter(3.0, record('d'));
  s.callAfter(1.0, record('a'));
  s.callAfter(2.0, record('b'));
  s.callAfter(2.0, record('c'));
  s.callAfter(5.0, record('e'));
  s.advance(1.5);
  EXPECT_EQ(log, (std::vector<std::pair<char, double>>{{'a', 1.0}}));
  EXPECT_DOUBLE_EQ(s.now(), 1.5);
  s.advance(1.5);  // lands exactly on 3.0: due calls run
  EXPECT_EQ(log, (std::vector<std::pair<char, double>>{{'a', 1.0}, {'b', 2.0}, {'c', 2.0}, {'d', 3.0}}));
  EXPECT_EQ(s.pendingCount(), 1);
}

TEST(VirtualSchedulerTest, CallsScheduledByCallsRunWhenDueWithinTheSameAdvance) {
  VirtualScheduler s;
  std::vector<std::pair<int, double>> log;
  std::function<void()> tick;
  int n = 0;
  tick = [&] {
    log.push_back({++n, s.now()});
    s.callAfter(0.5, tick);
  };
  s.callAfter(0.5, tick);
  s.callAfter(1.0, [&] { log.push_back({100, s.now()}); });
  s.advance(2.0);
  // The tick due at 1.0 was scheduled after the call due at 1.0, so runs after it.
  EXPECT_EQ(log, (std::vector<std::pair<int, double>>{{1, 0.5}, {100, 1.0}, {2, 1.0}, {3, 1.5}, {4, 2.0}}));
  EXPECT_EQ(s.pendingCount(), 1);
  // A zero delay from inside a call runs in the same advance, after the call.
  std::vector<int> order;
  s.callAfter(0.1, [&] {
    order.push_back(1);
    s.callAfter(0.0, [&] { order.push_back(3); });
    order.push_back(2);
  });
  s.advance(0.1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(VirtualSchedulerTest, CancelledCallsNeverRun) {
  VirtualScheduler s;
  int ran = 0;
  const int a = s.callAfter(1.0, [&] { ran += 1; });
  const int b = s.callAfter(1.0, [&] { ran += 10; });
  int c = 0;
  // A call may cancel a later one that is already due in the same advance.
  s.callAfter(0.5, [&] { s.cancel(c); });
  c = s.callAfter(0.7, [&] { ran += 100; });
  EXPECT_NE(a, b);
  s.cancel(a);
  s.cancel(a);     // twice: ignored
  s.cancel(9999);  // unknown: ignored
  s.advance(2.0);
  EXPECT_EQ(ran, 10);
  EXPECT_EQ(s.pendingCount(), 0);
  s.cancel(b);  // finished: ignored
}

TEST(VirtualSchedulerTest, DecimalStepsReachTheirSumAndBadDelaysMeanNow) {
  VirtualScheduler s;
  bool ran = false;
  s.callAfter(1.0, [&] { ran = true; });
  for (int i = 0; i < 10; ++i) s.advance(0.1);
  EXPECT_TRUE(ran);
  int now = 0;
  s.callAfter(-3.0, [&] { ++now; });
  s.callAfter(std::nan(""), [&] { ++now; });
  const double before = s.now();
  s.advance(std::nan(""));
  s.advance(-1.0);
  EXPECT_EQ(s.now(), before);
  EXPECT_EQ(now, 0);
  s.advance(0.0);
  EXPECT_EQ(now, 2);
}

TEST(SchedulerTest, CurrentDefaultsToRealAndCanBeReplaced) {
  Scheduler& real = Scheduler::current();
  EXPECT_NE(dynamic_cast<RealScheduler*>(&real), nullptr);
  VirtualScheduler v(10.0);
  Scheduler::setCurrent(&v);
  EXPECT_EQ(&Scheduler::current(), &v);
  EXPECT_EQ(Scheduler::current().now(), 10.0);
  Scheduler::setCurrent(nullptr);
  EXPECT_EQ(&Scheduler::current(), &real);
}

// Waits on the event loop until done() or a generous limit; not a timing check.
template <typename Done>
bool pumpUntil(Done done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return done();
}

TEST(RealSchedulerTest, RunsOnTheMainThreadInDueOrderAndHonoursCancel) {
  RealScheduler s;
  std::vector<int> order;
  bool onMain = true;
  s.callAfter(0.03, [&] { order.push_back(2); });
  s.callAfter(0.0, [&] { order.push_back(1); });
  const int dropped = s.callAfter(0.01, [&] { order.push_back(99); });
  s.cancel(dropped);
  std::atomic<bool> fromWorker{false};
  std::thread worker([&] {
    s.callAfter(0.0, [&] {
      onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
      fromWorker = true;
    });
  });
  worker.join();
  ASSERT_TRUE(pumpUntil([&] { return order.size() == 2 && fromWorker; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onMain);
}

TEST(RealSchedulerTest, CancelFromAWorkerStopsThePendingCall) {
  RealScheduler s;
  bool ran = false;
  const int id = s.callAfter(0.05, [&] { ran = true; });
  std::thread([&] { s.cancel(id); }).join();
  bool later = false;
  s.callAfter(0.1, [&] { later = true; });
  ASSERT_TRUE(pumpUntil([&] { return later; }));
  EXPECT_FALSE(ran);
}

}  // namespace

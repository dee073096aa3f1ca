#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/SerialQueue.h"

namespace {

TEST(SerialQueueTest, RunsTasksOneAtATimeInOrderOffTheCallingThread) {
  SerialQueue queue;
  std::vector<int> order;  // touched only by the worker until waitUntilEmpty returns
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::atomic<bool> onCaller{false};
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 50; ++i) {
    queue.async([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      if (std::this_thread::get_id() == caller || !queue.isCurrent()) onCaller = true;
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  queue.waitUntilEmpty();
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(onCaller);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, TasksQueuedByATaskRunAfterItAndWaitCoversThem) {
  SerialQueue queue;
  std::vector<int> order;
  queue.async([&] {
    queue.async([&] { order.push_back(2); });
    order.push_back(1);
  });
  queue.waitUntilEmpty();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(SerialQueueTest, DestructorRunsWhatIsStillQueued) {
  std::atomic<int> ran{0};
  {
    SerialQueue queue;
    queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    for (int i = 0; i < 10; ++i) queue.async([&] { ran++; });
  }
  EXPECT_EQ(ran.load(), 10);
}

// The wait covers a task already taken off the queue and still running, not only the
// tasks still queued; on a queue with nothing to do it returns at once.
TEST(SerialQueueTest, WaitCoversTheTaskStillRunning) {
  SerialQueue queue;
  queue.waitUntilEmpty();
  std::promise<void> started, release;
  std::atomic<bool> finished{false};
  queue.async([&] {
    started.set_value();
    release.get_future().wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    finished = true;
  });
  started.get_future().wait();
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  queue.waitUntilEmpty();
  EXPECT_TRUE(finished.load());
  releaser.join();
}

}  // namespace

// A serial queue: one worker thread runs the tasks given to async() one at a time,
// in the order they were given. Tasks must not wait for the queue they run on.
// The destructor runs every task still queued, then joins the worker.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class SerialQueue {
 public:
  SerialQueue();
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> task);
  // Blocks until every task given so far has finished. Never call it from a task of
  // this queue, nor on the main thread while a task waits for the main thread.
  void waitUntilEmpty();
  // True on this queue's worker thread.
  bool isCurrent() const;
  // Lets go of a shared queue. When that was the last reference and the caller runs
  // on the queue itself (a task dropping its owner), the queue is finished and joined
  // on another thread, since a worker cannot join itself.
  static void release(std::shared_ptr<SerialQueue>& queue);

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

// Work that runs on a thread of its own, detached from whoever started it (a face
// detection, an effect's run), and that the program waits for before it ends. Such
// work draws with Qt and hands its result to the main thread; left running while
// main() returns, it would draw and post while the application object and the
// libraries' finalisers tear down what it uses, and crash the process at exit.
// Start it with start(); a program calls waitForAll() on the main thread before its
// application object is destroyed. Work must end by itself: nothing stops it.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/MainThread.h"

class BackgroundThreads {
 public:
  // Runs `work` on a new thread and returns at once. Whatever `work` holds (its
  // captures) is released on that thread before it counts as finished.
  static void start(std::function<void()> work);
  // Runs `work` on a new thread and hands its result to `then` on the main thread,
  // unless `owner` (the lifetime token of whoever waits for it) is gone by then. The
  // work counts as running until `then` has run, so waitForAll() sees it through.
  template <typename Work, typename Then>
  static void startThen(std::weak_ptr<void> owner, Work work, Then then) {
    start([owner = std::move(owner), work = std::move(work), then = std::move(then)]() mutable {
      auto result = work();
      MainThread::postAndWait([&] {
        if (!owner.expired()) then(std::move(result));
      });
    });
  }
  // Work started and not yet finished.
  static int running();
  // Main thread: serves the main thread's events (the work's hand-offs to it) until
  // no work is running, including work started meanwhile.
  static void waitForAll();
};

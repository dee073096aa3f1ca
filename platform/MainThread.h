// Hand-off onto the Qt main (GUI) thread. post() queues without waiting;
// postAndWait() blocks the calling worker until the call has run on the main
// thread. Nothing on the main thread may wait for a worker that uses postAndWait.
#pragma once

#include <functional>

class MainThread {
 public:
  static bool isMainThread();
  static void post(std::function<void()> call);
  // Runs the call directly when already on the main thread.
  static void postAndWait(std::function<void()> call);
};

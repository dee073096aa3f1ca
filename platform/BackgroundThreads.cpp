#include "platform/BackgroundThreads.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<int>& count() {
  static std::atomic<int> running{0};
  return running;
}
}  // namespace

void BackgroundThreads::start(std::function<void()> work) {
  count().fetch_add(1);
  std::thread([work = std::move(work)]() mutable {
    work();
    // The captures (often the last reference to the object at work) go here, so a
    // waiter sees their destructors done too.
    work = nullptr;
    count().fetch_sub(1);
  }).detach();
}

int BackgroundThreads::running() { return count().load(); }

void BackgroundThreads::waitForAll() {
  while (count().load() > 0) {
    // The work may be waiting for the main thread (MainThread::postAndWait).
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

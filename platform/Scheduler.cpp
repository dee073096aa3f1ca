#include "platform/Scheduler.h"

#include <atomic>

#include "platform/RealScheduler.h"

namespace {
std::atomic<Scheduler*>& installed() {
  static std::atomic<Scheduler*> s{nullptr};
  return s;
}
}  // namespace

Scheduler& Scheduler::current() {
  Scheduler* s = installed().load();
  if (s != nullptr) return *s;
  static RealScheduler real;
  return real;
}

void Scheduler::setCurrent(Scheduler* scheduler) { installed().store(scheduler); }

int Scheduler::nextId() {
  static std::atomic<int> counter{0};
  return ++counter;
}

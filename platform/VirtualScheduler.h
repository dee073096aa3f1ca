// Scheduler on virtual time for tests: time stands still until advance() moves it.
// advance() runs the calls that fall due in time order (ties in the order they were
// scheduled), including calls scheduled by those calls, on the calling thread.
// Install it with Scheduler::setCurrent and uninstall it before it is destroyed.
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "platform/Scheduler.h"

class VirtualScheduler : public Scheduler {
 public:
  explicit VirtualScheduler(double start = 0.0);

  double now() const override;
  int callAfter(double seconds, std::function<void()> call) override;
  void cancel(int id) override;

  // Moves the clock forward by `seconds` (negative or NaN moves nothing), running
  // the calls due on the way; the clock reads each call's due time while it runs.
  void advance(double seconds);
  // Calls scheduled and not yet run or cancelled.
  int pendingCount() const;

 private:
  mutable std::mutex mutex_;
  double now_;
  // Keyed by (due time, id): ids grow, so equal times keep the scheduling order.
  std::map<std::pair<double, int>, std::function<void()>> pending_;
  std::map<int, double> dueById_;
};

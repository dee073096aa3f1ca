// Scheduler on real time: a monotonic clock and single-shot Qt timers. Calls run on
// the main thread's event loop, whatever thread scheduled them; without a running
// event loop nothing fires. Create and destroy it on the main thread; its pending
// calls die with it.
#pragma once

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <map>
#include <mutex>

#include "platform/Scheduler.h"

class RealScheduler : public Scheduler {
 public:
  RealScheduler();
  ~RealScheduler() override;
  RealScheduler(const RealScheduler&) = delete;
  RealScheduler& operator=(const RealScheduler&) = delete;

  double now() const override;
  int callAfter(double seconds, std::function<void()> call) override;
  void cancel(int id) override;

 private:
  struct Pending {
    std::function<void()> call;
    QPointer<QTimer> timer;  // set once the timer exists on the main thread
  };
  void startTimer(int id, int milliseconds);
  void fire(int id);

  std::chrono::steady_clock::time_point origin_;
  std::mutex mutex_;
  std::map<int, Pending> pending_;
};

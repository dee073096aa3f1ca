// The clock and delayed calls. Code that waits ("after 2 s", "at least 3 s") asks
// the current scheduler, so that tests can run it on virtual time. Calls run on the
// thread that drives the scheduler (the main thread for the real one); a cancelled
// call never runs. Ids are never reused within a process.
#pragma once

#include <functional>

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Seconds on a monotonic clock; only differences mean anything.
  virtual double now() const = 0;
  // Runs the call once, `seconds` from now (a negative or NaN delay means now, at
  // the next turn); returns an id for cancel.
  virtual int callAfter(double seconds, std::function<void()> call) = 0;
  // Forgets a pending call; unknown or finished ids are ignored.
  virtual void cancel(int id) = 0;

  // The process-wide scheduler: the real one unless a test installed another.
  static Scheduler& current();
  // Installs a scheduler the caller keeps alive while it is current; nullptr
  // restores the real one.
  static void setCurrent(Scheduler* scheduler);

 protected:
  static int nextId();
};

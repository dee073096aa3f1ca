// The calendar clock, in seconds since 2001-01-01 00:00:00 UTC, the reference date
// of the timestamps kept in the user defaults. Unlike Scheduler::now() it can jump
// (the user sets the clock), so code comparing stored dates must allow for that.
// Tests set their own clock. Safe from any thread.
#pragma once

#include <functional>

class WallClock {
 public:
  // 2001-01-01 00:00:00 UTC in seconds since 1970.
  static constexpr double kReferenceDate = 978307200.0;

  static double timeSinceReferenceDate();
  // A clock for tests; an empty function restores the system clock.
  static void setClock(std::function<double()> clock);
};

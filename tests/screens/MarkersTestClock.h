// Virtual time for the markers tests that never lets a zero delay repeat at one
// instant: Animator's last frame can reschedule itself at "now" forever when
// start + duration - start rounds below the duration, so every call here is due at
// least a nanosecond later. Drop this once Animator ends on its own end time.
#pragma once

#include <algorithm>

#include "platform/VirtualScheduler.h"

class MarkersTestClock : public VirtualScheduler {
 public:
  int callAfter(double seconds, std::function<void()> call) override {
    return VirtualScheduler::callAfter(std::max(seconds, 1e-9), std::move(call));
  }
};

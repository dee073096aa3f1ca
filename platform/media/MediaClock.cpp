#include "platform/media/MediaClock.h"

#include <chrono>

std::int64_t MediaClock::nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

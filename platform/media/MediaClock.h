// The steady clock that stamps camera pictures and microphone sound, in
// microseconds; only differences mean anything. One clock for both keeps a movie's
// picture and sound in step whatever the devices' own clocks say.
#pragma once

#include <cstdint>

class MediaClock {
 public:
  static std::int64_t nowUs();
};

// Carries a capture device's own stamps over to MediaClock time. The first buffer is
// anchored at its arrival; later ones follow the device's clock from there, so their
// stamps do not jitter with when the reading thread got to them. A stamp that strays
// further than kMaxDriftUs from its arrival (a device clock that drifts, a jump in
// its stamps, a read held up) is anchored afresh at its arrival. A buffer without a
// device stamp takes its arrival.
#pragma once

#include <cstdint>
#include <optional>

class DeviceClockAnchor {
 public:
  static constexpr std::int64_t kMaxDriftUs = 100000;

  // arrivalUs: the MediaClock time of the buffer's first sample, as seen on arrival.
  std::int64_t stamp(std::optional<std::int64_t> deviceUs, std::int64_t arrivalUs);
  // Forgets the anchor (a new device or a reopened one).
  void reset() { anchored_ = false; }

 private:
  bool anchored_ = false;
  std::int64_t anchorDeviceUs_ = 0;
  std::int64_t anchorClockUs_ = 0;
};

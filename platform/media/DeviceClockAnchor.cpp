#include "platform/media/DeviceClockAnchor.h"

#include <cstdlib>

std::int64_t DeviceClockAnchor::stamp(std::optional<std::int64_t> deviceUs, std::int64_t arrivalUs) {
  if (!deviceUs) return arrivalUs;
  const std::int64_t carried = anchorClockUs_ + (*deviceUs - anchorDeviceUs_);
  if (anchored_ && std::llabs(carried - arrivalUs) <= kMaxDriftUs) return carried;
  anchored_ = true;
  anchorDeviceUs_ = *deviceUs;
  anchorClockUs_ = arrivalUs;
  return arrivalUs;
}

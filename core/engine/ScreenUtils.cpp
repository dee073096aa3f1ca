#include "core/engine/ScreenUtils.h"

#include "platform/DeviceProfile.h"

bool haveLongScreen() {
  const DeviceProfile& device = DeviceProfile::current();
  return !device.isTablet() && device.screenBounds.height > 480.0f;
}

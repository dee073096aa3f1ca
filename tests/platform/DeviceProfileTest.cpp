#include <gtest/gtest.h>

#include "platform/DeviceProfile.h"

TEST(DeviceProfileTest, CommandLineChoosesProfile) {
  DeviceProfile saved = DeviceProfile::current();
  EXPECT_TRUE(DeviceProfile::applyCommandLine({"prog", "--device", "tablet"}).isEmpty());
  EXPECT_TRUE(DeviceProfile::current().isTablet());
  EXPECT_EQ(DeviceProfile::current().scale, 2.0f);
  EXPECT_FALSE(DeviceProfile::applyCommandLine({"prog", "--device=watch"}).isEmpty());
  EXPECT_TRUE(DeviceProfile::current().isTablet());
  DeviceProfile::setCurrent(saved);
}

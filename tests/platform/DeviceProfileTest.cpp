#include <gtest/gtest.h>

#include "platform/DeviceProfile.h"

namespace {

class DeviceProfileTest : public ::testing::Test {
 protected:
  void TearDown() override { DeviceProfile::setCurrent(saved); }
  DeviceProfile saved = DeviceProfile::current();
};

struct ProfileCase {
  const char* name;
  DeviceIdiom idiom;
  SizeF bounds;
  float scale;
};

TEST_F(DeviceProfileTest, NamedProfilesHaveTheirScreens) {
  const ProfileCase cases[] = {
      {"phone", DeviceIdiom::Phone, {320, 480}, 2},      {"phone-1x", DeviceIdiom::Phone, {320, 480}, 1},
      {"phone-tall", DeviceIdiom::Phone, {320, 568}, 2}, {"tablet-1x", DeviceIdiom::Tablet, {768, 1024}, 1},
      {"tablet", DeviceIdiom::Tablet, {768, 1024}, 2},
  };
  ASSERT_EQ(DeviceProfile::names().size(), static_cast<qsizetype>(std::size(cases)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = DeviceProfile::named(c.name);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->name, QString(c.name));
    EXPECT_EQ(p->idiom, c.idiom);
    EXPECT_EQ(p->isTablet(), c.idiom == DeviceIdiom::Tablet);
    EXPECT_EQ(p->isPhone(), c.idiom == DeviceIdiom::Phone);
    EXPECT_EQ(p->screenBounds, c.bounds);
    EXPECT_EQ(p->scale, c.scale);
    EXPECT_GE(p->processorCount, 1);
  }
  EXPECT_FALSE(DeviceProfile::named("watch").has_value());
}

TEST_F(DeviceProfileTest, DefaultIsTheScaleTwoPhone) {
  // Default construction is what a program gets before any option is read.
  const DeviceProfile fresh;
  EXPECT_TRUE(fresh.isPhone());
  EXPECT_EQ(fresh.screenBounds, SizeF(320, 480));
  EXPECT_EQ(fresh.scale, 2.0f);
}

TEST_F(DeviceProfileTest, CommandLineChoosesProfile) {
  DeviceProfile::setCurrent(*DeviceProfile::named("phone"));
  EXPECT_TRUE(DeviceProfile::applyCommandLine({"prog", "--device", "tablet"}).isEmpty());
  EXPECT_TRUE(DeviceProfile::current().isTablet());
  EXPECT_EQ(DeviceProfile::current().scale, 2.0f);
  EXPECT_TRUE(DeviceProfile::applyCommandLine({"prog", "--verbose", "--device=phone-tall"}).isEmpty());
  EXPECT_EQ(DeviceProfile::current().name, QString("phone-tall"));

  // Errors name the problem and leave the current profile alone.
  for (const QStringList& bad : {QStringList{"prog", "--device=watch"}, QStringList{"prog", "--device"}}) {
    const QString error = DeviceProfile::applyCommandLine(bad);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains("phone-tall")) << "lists the known names: " << error.toStdString();
    EXPECT_EQ(DeviceProfile::current().name, QString("phone-tall"));
  }
  EXPECT_TRUE(DeviceProfile::applyCommandLine({"prog", "photo.jpg"}).isEmpty());
  EXPECT_EQ(DeviceProfile::current().name, QString("phone-tall"));
}

TEST_F(DeviceProfileTest, TestsCanSetAnyProfile) {
  DeviceProfile custom = *DeviceProfile::named("phone");
  custom.idiom = DeviceIdiom::Unspecified;
  custom.scale = 0.0f;  // a screen that reports no scale
  DeviceProfile::setCurrent(custom);
  EXPECT_FALSE(DeviceProfile::current().isPhone());
  EXPECT_FALSE(DeviceProfile::current().isTablet());
  EXPECT_EQ(DeviceProfile::current().scale, 0.0f);
}

}  // namespace

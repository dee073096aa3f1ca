#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/engine/VectorUtils.h"

TEST(VectorUtilsTest, NormalizeGivesUnitVectorOrNaN) {
  const PointF unit = vectorNormalize({3, 4});
  EXPECT_FLOAT_EQ(unit.x, 0.6f);
  EXPECT_FLOAT_EQ(unit.y, 0.8f);
  const PointF zero = vectorNormalize({0, 0});
  EXPECT_TRUE(std::isnan(zero.x));
  EXPECT_TRUE(std::isnan(zero.y));
  const PointF tiny = vectorNormalize({0, -1e-3f});
  EXPECT_FLOAT_EQ(tiny.x, 0.0f);
  EXPECT_FLOAT_EQ(tiny.y, -1.0f);
}

TEST(VectorUtilsTest, LengthsAndDistances) {
  EXPECT_FLOAT_EQ(vectorLength({3, 4}), 5.0f);
  EXPECT_FLOAT_EQ(vectorLength({-3, -4}), 5.0f);
  EXPECT_FLOAT_EQ(vectorLength({0, 0}), 0.0f);
  EXPECT_FLOAT_EQ(pointDistance({1, 1}, {4, 5}), 5.0f);
  EXPECT_FLOAT_EQ(pointDistance({4, 5}, {1, 1}), 5.0f);
  EXPECT_TRUE(std::isnan(vectorLength({NAN, 0})));
}

TEST(VectorUtilsTest, AnglesRoundTrip) {
  struct Case {
    PointF v;
    float angle;
  };
  const float pi = std::numbers::pi_v<float>;
  const Case cases[] = {{{1, 0}, 0.0f}, {{0, 1}, pi / 2}, {{-1, 0}, pi}, {{0, -2}, -pi / 2}, {{1, 1}, pi / 4}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(vectorAngle(c.v), c.angle) << c.v.x << "," << c.v.y;
    const PointF back = vectorFromAngle(c.angle);
    const PointF unit = vectorNormalize(c.v);
    EXPECT_NEAR(back.x, unit.x, 1e-6f);
    EXPECT_NEAR(back.y, unit.y, 1e-6f);
  }
}

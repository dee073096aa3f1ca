#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/engine/FaceAnalyzer.h"

namespace {

// Markers in the top-left frame of an image 400 pixels high.
FaceAnalyzer analyze(PointF eyeL, PointF eyeR, PointF mouth, PointF chin = {150, 350}) {
  FaceAnalyzer face;
  face.setImageSize(SizeF(300, 400));
  face.setOriginalEyeLPos(eyeL);
  face.setOriginalEyeRPos(eyeR);
  face.setOriginalMouthPos(mouth);
  face.setOriginalChinPos(chin);
  face.runAnalyzer();
  return face;
}

void expectPoint(PointF actual, PointF expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(FaceAnalyzerTest, LevelFrontalFaceGivesTheMeasuresInTheYUpFrame) {
  const FaceAnalyzer f = analyze({100, 200}, {200, 200}, {150, 300}, {150, 350});
  expectPoint(f.eyeLPos(), {100, 200});
  expectPoint(f.eyeRPos(), {200, 200});
  expectPoint(f.mouthPos(), {150, 100});
  expectPoint(f.chinPos(), {150, 50});
  expectPoint(f.pointBetweenEyes(), {150, 200});
  expectPoint(f.faceDirectionV(), {0, -100});
  expectPoint(f.faceDirectionH(), {-100, 0});
  expectPoint(f.betweenEyes(), {100, 0});
  expectPoint(f.betweenMouthChin(), {0, -50});
  EXPECT_FLOAT_EQ(f.mouthDistance(), 100);
  EXPECT_FLOAT_EQ(f.eyesDistance(), 100);
  EXPECT_FLOAT_EQ(f.mouthChinDistance(), 50);
  EXPECT_FLOAT_EQ(f.eyesAngle(), 0);
  EXPECT_FLOAT_EQ(f.leftRatio(), 1);
  EXPECT_FLOAT_EQ(f.rightRatio(), 1);
}

TEST(FaceAnalyzerTest, LevelEyesTakeTheMidpointEvenWithTheMouthOffCentre) {
  const FaceAnalyzer f = analyze({100, 200}, {200, 200}, {180, 300});
  expectPoint(f.pointBetweenEyes(), {150, 200});
  EXPECT_FLOAT_EQ(f.leftRatio(), 1);
}

TEST(FaceAnalyzerTest, TiltedEyeLineUsesTheFootOfThePerpendicularFromTheMouth) {
  const FaceAnalyzer f = analyze({100, 200}, {200, 210}, {160, 300});
  const PointF b = f.betweenEyes();
  const PointF v = f.faceDirectionV();
  // faceDirectionV stands at right angles on the eye line, and P lies on that line.
  EXPECT_NEAR((b.x * v.x + b.y * v.y) / (std::hypot(b.x, b.y) * std::hypot(v.x, v.y)), 0.0, 1e-4);
  const PointF p = f.pointBetweenEyes();
  const PointF fromL = p - f.eyeLPos();
  EXPECT_NEAR(fromL.x * b.y - fromL.y * b.x, 0.0, 1e-2);
  EXPECT_NEAR(f.mouthDistance(), std::hypot(v.x, v.y), 1e-3);
  // The right-side eye is lower in the y-up frame.
  EXPECT_LT(f.eyesAngle(), 0.0f);
}

TEST(FaceAnalyzerTest, HeadTurnLowersTheRatioOfTheNearerEyeOnly) {
  const FaceAnalyzer f = analyze({100, 200}, {200, 210}, {180, 300});
  EXPECT_LT(f.rightRatio(), 1.0f);
  EXPECT_GT(f.rightRatio(), 0.0f);
  EXPECT_FLOAT_EQ(f.leftRatio(), 1.0f);
}

TEST(FaceAnalyzerTest, UnsetEarsAndEyebrowsComeFromTheOrigin) {
  const FaceAnalyzer f = analyze({100, 200}, {200, 200}, {150, 300});
  EXPECT_FLOAT_EQ(f.earsDistance(), 0);
  expectPoint(f.eyebrowLPos(), {0, 400});
  // Eyes at (100, 200) and (200, 200), both eyebrows at (0, 400).
  EXPECT_NEAR(f.eyesEyebrowsDistance(), (std::hypot(100.0, 200.0) + std::hypot(200.0, 200.0)) / 2.0, 1e-3);
}

TEST(FaceAnalyzerTest, EyesAngleFollowsTheEyeLine) {
  const FaceAnalyzer f = analyze({100, 200}, {200, 100}, {200, 250});
  EXPECT_NEAR(f.eyesAngle(), std::numbers::pi / 4.0, 1e-6);
}

TEST(FaceAnalyzerTest, CoincidingEyesFallBackToTheMidpointWithoutARatio) {
  const FaceAnalyzer f = analyze({150, 200}, {150, 200}, {150, 300});
  expectPoint(f.pointBetweenEyes(), {150, 200});
  EXPECT_FLOAT_EQ(f.eyesDistance(), 0);
  // 0 / 0: callers must not draw with these.
  EXPECT_TRUE(std::isnan(f.leftRatio()));
  EXPECT_TRUE(std::isnan(f.rightRatio()));
}

}  // namespace

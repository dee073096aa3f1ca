#include <gtest/gtest.h>

#include <cmath>

#include "core/screens/MarkerPlacement.h"

namespace {
MarkerPlacementInput input(QStringList types, RectF r, float scale) {
  MarkerPlacementInput in;
  in.markersType = std::move(types);
  in.faceRect = r;
  in.imageScale = scale;
  in.mouthPointerSize = SizeF(40, 30);
  in.chinPointerSize = SizeF(40, 40);
  return in;
}
void expectAt(const std::optional<PointF>& p, PointF expected) {
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->x, expected.x, 1e-3f);
  EXPECT_NEAR(p->y, expected.y, 1e-3f);
}
const QStringList kDefaultSet{"eyes", "mouth", "chin"};
}  // namespace

TEST(MarkerPlacementTest, DetectedEyesAreShownAndStoredInPhotoPixels) {
  MarkerPlacementInput in = input({"eyes"}, RectF(100, 150, 300, 300), 0.5f);
  in.eyeLPos = PointF(0.3f, 0.35f);
  in.eyeRPos = PointF(0.7f, 0.35f);
  const MarkerPlacementResult out = MarkerPlacement::defaultPlacement(in);
  expectAt(out.eyeL, PointF(95, 127.5f));
  expectAt(out.eyeR, PointF(155, 127.5f));
  expectAt(out.eyeLPos, PointF(190, 255));
  expectAt(out.eyeRPos, PointF(310, 255));
  EXPECT_FALSE(out.mouth || out.chin || out.earL || out.nose);
}

TEST(MarkerPlacementTest, UnsetPointsTakeTheirPlaceInTheFaceRectangle) {
  const MarkerPlacementResult out = MarkerPlacement::defaultPlacement(input({"eyes", "mouth"}, RectF(0, 0, 300, 300), 1));
  expectAt(out.eyeL, PointF(100, 100));
  expectAt(out.eyeR, PointF(200, 100));
  expectAt(out.mouth, PointF(150, 250));
}

TEST(MarkerPlacementTest, WithoutAFaceRectangleTheMouthFollowsTheEyes) {
  MarkerPlacementInput in = input({"mouth"}, RectF::null(), 1);
  in.eyeLPos = PointF(100, 200);
  in.eyeRPos = PointF(200, 200);
  expectAt(MarkerPlacement::defaultPlacement(in).mouth, PointF(150, 315));
}

TEST(MarkerPlacementTest, ChinStaysAboveTheLimitAndPushesTheMouthUp) {
  // Eyes at y 100, mouth at 400: the chin would sit at 595, its bottom far below 420.
  MarkerPlacementInput in = input(kDefaultSet, RectF(0, 0, 300, 300), 1);
  in.eyeLPos = PointF(0.3f, 1.0f / 3);
  in.eyeRPos = PointF(0.7f, 1.0f / 3);
  in.mouthPos = PointF(0.5f, 400.0f / 300);
  MarkerPlacementResult out = MarkerPlacement::defaultPlacement(in);
  ASSERT_TRUE(out.chin && out.mouth);
  EXPECT_FLOAT_EQ(out.chin->y + 20, 430);                 // bottom at 420 + 10
  EXPECT_FLOAT_EQ(out.mouth->y + 15, out.chin->y - 20);  // mouth bottom touches the chin top
  // A chin well inside the screen moves nothing.
  in.mouthPos = PointF(0.5f, 0.6f);
  out = MarkerPlacement::defaultPlacement(in);
  expectAt(out.mouth, PointF(150, 180));
  expectAt(out.chin, PointF(150, 180 + 0.65f * 80));
  // On a tablet the limit is 1000 points.
  in.mouthPos = PointF(0.5f, 350.0f / 300);
  in.tablet = true;
  expectAt(MarkerPlacement::defaultPlacement(in).chin, PointF(150, 350 + 0.65f * 250));
}

TEST(MarkerPlacementTest, EarsAndEyebrowsFollowTheEyeAxis) {
  MarkerPlacementInput in = input({"ears", "eyebrows"}, RectF::null(), 1);
  in.eyeLPos = PointF(70, 100);
  in.eyeRPos = PointF(130, 100);
  const MarkerPlacementResult out = MarkerPlacement::defaultPlacement(in);
  expectAt(out.earL, PointF(40, 121));
  expectAt(out.earR, PointF(160, 121));
  expectAt(out.eyebrowL, PointF(70, 88));
  expectAt(out.eyebrowR, PointF(130, 88));
  EXPECT_FLOAT_EQ(out.earRotation, 0);
  in.eyeRPos = PointF(70, 160);  // eyes one above the other
  EXPECT_FLOAT_EQ(MarkerPlacement::defaultPlacement(in).eyebrowRotation, static_cast<float>(M_PI / 2));
}

TEST(MarkerPlacementTest, NoseFromItsPointTheMouthOrTheFaceRectangle) {
  MarkerPlacementInput in = input({"nose"}, RectF(0, 0, 300, 300), 1);
  expectAt(MarkerPlacement::defaultPlacement(in).nose, PointF(150, 200));
  in.eyeLPos = PointF(100, 100);
  in.eyeRPos = PointF(200, 100);
  in.mouthPos = PointF(150, 200);
  expectAt(MarkerPlacement::defaultPlacement(in).nose, PointF(150, 170));
  in.nosePos = PointF(0.5f, 0.5f);
  expectAt(MarkerPlacement::defaultPlacement(in).nose, PointF(150, 150));
}

TEST(MarkerPlacementTest, RecropKeepsTheMarkersOnTheFace) {
  FaceMarkers full{};
  full.eyeL = PointF(1000, 1000);
  full.eyeR = PointF(1100, 1000);
  full.mouth = PointF(1050, 1120);
  full.chin = PointF(1050, 1200);
  full.earL = PointF(940, 1040);
  const RectF around = MarkerPlacement::faceRectAroundEyes(full.eyeL, full.eyeR);
  EXPECT_EQ(around, RectF(900, 900, 300, 300));
  // The crop scaled that rectangle by 1.5 and put it at (100, 200).
  const FaceMarkers moved = MarkerPlacement::markersAfterRecrop(RectF(100, 200, 450, 450), full);
  expectAt(moved.eyeL, PointF(250, 350));
  expectAt(moved.eyeR, PointF(400, 350));
  expectAt(moved.mouth, PointF(325, 530));
  expectAt(moved.chin, PointF(325, 650));
  expectAt(moved.earL, PointF(160, 410));
  EXPECT_TRUE(moved.earR.isZero() && moved.eyebrowL.isZero() && moved.eyebrowR.isZero());
  EXPECT_TRUE(MarkerPlacement::faceRectAroundEyes(PointF(5, 5), PointF(5, 5)).isNull());
}

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "core/engine/KelvoScene.h"
#include "engine/AnalyzedFace.h"

namespace {

using Kind = TarvekTransformation::WarpOp::Kind;

// A level frontal face: eyes 100 apart, mouth 100 below them, chin 60 below the
// mouth, in the top-left frame of a 300 x 400 photo.
ChoicesSnapshot face(PointF eyeL, PointF eyeR, PointF mouth, PointF chin) {
  FaceMarkers m;
  m.eyeL = eyeL;
  m.eyeR = eyeR;
  m.mouth = mouth;
  m.chin = chin;
  return EffectRunner::sessionFor(m);
}

ChoicesSnapshot levelFace() { return face({100, 200}, {200, 200}, {150, 300}, {150, 360}); }

std::unique_ptr<TarvekTransformation> analyzed(const ChoicesSnapshot& face, int option = -1) {
  return analyzedFace<TarvekTransformation>(face, option);
}

struct PlanCounts {
  int fiveStepStretches = 0, oneStepStretches = 0, dilations = 0, safeZones = 0;
};

PlanCounts count(const std::vector<TarvekTransformation::WarpOp>& plan) {
  PlanCounts c;
  int steps = 1;
  for (const auto& op : plan) {
    if (op.kind == Kind::NumSteps) steps = static_cast<int>(op.value);
    if (op.kind == Kind::Stretch) (steps == 5 ? c.fiveStepStretches : c.oneStepStretches)++;
    if (op.kind == Kind::Dilate) c.dilations++;
    if (op.kind == Kind::StartSafeZone) c.safeZones++;
  }
  return c;
}

TEST(TarvekMeshPlanTest, CountsTheWarpsOfOneAndTwoJowlPasses) {
  struct Case {
    int option;
    int jowlStretches;
  };
  for (const Case& c : {Case{-1, 72}, Case{0, 72}, Case{1, 144}, Case{2, 72}, Case{13, 72}}) {
    SCOPED_TRACE(c.option);
    const PlanCounts n = count(analyzed(levelFace(), c.option)->meshPlan());
    EXPECT_EQ(n.fiveStepStretches, 6);  // 2 cheeks, 4 around the eyes
    EXPECT_EQ(n.oneStepStretches, c.jowlStretches);
    EXPECT_EQ(n.safeZones, c.jowlStretches);
    EXPECT_EQ(n.dilations, 6);  // eyes, temples, nose
  }
}

TEST(TarvekMeshPlanTest, FaceFieldsFollowTheModel) {
  const auto t = analyzed(levelFace());
  EXPECT_NEAR(t->deformRadius(), 96.6f, 1e-3f);
  EXPECT_NEAR(t->eyeRatio(), 1.1f, 1e-5f);
  // O lies R_d / 2.5 above the mouth (y up: mouth at 100).
  EXPECT_NEAR(t->originPos().x, 150.0f, 1e-4f);
  EXPECT_NEAR(t->originPos().y, 138.64f, 1e-3f);
}

TEST(TarvekJowlRingTest, LevelFaceRadiiAndPushes) {
  const PointF O(150, 138.64f);
  const auto ring = TarvekTransformation::jowlRing(O, 96.6f, 0.0f, 100.0f, 1.0f, 1.0f);
  std::vector<float> radius, push;
  for (int i = 0; i < TarvekTransformation::kRingPoints; ++i) {
    const PointF s = ring.startPoints[i] - O, e = ring.endPoints[i] - ring.startPoints[i];
    radius.push_back(std::hypot(s.x, s.y));
    push.push_back(std::hypot(e.x, e.y));
    const PointF z = ring.safePoints[i] - O;
    EXPECT_NEAR(std::hypot(z.x, z.y), 0.77f * radius.back(), 1e-3f);
  }
  EXPECT_NEAR(radius[0], 80.0f, 1e-3f);
  EXPECT_NEAR(radius[1], 81.95f, 5e-3f);
  EXPECT_NEAR(radius[2], 83.91f, 5e-3f);
  EXPECT_NEAR(radius[8], 95.62f, 5e-3f);
  EXPECT_NEAR(radius[9], 95.62f, 5e-3f);
  EXPECT_NEAR(radius[17], 80.0f, 1e-3f);
  // Point 0 due left of O, point 17 due right; the ends do not move.
  EXPECT_NEAR(ring.startPoints[0].x, 70.0f, 1e-3f);
  EXPECT_NEAR(ring.startPoints[0].y, O.y, 1e-3f);
  EXPECT_NEAR(ring.startPoints[17].x, 230.0f, 1e-3f);
  EXPECT_NEAR(push[0], 0.0f, 1e-4f);
  EXPECT_NEAR(push[17], 0.0f, 1e-4f);
  // The push is largest at points 5 and 12.
  EXPECT_NEAR(push[5], 27.5f, 0.1f);
  EXPECT_NEAR(push[12], 27.5f, 0.1f);
  for (int i = 0; i < TarvekTransformation::kRingPoints; ++i) {
    EXPECT_LE(push[i], push[5] + 1e-3f);
    // Every point of the ring is below O or level with it.
    EXPECT_LE(ring.startPoints[i].y, O.y + 1e-3f);
  }
}

TEST(TarvekJowlRingTest, TurnedHeadShrinksTheLeftHalfOnly) {
  const PointF O(150, 138.64f);
  const auto frontal = TarvekTransformation::jowlRing(O, 96.6f, 0.0f, 100.0f, 1.0f, 1.0f);
  const auto turned = TarvekTransformation::jowlRing(O, 96.6f, 0.0f, 100.0f, 0.5f, 1.0f);
  EXPECT_NEAR(turned.startPoints[0].x, 110.0f, 1e-3f);  // 0.8 * 100 * 0.5 left of O
  EXPECT_LT(O.x - turned.startPoints[4].x, O.x - frontal.startPoints[4].x);
  for (int i = 9; i < TarvekTransformation::kRingPoints; ++i) {
    EXPECT_FLOAT_EQ(turned.startPoints[i].x, frontal.startPoints[i].x);
  }
}

void expectRect(RectF r, RectF e) {
  EXPECT_NEAR(r.x(), e.x(), 1e-2f);
  EXPECT_NEAR(r.y(), e.y(), 1e-2f);
  EXPECT_NEAR(r.width(), e.width(), 1e-2f);
  EXPECT_NEAR(r.height(), e.height(), 1e-2f);
}

TEST(TarvekOverlayTest, RectanglesOfTheChinPicturesForALevelFace) {
  const auto main = analyzed(levelFace())->chinOverlays();
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[0].picture, "double-chin.png");
  EXPECT_NEAR(main[0].anchor.y, 76.0f, 1e-3f);  // 0.4 of the way from mouth to chin
  expectRect(main[0].rect, RectF(-60, -53.13f, 120, 53.13f));
  EXPECT_FLOAT_EQ(main[0].alpha, 1.0f);
  EXPECT_EQ(main[1].picture, "chin-shadow.png");
  EXPECT_NEAR(main[1].anchor.y, 138.64f - 1.6f * 96.6f, 1e-2f);
  expectRect(main[1].rect, RectF(-120, 0, 240, 86.94f));
  EXPECT_FLOAT_EQ(main[1].alpha, 0.25f);

  const auto heavy = analyzed(levelFace(), 1)->chinOverlays();
  ASSERT_EQ(heavy.size(), 3u);
  EXPECT_EQ(heavy[1].picture, "triple-chin.png");
  // u = 280 would be more than twice t = 115.92: it becomes 2t.
  expectRect(heavy[1].rect, RectF(-115.92f, 21.0f - 115.92f, 231.84f, 115.92f));
  EXPECT_FLOAT_EQ(heavy[1].alpha, 0.9f);
  EXPECT_NEAR(heavy[2].anchor.y, 138.64f - 1.9f * 96.6f, 1e-2f);
  expectRect(heavy[2].rect, RectF(-155, 0, 310, 125.58f));
}

TEST(TarvekOverlayTest, TiltedFaceTurnsThePicturesWithTheEyeLine) {
  // y down: the right-side eye higher.
  const ChoicesSnapshot tilted = face({100, 200}, {200, 150}, {150, 300}, {150, 360});
  for (const auto& o : analyzed(tilted)->chinOverlays()) EXPECT_NEAR(o.angle, std::atan2(50.0f, 100.0f), 1e-6f);
}

TEST(TarvekOverlayTest, DegenerateMarkersLeaveOutTheOverlaysTheyBreak) {
  struct Case {
    const char* name;
    PointF eyeL, eyeR, mouth, chin;
    std::vector<QString> kept;
  };
  const std::vector<Case> cases = {
      {"coinciding eyes", {150, 200}, {150, 200}, {150, 300}, {150, 360}, {}},
      {"mouth on the eye line", {100, 200}, {200, 200}, {150, 200}, {150, 260}, {"double-chin.png"}},
      {"chin on the mouth", {100, 200}, {200, 200}, {150, 300}, {150, 300}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int option : {-1, 1}) {
      std::vector<QString> names;
      for (const auto& o : analyzed(face(c.eyeL, c.eyeR, c.mouth, c.chin), option)->chinOverlays()) {
        EXPECT_TRUE(o.rect.isFinite() && std::isfinite(o.anchor.x) && std::isfinite(o.anchor.y));
        names.push_back(o.picture);
      }
      if (option == -1) {
        EXPECT_EQ(names, c.kept);
      }
    }
  }
}

TEST(TarvekZoomTest, SourceRectangleOfTheZoomCrop) {
  const SizeF size(640, 960);
  expectRect(TarvekTransformation::zoomSourceRect(size, 0), RectF(0, 0, 640, 960));
  const float n = 960.0f / (960.0f - 200.0f + 9.6f);
  expectRect(TarvekTransformation::zoomSourceRect(size, 200), RectF((640 - 640 * n) / 2, 0, 640 * n, 960 * n));
  // A top space as large as the picture would flip or blow up the zoom: none.
  for (float t : {960.0f, 969.6f, 2000.0f, NAN, -5.0f})
    expectRect(TarvekTransformation::zoomSourceRect(size, t), RectF(0, 0, 640, 960));
  // Under the 1 % margin the formula would shrink the picture and leave an empty band
  // at the top; near the whole height it would blow a strip up: 1 and 2 at most.
  for (float t : {0.5f, 9.0f}) expectRect(TarvekTransformation::zoomSourceRect(size, t), RectF(0, 0, 640, 960));
  for (float t : {500.0f, 900.0f, 959.0f})
    expectRect(TarvekTransformation::zoomSourceRect(size, t), RectF(-320, 0, 1280, 1920));
}

TEST(TarvekZoomTest, CropKeepsTheBottomEdgeAndPushesTheTopOut) {
  QImage halves(40, 60, QImage::Format_ARGB32_Premultiplied);
  halves.fill(Qt::red);
  for (int y = 30; y < 60; ++y)
    for (int x = 0; x < 40; ++x) halves.setPixel(x, y, qRgb(0, 0, 255));
  const Image out = TarvekTransformation::cropImage(Image(halves), SizeF(40, 60), RectF(-20, 0, 80, 120));
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.bitmap().size(), QSize(40, 60));
  // Doubled about the bottom middle: only the lower (blue) half is left in view.
  EXPECT_EQ(QColor(out.bitmap().pixel(20, 5)), QColor(Qt::blue));
  EXPECT_EQ(QColor(out.bitmap().pixel(20, 55)), QColor(Qt::blue));
  EXPECT_TRUE(TarvekTransformation::cropImage(Image(halves), SizeF(0, 60), RectF(0, 0, 40, 60)).isNull());
  EXPECT_TRUE(TarvekTransformation::cropImage(Image(halves), SizeF(40, 60), RectF(NAN, 0, 40, 60)).isNull());
}

}  // namespace

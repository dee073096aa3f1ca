// The baldness: the head's geometry and warps for a level face and a turned one, the
// fallbacks where lines do not cross, the skin samples and the scalp choice, and the
// picture pass with its top space.
#include "core/engine/DunmirTransformation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>

#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "engine/LevelFace.h"
#include "platform/ResourceLoader.h"

namespace {

using Kind = WarpPlan::Op::Kind;

// The level face with its ears 35 below the eyes and 50 outside them (e = 200) and its
// brows 20 above the eyes: y up, ears at y 165 and brows at y 220.
ChoicesSnapshot withEarsAndBrows(PointF earL = {50, 235}, PointF earR = {250, 235}) {
  ChoicesSnapshot s = levelFaceSession();
  s.earLPos = earL;
  s.earRPos = earR;
  s.eyebrowLPos = {100, 180};
  s.eyebrowRPos = {200, 180};
  return s;
}

std::unique_ptr<DunmirTransformation> bald(const ChoicesSnapshot& session) {
  auto t = effectOnLevelFace<DunmirTransformation>(5);
  t->setChoices(session);
  t->analyzeFace();
  return t;
}

void expectPoint(PointF p, float x, float y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-3f) << what;
  EXPECT_NEAR(p.y, y, 1e-3f) << what;
}

TEST(DunmirGeometryTest, LevelFace) {
  const auto t = bald(withEarsAndBrows());
  const DunmirTransformation::Geometry g = DunmirTransformation::geometryFor(*t->faceAnalyzer());
  ASSERT_TRUE(g.valid);
  // Level lines never cross in slope form: the fallbacks give the same points.
  expectPoint(g.origin, 50, 200, "O below the left ear, on the eye line");
  expectPoint(g.cross, 100, 165, "X on the ear line below the left eye");
  EXPECT_NEAR(g.r, 0.005f, 1e-5f);
  EXPECT_FALSE(g.low);
  EXPECT_NEAR(g.width, 220, 1e-3f);
  EXPECT_NEAR(g.height, 150.053f, 1e-3f);
  EXPECT_NEAR(g.gapLeft, 50, 1e-3f);
  EXPECT_NEAR(g.rhoRight, 1, 1e-6f);
  EXPECT_EQ(g.xOffset, 0.0f);

  const auto plan = t->meshPlan();
  ASSERT_EQ(plan.size(), 7u);  // equal gaps: no side stretch
  EXPECT_EQ(plan[0].kind, Kind::StartSafeZone);
  expectPoint(plan[0].point, 150, 200 + 0.07f * 0.995f * 200, "safe zone");
  EXPECT_NEAR(plan[0].radius, 110, 1e-3f);
  const Kind settings[] = {Kind::NumSteps, Kind::CurvePower, Kind::SafeZoneCurvePower, Kind::GridCurveType,
                           Kind::GridStretchType};
  const float values[] = {5, 1.3f, 2.0f, 1, 3};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(plan[1 + i].kind, settings[i]);
    EXPECT_FLOAT_EQ(plan[1 + i].value, values[i]);
  }
  EXPECT_EQ(plan[6].kind, Kind::Stretch);
  expectPoint(plan[6].point, 150, 500, "top point, D + 1.5 e above the ears");
  expectPoint(plan[6].toPoint, 150, 290, "1.05 e down");
  EXPECT_NEAR(plan[6].radius, 144, 1e-3f);
}

TEST(DunmirGeometryTest, TurnedHeadShiftsAndDrawsInTheNearSide) {
  // The right ear 39.5 outside its eye against 50 on the left: rho_R = 0.79. The far
  // ear is marked on the face's outline, inside the skull's: the scalp moves 0.021 e
  // towards that side to stay on the skull (a hundredth of that left it beside it).
  const auto t = bald(withEarsAndBrows({50, 235}, {239.5f, 235}));
  const DunmirTransformation::Geometry g = DunmirTransformation::geometryFor(*t->faceAnalyzer());
  const float e = 189.5f;
  EXPECT_NEAR(g.rhoRight, 0.79f, 1e-5f);
  EXPECT_NEAR(g.xOffset, 0.021f * e, 1e-3f);
  EXPECT_NEAR(g.width, 1.1f * e + 0.021f * e, 1e-3f);
  const auto plan = t->meshPlan();
  ASSERT_EQ(plan.size(), 8u);
  EXPECT_EQ(plan[7].kind, Kind::Stretch);
  expectPoint(plan[7].point, 44.3056f, 303.2106f, "from 0.7 e above the left ear, outwards");
  expectPoint(plan[7].toPoint, 49.0889f, 298.5397f, "back in by 0.168 k e");
  EXPECT_NEAR(plan[7].radius, 0.3f * e, 1e-3f);
}

TEST(DunmirGeometryTest, EarsAboveThePointBelowTheEyeMakeALowerScalp) {
  // Ears 80 below the eyes: X (y 120) lies below P (y 164), r = 0.22.
  const auto t = bald(withEarsAndBrows({50, 280}, {250, 280}));
  const DunmirTransformation::Geometry g = DunmirTransformation::geometryFor(*t->faceAnalyzer());
  EXPECT_TRUE(g.low);
  EXPECT_NEAR(g.r, 0.22f, 1e-5f);
  EXPECT_NEAR(g.width, 216, 1e-3f);
  EXPECT_NEAR(g.height, 126.486f, 1e-2f);
}

// Markers that give no crossing or no size fall back or give up, never a NaN.
TEST(DunmirGeometryTest, DegenerateMarkersGiveNoNumbersThatAreNotFinite) {
  struct Case {
    const char* name;
    ChoicesSnapshot session;
    bool valid;
  };
  ChoicesSnapshot coincidingEars = withEarsAndBrows({150, 235}, {150, 235});
  ChoicesSnapshot uprightEars = withEarsAndBrows({50, 100}, {50, 300});  // their perpendicular is level, like the eyes
  ChoicesSnapshot coincidingEyes = withEarsAndBrows();
  coincidingEyes.eyeRPos = coincidingEyes.eyeLPos;
  ChoicesSnapshot unplaced = levelFaceSession();
  const Case cases[] = {{"ears at one point", coincidingEars, false},
                        {"parallel lines", uprightEars, true},
                        {"eyes at one point", coincidingEyes, false},
                        {"ears and brows not placed", unplaced, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = bald(c.session);
    const DunmirTransformation::Geometry g = DunmirTransformation::geometryFor(*t->faceAnalyzer());
    EXPECT_EQ(g.valid, c.valid);
    for (const WarpPlan::Op& op : t->meshPlan()) {
      EXPECT_TRUE(op.point.isFinite() && op.toPoint.isFinite() && std::isfinite(op.radius));
    }
    if (!c.valid) {
      EXPECT_TRUE(t->meshPlan().empty());
    }
    QImage photo(300, 400, QImage::Format_ARGB32_Premultiplied);
    photo.fill(QColor(200, 160, 140));
    t->doImageTransformOnImage(Image(photo));
    EXPECT_TRUE(std::isfinite(t->baldTopSpace()));
    if (!c.valid) {
      EXPECT_EQ(t->baldTopSpace(), 0.0f);
    }
  }
}

void expectRect(RectF r, RectF e) {
  EXPECT_NEAR(r.x(), e.x(), 1e-3f);
  EXPECT_NEAR(r.y(), e.y(), 1e-3f);
  EXPECT_NEAR(r.width(), e.width(), 1e-3f);
  EXPECT_NEAR(r.height(), e.height(), 1e-3f);
}

TEST(DunmirSkinTest, SampleRectanglesAndScalpChoice) {
  const auto t = bald(withEarsAndBrows());
  const DunmirTransformation::SkinRects r = t->skinRects();
  // 0.3 e x 0.12 e: above each brow by 0.1 e, and 0.15 e below each eye, 0.05 e out.
  expectRect(r.foreheadLeft, RectF(70, 148, 60, 24));
  expectRect(r.foreheadRight, RectF(170, 148, 60, 24));
  expectRect(r.cheekLeft, RectF(60, 218, 60, 24));
  expectRect(r.cheekRight, RectF(180, 218, 60, 24));

  const std::pair<int, const char*> choices[] = {{130, "bald_1"}, {131, "bald_2"}, {160, "bald_2"}, {161, "bald_3"},
                                                 {190, "bald_3"}, {191, "bald_4"}, {200, "bald_4"}, {201, "bald_5"}};
  for (const auto& [luminosity, picture] : choices)
    EXPECT_EQ(DunmirTransformation::scalpPictureFor(luminosity), picture) << luminosity;
  const auto [left, right] = DunmirTransformation::scalpReferenceFor("bald_3");
  EXPECT_TRUE(left == (RGBColor{195, 144, 120}) && right == (RGBColor{210, 159, 139}));
}

// A photo whose forehead and cheeks are painted flat, left and right apart.
QImage skinPhoto(QColor foreheadL, QColor foreheadR, QColor cheekL, QColor cheekR) {
  QImage q(300, 400, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(200, 160, 140));
  const auto paint = [&q](int x, int y, QColor c) {
    for (int py = y; py < y + 24; ++py)
      for (int px = x; px < x + 60; ++px) q.setPixel(px, py, c.rgb());
  };
  paint(70, 148, foreheadL);
  paint(170, 148, foreheadR);
  paint(60, 218, cheekL);
  paint(180, 218, cheekR);
  return q;
}

TEST(DunmirSkinTest, ForeheadOrCheeksAndTheLightingSide) {
  struct Case {
    const char* name;
    QImage photo;
    bool cheeks, shadowRight;
    int luminosity;
  } cases[] = {
      // Lightness (max + min) / 2: 170 and 180 on the forehead, 160 and 150 on the cheeks.
      {"forehead, right side brighter", skinPhoto({220, 170, 120}, {230, 180, 130}, {210, 160, 110}, {200, 150, 100}),
       false, false, 155},
      {"forehead, left side brighter", skinPhoto({230, 180, 130}, {220, 170, 120}, {210, 160, 110}, {200, 150, 100}),
       false, true, 155},
      // A forehead 40 darker than its cheek (130 against 170) is hair or shadow.
      {"cheeks under a dark forehead", skinPhoto({150, 120, 110}, {230, 180, 130}, {200, 150, 140}, {190, 150, 120}),
       true, true, 162},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = bald(withEarsAndBrows());
    t->extractHueInImage(Image(c.photo));
    const QRgb expectedLeft = c.photo.pixel(c.cheeks ? 61 : 71, c.cheeks ? 219 : 149);
    const QRgb expectedRight = c.photo.pixel(c.cheeks ? 181 : 171, c.cheeks ? 219 : 149);
    EXPECT_EQ(t->rgbLeft(), (RGBColor{uint8_t(qRed(expectedLeft)), uint8_t(qGreen(expectedLeft)),
                                      uint8_t(qBlue(expectedLeft))}));
    EXPECT_EQ(t->rgbRight(), (RGBColor{uint8_t(qRed(expectedRight)), uint8_t(qGreen(expectedRight)),
                                       uint8_t(qBlue(expectedRight))}));
    EXPECT_EQ(t->isShadowRight(), c.shadowRight);
    EXPECT_EQ(t->luminosity(), c.luminosity);
  }
}

// A strong light from one side that blows that side's skin out to white: the scalp is
// recoloured to the shaded side's colour on both, not to white, which turned the dome
// blue-grey.
TEST(DunmirSkinTest, ASideBlownOutToWhiteTakesTheShadedSidesColour) {
  const QColor blown(255, 255, 238), shade(83, 71, 63);
  const auto t = bald(withEarsAndBrows());
  t->extractHueInImage(Image(skinPhoto(blown, shade, blown, shade)));
  const RGBColor lit = t->isShadowRight() ? t->rgbLeft() : t->rgbRight();
  EXPECT_TRUE(t->isShadowRight());
  EXPECT_EQ(t->rgbRight(), (RGBColor{83, 71, 63}));
  // The shade's hue (red over blue 1.32), as light as it goes.
  EXPECT_EQ(lit.red, 255);
  EXPECT_NEAR(static_cast<double>(lit.red) / lit.blue, 83.0 / 63.0, 0.02);
  EXPECT_NEAR(static_cast<double>(lit.red) / lit.green, 83.0 / 71.0, 0.02);
}

// The forehead's samples are the skin's colour even where a brow, a fringe or a shine
// reaches into them (too little to count as hair hiding the forehead): the scalp is
// recoloured to them, and a mean would make it darker or cream.
TEST(DunmirSkinTest, TheForeheadsSkinNotWhatLiesOnIt) {
  const QColor skin(200, 140, 100);
  struct Case {
    const char* name;
    QColor over;   // what lies over some rows of the forehead's samples
    int from, rows;  // of their 24
  } cases[] = {
      {"a brow along its lower edge", QColor(60, 40, 30), 19, 5},
      {"a fringe's tips along its upper edge", QColor(22, 19, 20), 0, 4},
      {"a flash's shine", QColor(250, 236, 222), 6, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage photo = skinPhoto(skin, skin, skin, skin);
    for (int y = 148 + c.from; y < 148 + c.from + c.rows; ++y)
      for (int x = 60; x < 240; ++x) photo.setPixel(x, y, c.over.rgb());
    const auto t = bald(withEarsAndBrows());
    t->extractHueInImage(Image(photo));
    for (const RGBColor got : {t->rgbLeft(), t->rgbRight()}) {
      EXPECT_NEAR(got.red, skin.red(), 1);
      EXPECT_NEAR(got.green, skin.green(), 1);
      EXPECT_NEAR(got.blue, skin.blue(), 1);
    }
  }
}

TEST(DunmirPictureTest, ScalpOverTheHeadTopSpaceAndTheFaceKept) {
  const QImage photo = skinPhoto({220, 170, 120}, {230, 180, 130}, {210, 160, 110}, {200, 150, 100});
  const auto t = bald(withEarsAndBrows());
  KelvoScene empty;
  t->doOpenGLTransformOnScene(empty);  // no grid: the grid's own settings are skipped too
  const QImage out = t->doImageTransformOnImage(Image(photo)).bitmap();
  ASSERT_EQ(out.size(), photo.size());
  // The scalp's top 150.05 above the eye line at y 200 (y up): 49.95 left above it.
  EXPECT_NEAR(t->baldTopSpace(), 49.947f, 1e-2f);
  const DunmirTransformation::Placement p = t->scalpPlacement(0.8f);
  EXPECT_FALSE(p.mirrored);
  EXPECT_EQ(p.pictureRect.x(), -10.0f);
  EXPECT_NEAR(p.maskRect.y(), -20.0f, 1e-4f);
  // High on the head the photo is covered; below the eye line and far outside the head
  // it is not; the eyes keep their pixels under the mask.
  EXPECT_NE(out.pixel(150, 80), photo.pixel(150, 80));
  for (QPoint keep : {QPoint(150, 300), QPoint(5, 100), QPoint(100, 200), QPoint(200, 200)})
    EXPECT_EQ(out.pixel(keep), photo.pixel(keep)) << keep.x() << "," << keep.y();
}

// The dome's outline fades out beyond its edge instead of being cut: straight up from
// the head's middle (the picture 300 x 400, the eye line at y 200, the top 150 above
// it), coverage is whole up to the top and falls over several pixels beyond it, not
// within one or two; below the top nothing lets the photo through again.
TEST(DunmirPictureTest, TheDomesOutlineFadesOutBeyondItsEdge) {
  const QImage photo = skinPhoto({220, 170, 120}, {230, 180, 130}, {210, 160, 110}, {200, 150, 100});
  const auto t = bald(withEarsAndBrows());
  t->doImageTransformOnImage(Image(photo));
  const QImage layer = t->scalpLayer();
  ASSERT_FALSE(layer.isNull());
  const auto coverage = [&layer](int x, int y) { return qAlpha(layer.pixel(x, y)) / 255.0; };
  for (int y = 58; y <= 120; ++y) EXPECT_GE(coverage(150, y), 0.97) << "y " << y;
  int whole = -1, gone = -1;
  for (int y = 120; y >= 0; --y) {
    if (coverage(150, y) >= 0.9) whole = y;
    if (coverage(150, y) >= 0.1) gone = y - 1;
  }
  // e is 200: the fade spans several per cent of it.
  EXPECT_GE(whole - gone, 10) << "whole from y " << whole << ", gone above y " << gone;
  EXPECT_LE(whole - gone, 30) << "whole from y " << whole << ", gone above y " << gone;
  // Far from the head the photo stays as it was.
  EXPECT_EQ(coverage(150, 5), 0.0);
}

// A black fringe hanging down to just above the brows: the scalp joins the forehead
// higher up, and what shows of the fringe below that join becomes skin, while the
// brows under it stay brows.
TEST(DunmirPictureTest, AFringeAboveTheBrowsGoesWithTheRestOfTheHair) {
  const QColor skin(200, 150, 120), brow(90, 60, 45);
  QImage photo = skinPhoto(skin, skin, skin, skin);
  // Strands running down: hair, not a cap.
  for (int y = 0; y < 170; ++y)
    for (int x = 40; x < 260; ++x) photo.setPixel(x, y, (x / 2) % 2 ? qRgb(18, 16, 17) : qRgb(48, 42, 44));
  for (int y = 177; y < 183; ++y)
    for (int x = 75; x < 225; ++x)
      if (x < 125 || x >= 175) photo.setPixel(x, y, brow.rgb());
  const auto t = bald(withEarsAndBrows());
  const QImage out = t->doImageTransformOnImage(Image(photo)).bitmap();
  ASSERT_EQ(t->notice(), QString());
  // Between the brows (y 180) and the scalp's join, across the forehead.
  double lightness = 0;
  int n = 0;
  for (int y = 158; y < 170; ++y)
    for (int x = 110; x < 190; ++x, ++n) lightness += qGray(out.pixel(x, y));
  EXPECT_GT(lightness / n, qGray(skin.rgb()) - 20) << "a dark band is left above the brows";
  for (QPoint keep : {QPoint(100, 180), QPoint(200, 180)}) EXPECT_EQ(out.pixel(keep), photo.pixel(keep));
}

TEST(DunmirPictureTest, LightFromTheLeftMirrorsTheScalpAndSwapsTheColours) {
  const QImage photo = skinPhoto({230, 180, 130}, {220, 170, 120}, {210, 160, 110}, {200, 150, 100});
  const auto t = bald(withEarsAndBrows());
  t->doImageTransformOnImage(Image(photo));
  EXPECT_TRUE(t->isShadowRight());
  EXPECT_EQ(t->rgbLeft(), (RGBColor{220, 170, 120}));
  EXPECT_EQ(t->rgbRight(), (RGBColor{230, 180, 130}));
  const DunmirTransformation::Placement p = t->scalpPlacement(0.8f);
  EXPECT_TRUE(p.mirrored);
  EXPECT_EQ(p.pictureRect.x(), 10.0f);  // -X0: the mirror puts it back over the head
}

// The scalps are recoloured from the colours of the table: each half of each picture
// must have those channel medians, or the scalp comes out lighter or darker than the skin.
TEST(DunmirPictureTest, BundledScalpsHaveTheTableMedians) {
  for (int i = 1; i <= 5; ++i) {
    const QString name = QStringLiteral("bald_%1").arg(i);
    SCOPED_TRACE(name.toStdString());
    const Image picture = ResourceLoader::imageNamed(name + ".png");
    ASSERT_FALSE(picture.isNull());
    RawImage raw(picture);
    const int w = raw.m_width(), h = raw.m_height();
    const auto [left, right] = DunmirTransformation::scalpReferenceFor(name);
    const RGBColor got[2] = {raw.getMedianHueInRect(RectF(0, 0, w / 2, h)),
                             raw.getMedianHueInRect(RectF(w / 2, 0, w / 2, h))};
    const RGBColor want[2] = {left, right};
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(got[k].red, want[k].red, 2);
      EXPECT_NEAR(got[k].green, want[k].green, 2);
      EXPECT_NEAR(got[k].blue, want[k].blue, 2);
    }
  }
  EXPECT_FALSE(ResourceLoader::imageNamed("mask.png").isNull());
}

}  // namespace

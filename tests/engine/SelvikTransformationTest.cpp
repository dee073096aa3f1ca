// SelvikTransformation: the mesh pass's scene calls and the wrinkle pictures'
// placement for a canonical face, the skin samples, the recolouring to the skin's
// brightness, the final loss of colour, and the delivered pictures' own lightness.
#include "core/engine/SelvikTransformation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "core/engine/BundlePicture.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "engine/AnalyzedFace.h"
#include "engine/DeviceScope.h"
#include "engine/SyntheticHead.h"
#include "platform/Canvas.h"

namespace {

using Kind = WarpPlan::Op::Kind;

// A level face in a 300 x 400 photo: eyes 100 apart, the mouth 100 below them, the
// chin 60 below the mouth (top-left frame). In the model's y-up frame the eyes are
// at y 200, the mouth at 100 and the chin at 40.
ChoicesSnapshot canonicalFace(float mouthDrop = 100.0f) {
  ChoicesSnapshot s;
  s.eyeLPos = {100, 200};
  s.eyeRPos = {200, 200};
  s.mouthPos = {150, 200 + mouthDrop};
  s.chinPos = {150, 260 + mouthDrop};
  return s;
}

std::unique_ptr<SelvikTransformation> ageing(int option = -1, const ChoicesSnapshot& face = canonicalFace()) {
  return analyzedFace<SelvikTransformation>(face, option);
}

struct Stretch {
  PointF from, to;
  float radius;
};

std::vector<Stretch> stretches(const std::vector<WarpPlan::Op>& plan) {
  std::vector<Stretch> out;
  for (const auto& op : plan)
    if (op.kind == Kind::Stretch) out.push_back({op.point, op.toPoint, op.radius});
  return out;
}

void expectStretch(const Stretch& s, PointF from, PointF to, float radius) {
  EXPECT_NEAR(s.from.x, from.x, 1e-3f);
  EXPECT_NEAR(s.from.y, from.y, 1e-3f);
  EXPECT_NEAR(s.to.x, to.x, 1e-3f);
  EXPECT_NEAR(s.to.y, to.y, 1e-3f);
  EXPECT_NEAR(s.radius, radius, 1e-3f);
}

void expectRect(RectF r, RectF e) {
  EXPECT_NEAR(r.x(), e.x(), 0.01f);
  EXPECT_NEAR(r.y(), e.y(), 0.01f);
  EXPECT_NEAR(r.width(), e.width(), 0.01f);
  EXPECT_NEAR(r.height(), e.height(), 0.01f);
}

TEST(SelvikMeshPlanTest, FaceModelOfTheCanonicalFace) {
  const auto t = ageing();
  EXPECT_EQ(t->eyeLPos(), PointF(100, 200));
  EXPECT_EQ(t->mouthPos(), PointF(150, 100));
  EXPECT_EQ(t->pointBetweenEyes(), PointF(150, 200));
  EXPECT_EQ(t->faceDirectionV(), PointF(0, -100));
  EXPECT_FLOAT_EQ(t->eyesDistance(), 100.0f);
  EXPECT_FLOAT_EQ(t->mouthDistance(), 100.0f);
  EXPECT_FLOAT_EQ(t->chinMouthDistance(), 60.0f);
  EXPECT_FLOAT_EQ(t->eyesAngle(), 0.0f);
}

TEST(SelvikMeshPlanTest, StandaloneWarpsJowlsEyeBagsMouthLinesCrowsFeetAndTemples) {
  const std::vector<Stretch> s = stretches(ageing()->meshPlan());
  ASSERT_EQ(s.size(), 28u);
  expectStretch(s[0], {70, 88}, {65, 76}, 38);     // left jowl, sagging down and out
  expectStretch(s[1], {75, 140}, {69, 131}, 50);   // left eye bag
  expectStretch(s[2], {230, 88}, {235, 76}, 38);   // right jowl
  expectStretch(s[3], {225, 140}, {231, 131}, 50); // right eye bag
  // Mouth lines: ten points from 50 left of the mouth to 25 right of it; above each
  // the skin moves down 2.5, below it up 4.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const float x = 100.0f + i * 100.0f / 12.0f;
    expectStretch(s[4 + 2 * i], {x, 120}, {x, 117.5f}, 15);
    expectStretch(s[5 + 2 * i], {x, 80}, {x, 84}, 15);
  }
  expectStretch(s[24], {70, 210}, {70, 206}, 24);   // crow's feet
  expectStretch(s[25], {230, 210}, {230, 206}, 24);
  expectStretch(s[26], {58, 230}, {58, 224}, 30);   // temples
  expectStretch(s[27], {242, 230}, {242, 224}, 30);
}

TEST(SelvikMeshPlanTest, OptionTwoWidensTheJowlsAndLeavesTheEyeBagsButNotTheirSafeZones) {
  const std::vector<WarpPlan::Op> plan = ageing(2)->meshPlan();
  const std::vector<Stretch> s = stretches(plan);
  ASSERT_EQ(s.size(), 26u);
  expectStretch(s[0], {55, 88}, {50, 76}, 38);
  expectStretch(s[1], {245, 88}, {250, 76}, 38);
  int started = 0, stopped = 0;
  for (const auto& op : plan) {
    started += op.kind == Kind::StartSafeZone;
    stopped += op.kind == Kind::StopSafeZone;
  }
  EXPECT_EQ(started, 2);
  EXPECT_EQ(stopped, 2);
  // The same settings in the same order as standalone.
  std::vector<Kind> settings, standaloneSettings;
  for (const auto& op : plan)
    if (op.kind != Kind::Stretch) settings.push_back(op.kind);
  for (const auto& op : ageing()->meshPlan())
    if (op.kind != Kind::Stretch) standaloneSettings.push_back(op.kind);
  EXPECT_EQ(settings, standaloneSettings);
}

TEST(SelvikMeshPlanTest, ASceneWithoutAGridTakesTheWarpsWithoutChange) {
  auto t = ageing();
  KelvoScene empty;
  t->doOpenGLTransformOnScene(empty);
  EXPECT_EQ(empty.grid(), nullptr);
  EXPECT_EQ(t->mouthPos(), PointF(150, 100));
}

TEST(SelvikWrinkleTest, PicturesSitOnTheFaceAsTheTableSays) {
  struct Row {
    const char* picture;
    PointF point;
    float scale, ax, ay;
    int side;
  };
  const Row standalone[] = {
      {"texture_1_dark.png", {150, 200}, 2.5f, 0.5f, 0.52f, 2},
      {"left_eye_1_dark.png", {100, 200}, 0.93f, 0.57f, 0.95f, 0},
      {"right_eye_1_dark.png", {200, 200}, 0.93f, 0.42f, 0.91f, 1},
      {"forehead_1_dark.png", {150, 200}, 1.85f, 0.52f, -0.32f, 2},
      {"brow_furrow_1_dark.png", {150, 200}, 0.28f, 0.55f, -0.35f, 2},
      {"left_cheek_1_dark.png", {150, 100}, 0.68f, 1.21f, 0.31f, 0},
      {"right_cheek_1_dark.png", {150, 100}, 0.66f, -0.23f, 0.28f, 1},
      {"mouth_1_dark.png", {150, 100}, 1.35f, 0.51f, 0.43f, 2},
  };
  const Row fattened[] = {
      {"texture_fat.png", {150, 200}, 2.5f, 0.5f, 0.52f, 2},
      {"left_eye_1_dark.png", {100, 200}, 0.93f, 0.65f, 0.95f, 0},
      {"right_eye_1_dark.png", {200, 200}, 0.93f, 0.34f, 0.91f, 1},
      {"forehead_1_dark.png", {150, 200}, 1.85f, 0.52f, -0.32f, 2},
      {"brow_furrow_1_dark.png", {150, 200}, 0.28f, 0.55f, -0.35f, 2},
      {"left_cheek_1_dark.png", {150, 100}, 0.85f, 1.2f, 0.47f, 0},
      {"right_cheek_1_dark.png", {150, 100}, 0.85f, -0.2f, 0.47f, 1},
      {"mouth_1_dark.png", {150, 100}, 1.35f, 0.51f, 0.43f, 2},
  };
  struct Case {
    int option;
    const Row* rows;
  };
  for (const Case& c : {Case{-1, standalone}, Case{2, fattened}}) {
    const std::vector<SelvikTransformation::Wrinkle> w = ageing(c.option)->wrinkles();
    ASSERT_EQ(w.size(), 8u);
    for (size_t i = 0; i < w.size(); ++i) {
      SCOPED_TRACE(testing::Message() << c.option << " " << c.rows[i].picture);
      EXPECT_EQ(w[i].picture, QString::fromLatin1(c.rows[i].picture));
      EXPECT_EQ(w[i].point, c.rows[i].point);
      EXPECT_FLOAT_EQ(w[i].scale, c.rows[i].scale);
      EXPECT_FLOAT_EQ(w[i].anchor.width, c.rows[i].ax);
      EXPECT_FLOAT_EQ(w[i].anchor.height, c.rows[i].ay);
      EXPECT_EQ(w[i].side, c.rows[i].side);
    }
  }
}

TEST(SelvikWrinkleTest, WidthIsScaleEyeDistancesAndHeightFollowsTheMouthDistance) {
  // The mouth 120 below the eyes: the pictures stretch 1.2 times down the face.
  const auto t = ageing(-1, canonicalFace(120.0f));
  struct Case {
    QSize size;
    float scale, ax, ay;
    RectF expected;
  };
  const Case cases[] = {
      {QSize(512, 717), 2.5f, 0.5f, 0.52f, RectF(-125, -218.46f, 250, 420.12f)},
      {QSize(256, 154), 0.93f, 0.57f, 0.95f, RectF(-53.01f, -63.78f, 93, 67.13f)},
      {QSize(96, 115), 0.28f, 0.55f, -0.35f, RectF(-15.4f, 14.09f, 28, 40.25f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    expectRect(t->wrinkleRect(c.size, c.scale, SizeF(c.ax, c.ay)), c.expected);
  }
  // Eyes at one place: nothing to draw.
  ChoicesSnapshot oneEye = canonicalFace();
  oneEye.eyeRPos = oneEye.eyeLPos;
  EXPECT_TRUE(ageing(-1, oneEye)->wrinkleRect(QSize(512, 717), 2.5f, SizeF(0.5f, 0.52f)).isEmpty());
}

// The mean lightness of each half of every delivered picture, as the table holds it.
TEST(SelvikWrinkleTest, TheTableHoldsThePicturesOwnLightness) {
  for (int option : {-1, 2}) {
    for (const SelvikTransformation::Wrinkle& w : ageing(option)->wrinkles()) {
      SCOPED_TRACE(w.picture.toStdString());
      const QImage picture = BundlePicture::named(w.picture);
      ASSERT_FALSE(picture.isNull());
      const RawImage raw{Image(picture)};
      const float half = static_cast<float>(raw.m_width() / 2), h = static_cast<float>(raw.m_height());
      EXPECT_EQ(w.luminosityLeft, raw.getAverageLuminosityInRect(RectF(0, 0, half, h)));
      EXPECT_EQ(w.luminosityRight, raw.getAverageLuminosityInRect(RectF(half, 0, half, h)));
    }
  }
}

// The canonical face in a photo painted with a forehead colour above y = 200 and a
// cheek colour below.
QImage foreheadAndCheeks(QColor forehead, QColor cheeks) {
  QImage q(300, 400, QImage::Format_ARGB32_Premultiplied);
  q.fill(cheeks);
  QPainter p(&q);
  p.fillRect(QRect(0, 0, 300, 200), forehead);
  return q;
}

TEST(SelvikSkinTest, AForeheadFarDarkerThanTheCheeksIsTakenForHair) {
  const DeviceScope device("phone-1x");
  struct Case {
    const char* what;
    QColor forehead, cheeks;
    RGBColor skin;
    int luminosity;
    bool foreheadHair;
  };
  const Case cases[] = {
      {"skin above and below", QColor(190, 150, 130), QColor(200, 160, 140), RGBColor{195, 155, 135}, 161, false},
      {"dark by 27", QColor(173, 133, 113), QColor(200, 160, 140), RGBColor{186, 146, 126}, 152, false},
      {"dark by 28", QColor(172, 132, 112), QColor(200, 160, 140), RGBColor{200, 160, 140}, 166, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t = ageing();
    t->extractHueInImage(Image(foreheadAndCheeks(c.forehead, c.cheeks)));
    EXPECT_EQ(t->rgbLeft(), c.skin);
    EXPECT_EQ(t->rgbRight(), c.skin);
    EXPECT_EQ(t->leftLuminosity(), c.luminosity);
    EXPECT_EQ(t->rightLuminosity(), c.luminosity);
    EXPECT_EQ(t->foreheadHair(), c.foreheadHair);
  }
  // The rectangles: 60 x 24 on the forehead 50 above each eye and on the cheeks.
  const auto t = ageing();
  t->extractHueInImage(Image(foreheadAndCheeks(Qt::white, Qt::white)));
  expectRect(t->hueFrameLeft(), RectF(70, 138, 60, 24));
  expectRect(t->hueFrameRightDown(), RectF(175, 228, 60, 24));
  EXPECT_EQ(t->leftSideRectDown(), t->hueFrameLeftDown());
}

// A grey picture drawn through the recolouring onto a canvas, for skin of the given
// brightness: only the lightness shift acts on grey.
int recolouredGrey(int skinBrightness) {
  const auto t = ageing();
  const QColor skin(skinBrightness, skinBrightness, skinBrightness);
  t->extractHueInImage(Image(foreheadAndCheeks(skin, skin)));
  QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(150, 150, 150));
  Canvas canvas(300, 400);
  canvas.translate(150, 200);
  t->drawImageWithLuminosity(picture, 0.5f, SizeF(0.5f, 0.5f), canvas, false, true, 2, 150, 150);
  return qRed(canvas.image().pixel(150, 200));
}

TEST(SelvikSkinTest, PicturesOnlyGetLighterBySkinAbove190) {
  const DeviceScope device("phone-1x");
  EXPECT_EQ(recolouredGrey(170), 150);
  EXPECT_EQ(recolouredGrey(190), 150);
  EXPECT_EQ(recolouredGrey(210), 170);
}

TEST(SelvikDesaturationTest, KeepsFortyPercentOfEachColoursDistanceFromItsGrey) {
  QImage q(3, 1, QImage::Format_ARGB32_Premultiplied);
  q.setPixel(0, 0, qRgb(200, 100, 50));
  q.setPixel(1, 0, qRgb(90, 90, 90));
  q.setPixel(2, 0, qRgba(100, 50, 20, 128));
  SelvikTransformation::desaturateContext(q, 0.6f);
  EXPECT_EQ(q.pixel(0, 0), qRgb(149, 109, 89));  // grey 116
  EXPECT_EQ(q.pixel(1, 0), qRgb(90, 90, 90));
  const QRgb premultiplied = reinterpret_cast<const QRgb*>(q.constScanLine(0))[2];
  EXPECT_EQ(qAlpha(premultiplied), 128);
}

// The white hair on drawn heads, as the picture pass runs it: around the head the
// backdrop keeps its lightness (no grey ring round a bald skull, no fog or flame on a
// dark backdrop, no cloud on a light wall), and hair is lightened with its strands.
double lightnessOf(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3.0; }

// The drawn head's picture after the picture pass's white hair.
QImage whitened(const QImage& before) {
  auto t = analyzedFace<SelvikTransformation>(SyntheticHead::markers());
  t->setFramebufferWidth(before.width());
  t->setFramebufferHeight(before.height());
  t->analyzeFace();
  t->extractHueInImage(Image(before));
  return t->whitenHair(Image(before)).bitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(SelvikWhiteHairTest, TheBackdropAroundTheHeadKeepsItsLightnessAndHairItsStrands) {
  const DeviceScope device("phone");
  using SyntheticHead::Look;
  struct Case {
    const char* what;
    Look look;
  };
  const Case cases[] = {
      {"a bald head on a dark warm backdrop", Look{false, QColor(64, 44, 32), 3}},
      {"brown hair on a dark warm backdrop", Look{true, QColor(64, 44, 32), 3}},
      {"brown hair on a near-black backdrop", Look{true, QColor(18, 18, 20), 2}},
      {"brown hair beside a light wall", Look{true, QColor(236, 232, 224), 3}},
      // Strands that swing little more than the backdrop's grain, a little lighter than it.
      {"dark hair of faint strands on a dark warm backdrop", Look{true, QColor(40, 28, 20), 3, QColor(58, 40, 30), 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage before = SyntheticHead::picture(c.look);
    const QImage after = whitened(before);
    ASSERT_EQ(after.size(), before.size());
    // The band: backdrop within 64 pixels of the head, above the mouth; in blocks of 32.
    double band = 0, hairBefore = 0, hairAfter = 0, hairSquaresBefore = 0, hairSquaresAfter = 0;
    int bandPixels = 0, hairPixels = 0;
    double blockSum[13][12] = {}, blockCount[13][12] = {};
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < before.width(); ++x) {
        const double b = lightnessOf(before.pixel(x, y)), a = lightnessOf(after.pixel(x, y));
        if (SyntheticHead::isBackdrop(c.look, x, y)) {
          bool nearHead = false;
          for (int dy = -64; dy <= 64 && !nearHead; dy += 8)
            for (int dx = -64; dx <= 64 && !nearHead; dx += 8)
              nearHead = !SyntheticHead::isBackdrop(c.look, x + dx, y + dy);
          if (!nearHead) continue;
          band += a - b;
          ++bandPixels;
          blockSum[x / 32][y / 32] += a - b;
          ++blockCount[x / 32][y / 32];
        } else if (SyntheticHead::isHair(c.look, x, y) && y < 190) {
          hairBefore += b;
          hairAfter += a;
          hairSquaresBefore += b * b;
          hairSquaresAfter += a * a;
          ++hairPixels;
        }
      }
    ASSERT_GT(bandPixels, 0);
    EXPECT_LE(std::abs(band / bandPixels), 3.0);
    for (int bx = 0; bx < 13; ++bx)
      for (int by = 0; by < 12; ++by)
        if (blockCount[bx][by] >= 256) {
          EXPECT_LE(std::abs(blockSum[bx][by] / blockCount[bx][by]), 15.0) << bx << "," << by;
        }
    if (!c.look.hair) {
      EXPECT_EQ(after, before.convertToFormat(QImage::Format_ARGB32_Premultiplied));  // nothing is hair
      continue;
    }
    const double meanBefore = hairBefore / hairPixels, meanAfter = hairAfter / hairPixels;
    EXPECT_GT(meanAfter, meanBefore + 40.0);
    // The strands' spread of lightness is kept (at least 60 % of it): grey hair, not paint.
    const double spreadBefore = std::sqrt(hairSquaresBefore / hairPixels - meanBefore * meanBefore);
    const double spreadAfter = std::sqrt(hairSquaresAfter / hairPixels - meanAfter * meanAfter);
    EXPECT_GE(spreadAfter, 0.6 * spreadBefore);
  }
}

// A beige cap of a coarse weave over the crown, down to a brim across the forehead: of
// hair's warm hue, darker than the skin, and grainy like strands. Hair shows beside it.
TEST(SelvikWhiteHairTest, ABeigeWovenCapIsNotGreyed) {
  const DeviceScope device("phone");
  QImage before = SyntheticHead::picture(SyntheticHead::Look{true, QColor(236, 232, 224), 3});
  const auto onCap = [](int x, int y) { return SyntheticHead::inEllipse(x, y, 200, 280, 125, 205) && y < 215; };
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (onCap(x, y)) {
        const int weave = static_cast<int>(7.0 * SyntheticHead::noise(x, y));
        before.setPixel(x, y, qRgb(128 + weave, 113 + weave, 92 + weave));
      }
  const QImage after = whitened(before);
  ASSERT_EQ(after.size(), before.size());
  // No 16-pixel block of the cap gets lighter.
  for (int by = 0; by < 215 / 16; ++by)
    for (int bx = 0; bx < before.width() / 16; ++bx) {
      double change = 0;
      int n = 0;
      for (int y = by * 16; y < by * 16 + 16; ++y)
        for (int x = bx * 16; x < bx * 16 + 16; ++x)
          if (onCap(x, y)) {
            change += lightnessOf(after.pixel(x, y)) - lightnessOf(before.pixel(x, y));
            ++n;
          }
      if (n >= 128) EXPECT_LE(change / n, 3.0) << "block " << bx << "," << by;
    }
}

}  // namespace

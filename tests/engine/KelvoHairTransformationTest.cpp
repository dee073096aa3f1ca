// KelvoHairTransformation: the strengths for a picture's contrast and the hair's
// lightness, the blur levels by eye distance, and worked pixels through the whole
// operation.
#include "core/engine/KelvoHairTransformation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "engine/DeviceScope.h"

namespace {

TEST(KelvoHairSettingsTest, StrengthsFollowContrastAndHairLightness) {
  struct Case {
    int contrast, hair;
    float factor;
    int lightening;
    float desaturation;
  };
  const Case cases[] = {
      // A picture of full contrast: factor 0.3, lightening 100 up to lightness 100,
      // then less and less, none for hair of lightness 255.
      {255, 0, 0.3f, 100, 1.2f},
      {255, 100, 0.3f, 100, 1.2f},
      {255, 177, 0.3f, 50, 1.2f},
      {255, 178, 0.3f, 49, 1.2f},
      {255, 200, 0.3f, 35, 1.2f},
      {255, 255, 0.3f, 0, 1.2f},
      // A flat picture: a stronger push, less lightening, less greying.
      {60, 70, 1.275f, 61, 0.6494118f},
      {128, 90, 0.5976563f, 75, 0.8414118f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contrast << " / " << c.hair);
    const KelvoHairTransformation::Settings s = KelvoHairTransformation::settingsFor(c.contrast, c.hair);
    EXPECT_NEAR(s.contrast, c.factor, 1e-6f);
    EXPECT_EQ(s.luminosity, c.lightening);
    EXPECT_NEAR(s.desaturation, c.desaturation, 1e-6f);
  }
}

TEST(KelvoHairSettingsTest, BlurLevelsFollowTheEyeDistanceInScreenPoints) {
  struct Case {
    float eyes, scale;
    int effect, hair;
  };
  const Case cases[] = {
      {200, 2, 7, 3},  // the examples: 7 in 5 passes and 3 in 7 passes
      {165, 2, 5, 2},
      {165, 1, 11, 4},
      {10, 1, 0, 0},
      {0, 2, 0, 0},
      {NAN, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.eyes << " @" << c.scale);
    const KelvoHairTransformation::BlurLevels b = KelvoHairTransformation::blurLevels(c.eyes, c.scale);
    EXPECT_EQ(b.effectLevel, c.effect);
    EXPECT_EQ(b.effectPasses, 5);
    EXPECT_EQ(b.hairLevel, c.hair);
    EXPECT_EQ(b.hairPasses, 7);
  }
}

// 40 x 40: the left half (120, 100, 80), lightness 100; the right half grey 40.
// Contrast 60, mean hair lightness 70 under a mask over everything.
QImage halves() {
  QImage q(40, 40, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(40, 40, 40));
  QPainter p(&q);
  p.fillRect(QRect(0, 0, 20, 40), QColor(120, 100, 80));
  return q;
}

// A mask of the half-size masks' size, its alpha by band of rows.
Image mask(int topAlpha, int middleAlpha, int bottomAlpha) {
  QImage q(20, 20, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 20; ++y) {
    const int a = y < 7 ? topAlpha : y < 14 ? middleAlpha : bottomAlpha;
    for (int x = 0; x < 20; ++x) q.setPixel(x, y, qRgba(0, 0, 0, a));
  }
  return Image(q);
}

// Eyes 10 apart: no blur, so the masks' weights reach the pixels as they are.
ChoicesSnapshot closeEyes() {
  ChoicesSnapshot s;
  s.eyeLPos = {10, 10};
  s.eyeRPos = {20, 10};
  return s;
}

QRgb at(const Image& image, int x, int y) { return image.bitmap().pixel(x, y); }

TEST(KelvoHairTransformationTest, WorkedPixelsAtWeightOneHalfAndNothing) {
  const DeviceScope device("phone-1x");  // masks at half size
  const KelvoHairTransformation hair(closeEyes());
  // Contrast pushes every pixel under the hair mask away from 70 by 1.275 times its
  // distance; the effect mask then lightens by 61 and greys by 0.649, times its weight.
  const Image out = hair.transformHairInImage(Image(halves()), mask(255, 255, 255), mask(255, 128, 0));
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.bitmap().size(), QSize(40, 40));
  struct Case {
    int x, y;
    QRgb expected;
  };
  const Case cases[] = {
      {5, 6, qRgb(214, 198, 182)},   {30, 6, qRgb(62, 62, 62)},   // weight 1
      {5, 20, qRgb(198, 167, 136)},  {30, 20, qRgb(31, 31, 31)},  // weight 0.5
      {5, 34, qRgb(183, 138, 92)},   {30, 34, qRgb(1, 1, 1)},     // contrast only
  };
  for (const Case& c : cases) EXPECT_EQ(at(out, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(KelvoHairTransformationTest, AnEmptyHairMaskLeavesEverythingOutsideTheEffectMask) {
  const DeviceScope device("phone-1x");
  const Image out = KelvoHairTransformation(closeEyes()).transformHairInImage(Image(halves()), mask(0, 0, 0),
                                                                             mask(255, 0, 0));
  // No hair was found and the flat grey under the effect mask has no strands: it is
  // left as it is too, where it was lightened as dark hair before.
  EXPECT_EQ(at(out, 30, 6), halves().pixel(30, 6));
  for (int y : {20, 34})
    for (int x : {5, 30}) EXPECT_EQ(at(out, x, y), halves().pixel(x, y)) << x << "," << y;
}

// 40 x 40: the left half strands of hair (warm stripes 4 pixels wide), the right half a
// flat dark backdrop. Found hair covers the bottom rows of the right half only; the
// effect mask covers everything.
TEST(KelvoHairTransformationTest, TheLighteningReachesWhatLooksLikeHairAndNotTheBackdrop) {
  const DeviceScope device("phone-1x");
  QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(30, 30, 30));
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 40; ++y) picture.setPixel(x, y, (x / 4) % 2 ? qRgb(120, 95, 70) : qRgb(60, 45, 35));
  QImage found(20, 20, QImage::Format_ARGB32_Premultiplied);
  found.fill(Qt::transparent);
  for (int y = 15; y < 20; ++y)
    for (int x = 15; x < 20; ++x) found.setPixel(x, y, qRgba(255, 255, 255, 255));
  const Image out =
      KelvoHairTransformation(closeEyes()).transformHairInImage(Image(picture), Image(found), mask(255, 255, 255));
  const auto lightness = [](QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; };
  // The strands are lightened and greyed.
  for (const QPoint p : {QPoint(2, 10), QPoint(6, 10), QPoint(10, 25)}) {
    const QRgb before = picture.pixel(p), after = at(out, p.x(), p.y());
    EXPECT_GT(lightness(after), lightness(before) + 30) << p.x() << "," << p.y();
    EXPECT_LT(qRed(after) - qBlue(after), qRed(before) - qBlue(before)) << p.x() << "," << p.y();
  }
  // The backdrop away from the strands stays dark: no fog.
  for (const QPoint p : {QPoint(32, 4), QPoint(38, 12), QPoint(36, 20)})
    EXPECT_EQ(at(out, p.x(), p.y()), picture.pixel(p)) << p.x() << "," << p.y();
  // Where hair was found, smooth or not, it is lightened.
  EXPECT_GT(lightness(at(out, 36, 36)), lightness(picture.pixel(36, 36)) + 30);
}

TEST(KelvoHairTransformationTest, TextureMakesTheReachAndEdgesDoNot) {
  // At the masks' size, no hair found: strands (a fine checker) in the top rows; below
  // them a dark backdrop meeting a light one at a sharp edge (x = 15), as a head's
  // outline meets the background.
  QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 30; ++x)
    for (int y = 0; y < 20; ++y) {
      const int v = y < 6 ? ((x + y) % 2 ? 140 : 60) : x < 15 ? 20 : 200;
      picture.setPixel(x, y, qRgb(v, v, v));
    }
  QImage reach(30, 20, QImage::Format_ARGB32_Premultiplied);
  reach.fill(qRgba(255, 255, 255, 255));
  RawImage reduced{Image(picture)};
  const QImage weights = KelvoHairTransformation::hairLikeReach(reduced, Image(), Image(reach)).bitmap();
  for (int x : {0, 10, 20, 29}) EXPECT_EQ(qAlpha(weights.pixel(x, 1)), 255) << x;  // the strands
  for (int x : {0, 13, 14, 15, 16, 29}) EXPECT_EQ(qAlpha(weights.pixel(x, 15)), 0) << x;  // the edge, the backdrops
  // Where the reach is 0 nothing is added.
  reach.fill(Qt::transparent);
  EXPECT_EQ(qAlpha(KelvoHairTransformation::hairLikeReach(reduced, Image(), Image(reach)).bitmap().pixel(10, 1)), 0);
}

TEST(KelvoHairTransformationTest, NoHairOrNoContrastChangesNothing) {
  const DeviceScope device("phone-1x");
  const KelvoHairTransformation hair(closeEyes());
  QImage flat(40, 40, QImage::Format_ARGB32_Premultiplied);
  flat.fill(QColor(90, 80, 70));
  struct Case {
    const char* what;
    Image picture, hairMask, effectMask;
  };
  const Case cases[] = {
      {"no effect mask", Image(halves()), mask(255, 255, 255), Image()},
      {"no hair mask", Image(halves()), Image(), mask(255, 255, 255)},
      {"contrast 0", Image(flat), mask(255, 255, 255), mask(255, 255, 255)},
      {"no picture", Image(), mask(255, 255, 255), mask(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Image out = hair.transformHairInImage(c.picture, c.hairMask, c.effectMask);
    EXPECT_EQ(out.bitmap(), c.picture.bitmap());
  }
}

}  // namespace

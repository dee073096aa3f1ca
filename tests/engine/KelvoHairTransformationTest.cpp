// KelvoHairTransformation: the strengths for a picture's contrast and the hair's
// lightness, the blur levels by eye distance, and what the whole operation lightens:
// the hair, with its strands, and nothing beside it.
#include "core/engine/KelvoHairTransformation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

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

// 80 x 80 pictures whose left half is strands of hair (warm stripes two pixels wide at
// the masks' half size) and whose right half is `right`.
QImage strandsBeside(const std::function<QRgb(int, int)>& right, QRgb dark = qRgb(60, 45, 35),
                     QRgb light = qRgb(120, 95, 70)) {
  QImage q(80, 80, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) q.setPixel(x, y, x < 40 ? ((x / 4) % 2 ? light : dark) : right(x, y));
  return q;
}

// A mask of those pictures' half size, white where `inside` holds (half-size pixels).
Image maskWhere(const std::function<bool(int, int)>& inside) {
  QImage q(40, 40, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) q.setPixel(x, y, inside(x, y) ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
  return Image(q);
}

bool everywhere(int, int) { return true; }

int lightness(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }

// Hair found in the top rows of the strands: all the strands are lightened and greyed,
// and what lies beside them under the same effect mask is left as it was, whatever it
// is; hair found only on a smooth backdrop is no hair, and nothing changes.
TEST(KelvoHairTransformationTest, TheStrandsAreLightenedAndNothingBesideThem) {
  const DeviceScope device("phone-1x");  // masks at half size
  const auto grain = [](int x, int y) { return ((x * 7 + y * 13) % 5) - 2; };
  struct Case {
    const char* what;
    std::function<QRgb(int, int)> right;
    std::function<bool(int, int)> found;
    bool strandsLightened;
  };
  const auto topOfStrands = [](int x, int y) { return x < 20 && y < 12; };
  const Case cases[] = {
      {"a near-black backdrop", [&](int x, int y) { return qRgb(20 + grain(x, y), 20 + grain(x, y), 22 + grain(x, y)); },
       topOfStrands, true},
      {"a light wall", [&](int x, int y) { return qRgb(236 + grain(x, y), 232 + grain(x, y), 224 + grain(x, y)); },
       topOfStrands, true},
      {"a blue cloth", [](int x, int y) { return (x + y) % 2 ? qRgb(40, 60, 140) : qRgb(90, 120, 210); }, topOfStrands,
       true},
      {"a dark warm backdrop where the hair was found",
       [&](int x, int y) { return qRgb(64 + grain(x, y), 44 + grain(x, y), 32 + grain(x, y)); },
       [](int x, int y) { return x >= 20 && y < 12; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage picture = strandsBeside(c.right);
    const Image out = KelvoHairTransformation(closeEyes()).transformHairInImage(Image(picture), maskWhere(c.found),
                                                                               maskWhere(everywhere));
    for (const QPoint p : {QPoint(4, 20), QPoint(14, 40), QPoint(26, 70)}) {
      const QRgb before = picture.pixel(p), after = at(out, p.x(), p.y());
      if (c.strandsLightened) {
        EXPECT_GT(lightness(after), lightness(before) + 30) << p.x() << "," << p.y();
        EXPECT_LT(qRed(after) - qBlue(after), qRed(before) - qBlue(before)) << p.x() << "," << p.y();
      } else {
        EXPECT_EQ(after, before) << p.x() << "," << p.y();
      }
    }
    for (const QPoint p : {QPoint(52, 8), QPoint(64, 40), QPoint(76, 72)})
      EXPECT_EQ(at(out, p.x(), p.y()), picture.pixel(p)) << p.x() << "," << p.y();
  }
}

// Light blond strands whose lightening would pass white keep their shading: grey hair,
// not flat white paint.
TEST(KelvoHairTransformationTest, LightStrandsKeepTheirShading) {
  const DeviceScope device("phone-1x");
  const QImage picture = strandsBeside([](int, int) { return qRgb(30, 30, 32); }, qRgb(170, 140, 100), qRgb(235, 210, 170));
  const Image out = KelvoHairTransformation(closeEyes()).transformHairInImage(
      Image(picture), maskWhere([](int x, int) { return x < 20; }), maskWhere(everywhere));
  int lightest = 0;
  double before = 0, after = 0, beforeSquares = 0, afterSquares = 0;
  int n = 0;
  for (int y = 8; y < 72; ++y)
    for (int x = 4; x < 32; ++x) {
      const QRgb p = at(out, x, y);
      lightest = std::max({lightest, qRed(p), qGreen(p), qBlue(p)});
      const double b = lightness(picture.pixel(x, y)), a = lightness(p);
      before += b, after += a, beforeSquares += b * b, afterSquares += a * a, ++n;
    }
  EXPECT_LT(lightest, 255);
  EXPECT_GT(after / n, before / n + 10);
  const double spreadBefore = std::sqrt(beforeSquares / n - (before / n) * (before / n));
  const double spreadAfter = std::sqrt(afterSquares / n - (after / n) * (after / n));
  EXPECT_GE(spreadAfter, 0.6 * spreadBefore);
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

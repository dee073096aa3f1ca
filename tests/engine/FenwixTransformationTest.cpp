// The moustache: its colour arithmetic with worked values, the colour table, where it
// samples and draws for a level face, and a whole picture pass.
#include "core/engine/FenwixTransformation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "core/engine/RawImage.h"
#include "engine/LevelFace.h"
#include "platform/ResourceLoader.h"

namespace {

void expectColour(RGBColor c, int r, int g, int b, const char* what) {
  EXPECT_EQ(c.red, r) << what;
  EXPECT_EQ(c.green, g) << what;
  EXPECT_EQ(c.blue, b) << what;
}

QVariantMap tableColour(const char* name, const char* colour, double intensity) {
  return {{"name", name}, {"color", colour}, {"intensity", intensity}};
}

TEST(FenwixTintTest, WorkedValues) {
  const RGBColor skinL{200, 150, 120}, skinR{210, 160, 130};  // lum 156 and 166
  struct Case {
    const char* name;
    RGBColor skinL, skinR, brow;
    std::optional<QVariantMap> table;
    RGBColor expectedBrow, left, right;
    int contrast;
  } cases[] = {
      // 161 - 116 = 45 below the skin: made 60 below (-15); the ends 2.5 apart each way.
      {"pale brow darkened", skinL, skinR, {150, 110, 90}, std::nullopt, {135, 95, 75}, {132, 92, 72}, {137, 97, 77}, 45},
      // A skin of mean 32 leaves the brow as it is.
      {"dark skin", {40, 30, 20}, {44, 34, 24}, {30, 25, 20}, std::nullopt, {30, 25, 20}, {29, 24, 19}, {31, 26, 21}, 7},
      // Grey skin has no range: a saturated brow is pulled to grey about its middle.
      {"saturated brow", {150, 150, 150}, {150, 150, 150}, {120, 60, 30}, std::nullopt, {75, 75, 75}, {75, 75, 75},
       {75, 75, 75}, 80},
      // Half way from the skin's mean (205, 155, 125) to the table's (180, 60, 20).
      {"table colour", skinL, skinR, {60, 40, 30}, tableColour("red", "180, 60, 20", 0.5), {192, 107, 72},
       {189, 104, 69}, {194, 109, 74}, 118},
      {"table entry named auto", skinL, skinR, {60, 40, 30}, tableColour("auto", "180, 60, 20", 0.5), {60, 40, 30},
       {57, 37, 27}, {62, 42, 32}, 118},
  };
  for (const Case& c : cases) {
    const FenwixTransformation::Tint t = FenwixTransformation::tintFor(c.skinL, c.skinR, c.brow, c.table);
    expectColour(t.brow, c.expectedBrow.red, c.expectedBrow.green, c.expectedBrow.blue, c.name);
    expectColour(t.hueLeft, c.left.red, c.left.green, c.left.blue, c.name);
    expectColour(t.hueRight, c.right.red, c.right.green, c.right.blue, c.name);
    EXPECT_EQ(t.contrast, c.contrast) << c.name;
    EXPECT_NEAR(t.opacity, 0.2f + 0.5f * static_cast<float>(c.contrast) / 255.0f, 1e-6f) << c.name;
  }
}

TEST(FenwixTintTest, ColourStringsAndClamping) {
  expectColour(FenwixTransformation::rgbStringToRgb("255, 0, 128"), 255, 0, 128, "three parts");
  expectColour(FenwixTransformation::rgbStringToRgb("10, 20"), 10, 20, 0, "a missing part");
  expectColour(FenwixTransformation::rgbStringToRgb("1, 2, 3, 4"), 1, 2, 3, "a further part");
  expectColour(FenwixTransformation::rgbStringToRgb("300, -5, x"), 255, 0, 0, "out of range or not a number");
  expectColour(FenwixTransformation::rgbStringToRgb(""), 0, 0, 0, "empty");
  expectColour(FenwixTransformation::getRgbForRed(-1, 256, 7), 0, 255, 7, "clamped");
}

class FenwixColourTableTest : public ::testing::Test {
 protected:
  void TearDown() override { ResourceLoader::setRoot(QString()); }
};

TEST_F(FenwixColourTableTest, FindsAnEntryByName) {
  const std::optional<QVariantMap> brown = FenwixTransformation::colorInfosForColorName("brown");
  ASSERT_TRUE(brown.has_value());
  EXPECT_EQ(brown->value("name").toString(), "brown");
  EXPECT_GT(brown->value("intensity").toFloat(), 0.0f);
  EXPECT_FALSE(FenwixTransformation::colorInfosForColorName("no such colour").has_value());
  EXPECT_FALSE(FenwixTransformation::colorInfosForColorName("auto").has_value());
}

TEST_F(FenwixColourTableTest, AMissingOrBrokenTableGivesNoEntry) {
  QTemporaryDir dir;
  ResourceLoader::setRoot(dir.path());
  EXPECT_FALSE(FenwixTransformation::colorInfosForColorName("brown").has_value());
  QFile broken(dir.filePath("Colors.plist"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("<?xml version=\"1.0\"?><plist><array><dict><key>name</key><string>brown");
  broken.close();
  EXPECT_FALSE(FenwixTransformation::colorInfosForColorName("brown").has_value());
}

std::unique_ptr<FenwixTransformation> levelFace() {
  auto t = effectOnLevelFace<FenwixTransformation>();
  t->setInfosMustache({{"name", "mustache1"}});
  return t;
}

void expectRect(RectF r, RectF e, const char* what) {
  EXPECT_NEAR(r.x(), e.x(), 1e-3f) << what;
  EXPECT_NEAR(r.y(), e.y(), 1e-3f) << what;
  EXPECT_NEAR(r.width(), e.width(), 1e-3f) << what;
  EXPECT_NEAR(r.height(), e.height(), 1e-3f) << what;
}

TEST(FenwixPlacementTest, SamplesAndMoustacheForALevelFace) {
  const auto t = levelFace();
  t->analyzeFace();
  const FenwixTransformation::SampleRects r = t->sampleRects();
  // Squares of 20 beside the upper lip at (110, 115) and (190, 115), y up.
  expectRect(r.skinLeft, RectF(100, 275, 20, 20), "left skin");
  expectRect(r.skinRight, RectF(180, 275, 20, 20), "right skin");
  // 40 x 30 standing on the point 12 above the left-side eye.
  expectRect(r.brow, RectF(80, 158, 40, 30), "brow");
  const FenwixTransformation::Placement p = t->placement();
  EXPECT_NEAR(p.anchor.x, 150, 1e-4f);
  EXPECT_NEAR(p.anchor.y, 140, 1e-4f);  // 0.4 of the way from the mouth to the eyes
  EXPECT_FLOAT_EQ(p.angle, 0);
  expectRect(p.rect, RectF(-87.5f, -100, 175, 100), "moustache");
}

// A skin-coloured photo with dark brows: the moustache lands in its rectangle, turns
// dark, and no pixel outside the rectangle changes.
TEST(FenwixPictureTest, DrawsADarkMoustacheInItsRectangleOnly) {
  QImage photo(300, 400, QImage::Format_ARGB32_Premultiplied);
  photo.fill(QColor(214, 170, 140));
  for (int y = 165; y < 190; ++y)
    for (int x = 70; x < 130; ++x) photo.setPixel(x, y, qRgb(70, 50, 40));
  const auto t = levelFace();
  const Image out = t->doImageTransformOnImage(Image(photo));
  ASSERT_EQ(out.bitmap().size(), photo.size());
  EXPECT_EQ(t->computedMustacheDark().size(), QSize(175, 100));
  EXPECT_EQ(t->computedMustacheLight().size(), QSize(175, 100));
  // Rectangle x 62.5 ... 237.5, y up 40 ... 140: rows 260 ... 360 from the top.
  int changed = 0, darkest = 255;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 300; ++x) {
      const QRgb before = photo.pixel(x, y), after = out.bitmap().pixel(x, y);
      const bool inside = x >= 62 && x < 238 && y >= 260 && y < 360;
      if (!inside) {
        ASSERT_EQ(after, before) << x << "," << y;
      } else if (after != before) {
        ++changed;
        darkest = std::min(darkest, qGray(after));
      }
    }
  EXPECT_GT(changed, 175 * 100 / 5);
  EXPECT_LT(darkest, 100);
}

TEST(FenwixPictureTest, WithoutItsPictureOrWithDegenerateMarkersNothingIsDrawn) {
  QImage photo(300, 400, QImage::Format_ARGB32_Premultiplied);
  photo.fill(QColor(214, 170, 140));
  const auto missing = levelFace();
  missing->setInfosMustache({{"name", "no-such-moustache"}});
  EXPECT_EQ(missing->doImageTransformOnImage(Image(photo)).bitmap(), photo);

  const auto coinciding = levelFace();
  ChoicesSnapshot s = coinciding->choices();
  s.eyeRPos = s.eyeLPos;
  coinciding->setChoices(s);
  EXPECT_EQ(coinciding->doImageTransformOnImage(Image(photo)).bitmap(), photo);
}

}  // namespace

namespace {

// The hair layer is recoloured from its own half medians: a channel median of 0 would
// turn that channel black wherever it is used.
TEST(FenwixPictureTest, BundledHairLayersHaveNonZeroHalfMedians) {
  for (const char* name : {"mustache1", "mustache2"}) {
    const Image picture = ResourceLoader::imageNamed(QString::fromLatin1(name) + ".png");
    ASSERT_FALSE(picture.isNull()) << name;
    const RawImage raw(picture);
    const float w = static_cast<float>(raw.m_width()), h = static_cast<float>(raw.m_height());
    EXPECT_NEAR(w / h, 350.0f / 200.0f, 0.01f) << name;
    for (RectF half : {RectF(0, 0, w / 2, h), RectF(w / 2, 0, w / 2, h)}) {
      const RGBColor m = raw.getMedianHueInRect(half);
      EXPECT_GT(std::min({m.red, m.green, m.blue}), 20) << name;
    }
    EXPECT_FALSE(ResourceLoader::imageNamed(QString::fromLatin1(name) + "_light.png").isNull()) << name;
  }
}

}  // namespace

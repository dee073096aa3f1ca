/*
 * Checks the ImageUtils helpers against device profiles that each test installs through
 * DeviceProfile::setCurrent, with the fixture putting the earlier profile back afterwards. The
 * cases cover the working image size and screen scale per device, pixel sizes under quarter-turn
 * orientations, the downscaled copy kept for sharing, upright redrawing on resize, refused resize
 * requests, and point mapping under aspect-fit scaling. Where the helpers log, a LogCapture made
 * for each case lets the test check the logged line.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "core/engine/ImageUtils.h"
#include "core/engine/ScreenUtils.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"

namespace {

// Only idiom, screen bounds and scale are set; every other profile field keeps its default.
DeviceProfile device(DeviceIdiom idiom, float w, float h, float scale) {
  DeviceProfile p;
  p.idiom = idiom;
  p.screenBounds = SizeF(w, h);
  p.scale = scale;
  return p;
}

// Fills the bitmap with grey and passes the orientation on to Image, so tests can check how
// orientation changes the reported size.
Image plainImage(int w, int h, ImageOrientation o = ImageOrientation::Up, QImage::Format f = QImage::Format_RGB32) {
  QImage bitmap(w, h, f);
  bitmap.fill(Qt::gray);
  return Image(bitmap, o);
}

// Every test sets the device it needs; the profile in force before is restored.
class ImageUtilsTest : public ::testing::Test {
 protected:
  void TearDown() override { DeviceProfile::setCurrent(saved_); }
  // Initialised when the fixture is built, before the test body changes the profile, so TearDown
  // can restore it and later tests do not inherit the last case's device.
  DeviceProfile saved_ = DeviceProfile::current();
};

}  // namespace

TEST_F(ImageUtilsTest, WorkingSizeAndScalePerDevice) {
  struct Case {
    const char* name;
    DeviceProfile profile;
    float scale;
    SizeF working;
    bool longScreen;
  };
  // Phones at scale 2 work at 640 x 960 and at scale 1 at 320 x 480, while tablets stay 768 x 1024
  // at either scale. A scale of 0 is reported as 1. Any screen taller than 480 points counts as
  // long, so 481 already does.
  const Case cases[] = {
      {"phone @2", device(DeviceIdiom::Phone, 320, 480, 2), 2, {640, 960}, false},
      {"tall phone @2", device(DeviceIdiom::Phone, 320, 568, 2), 2, {640, 960}, true},
      {"phone @1", device(DeviceIdiom::Phone, 320, 480, 1), 1, {320, 480}, false},
      {"tablet @2", device(DeviceIdiom::Tablet, 768, 1024, 2), 2, {768, 1024}, false},
      {"tablet @1", device(DeviceIdiom::Tablet, 768, 1024, 1), 1, {768, 1024}, false},
      {"no idiom, no scale, tall", device(DeviceIdiom::Unspecified, 320, 568, 0), 1, {320, 480}, true},
      {"phone 481 high", device(DeviceIdiom::Phone, 320, 481, 1), 1, {320, 480}, true},
  };
  for (const Case& c : cases) {
    DeviceProfile::setCurrent(c.profile);
    EXPECT_EQ(ImageUtils::getScreenScale(), c.scale) << c.name;
    EXPECT_EQ(ImageUtils::getImageSizeForThisScreen(), c.working) << c.name;
    EXPECT_EQ(haveLongScreen(), c.longScreen) << c.name;
  }
}

TEST_F(ImageUtilsTest, PixelSizeSwapsForQuarterTurns) {
  struct Case {
    ImageOrientation orientation;
    bool swapped;
  };
  const Case cases[] = {
      {ImageOrientation::Up, false},          {ImageOrientation::Down, false},
      {ImageOrientation::UpMirrored, false},  {ImageOrientation::DownMirrored, false},
      {ImageOrientation::Left, true},         {ImageOrientation::Right, true},
      {ImageOrientation::LeftMirrored, true}, {ImageOrientation::RightMirrored, true},
  };
  for (const Case& c : cases) {
    // Format_Mono stores one bit per pixel, which keeps this 3264 x 2448 bitmap small; only its
    // dimensions matter here.
    const Image photo = plainImage(3264, 2448, c.orientation, QImage::Format_Mono);
    EXPECT_EQ(ImageUtils::getImagePixelSize(photo), c.swapped ? SizeF(2448, 3264) : SizeF(3264, 2448))
        << static_cast<int>(c.orientation);
  }
  EXPECT_EQ(ImageUtils::getImagePixelSize(Image()), SizeF(0, 0));
}

TEST_F(ImageUtilsTest, SharableVersionKeepsWithinTheLimit) {
  struct Case {
    const char* name;
    DeviceIdiom idiom;
    SizeF image;
    SizeF shared;
    bool sameImage;
  };
  // The expected sizes keep the aspect ratio. The longer side is cut to 480 on a phone or with no
  // idiom (1200 x 900 times 0.4 is 480 x 360) and to 600 on a tablet (times 0.5 is 600 x 450).
  const Case cases[] = {
      {"phone, too large", DeviceIdiom::Phone, {1200, 900}, {480, 360}, false},
      {"phone, within", DeviceIdiom::Phone, {480, 300}, {480, 300}, true},
      {"no idiom, too high", DeviceIdiom::Unspecified, {300, 960}, {150, 480}, false},
      {"tablet, within", DeviceIdiom::Tablet, {500, 580}, {500, 580}, true},
      {"tablet, too large", DeviceIdiom::Tablet, {1200, 900}, {600, 450}, false},
  };
  for (const Case& c : cases) {
    DeviceProfile::setCurrent(device(c.idiom, 320, 480, 2));
    const Image source = plainImage(int(c.image.width), int(c.image.height));
    const Image shared = ImageUtils::getSharableVersionOfImage(source);
    EXPECT_EQ(ImageUtils::getImagePixelSize(shared), c.shared) << c.name;
    // Equal cache keys show that an image within the limit comes back as the very same bitmap
    // rather than a copy.
    EXPECT_EQ(shared.bitmap().cacheKey() == source.bitmap().cacheKey(), c.sameImage) << c.name;
    if (!c.sameImage) {
      // Only a redrawn copy is checked for scale 1 and premultiplied ARGB.
      EXPECT_EQ(shared.scale(), 1.0f) << c.name;
      EXPECT_EQ(shared.bitmap().format(), QImage::Format_ARGB32_Premultiplied) << c.name;
    }
  }
}

TEST_F(ImageUtilsTest, ResizeDrawsThePictureUpright) {
  // A 4 x 2 bitmap, red on its left half, shown turned a quarter clockwise: upright
  // it is 2 x 4 with the red half on top.
  QImage bitmap(4, 2, QImage::Format_RGB32);
  bitmap.fill(Qt::blue);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) bitmap.setPixel(x, y, qRgb(255, 0, 0));
  const Image photo(bitmap, ImageOrientation::Right, 2.0f);
  // The upright pixel size 2 x 4 times the ratio 5 gives 10 x 20, whatever the source's scale of
  // 2.
  const Image resized = ImageUtils::resizeImage(photo, 5.0f);
  ASSERT_FALSE(resized.isNull());
  EXPECT_EQ(resized.bitmap().size(), QSize(10, 20));
  EXPECT_EQ(resized.orientation(), ImageOrientation::Up);
  EXPECT_EQ(resized.scale(), 1.0f);
  // Pixel (5, 1) lies in the upper half, which should be red; (5, 18) lies in the lower half,
  // which should be blue.
  EXPECT_EQ(resized.bitmap().pixelColor(5, 1).red(), 255);
  EXPECT_EQ(resized.bitmap().pixelColor(5, 18).blue(), 255);
  EXPECT_EQ(resized.bitmap().format(), QImage::Format_ARGB32_Premultiplied);
}

TEST_F(ImageUtilsTest, ResizeRefusesUnusableRequests) {
  struct Case {
    const char* name;
    Image image;
    float ratio;
  };
  // Each request must give a null image and write a line naming resizeImage. The last case asks
  // for 10 x 10 times 1e6 pixels.
  const Case cases[] = {
      {"nil image", Image(), 1.0f},
      {"zero ratio", plainImage(10, 10), 0.0f},
      {"negative ratio", plainImage(10, 10), -2.0f},
      {"NaN ratio", plainImage(10, 10), NAN},
      {"infinite ratio", plainImage(10, 10), INFINITY},
      {"huge result", plainImage(10, 10), 1e6f},
  };
  for (const Case& c : cases) {
    // A fresh capture per case means the check sees only the lines logged by that call.
    LogCapture log;
    EXPECT_TRUE(ImageUtils::resizeImage(c.image, c.ratio).isNull()) << c.name;
    EXPECT_TRUE(log.contains(QStringLiteral("resizeImage"))) << c.name;
  }
}

TEST_F(ImageUtilsTest, ConvertPointUnderAspectFit) {
  struct Case {
    PointF point;
    SizeF from, to;
    PointF expected;
    const char* logged;
  };
  // The scale is the smaller of the two axis ratios and the fitted picture is centred. In the
  // first case the scale is min(2, 4) = 2, so y = 100 * 2 + (800 - 400) / 2 = 400. In the second,
  // 0.5 gives x = 50 and y = 50 + 50 = 100. In the third, 2 gives x = 20 + (400 - 200) / 2 = 120
  // and y = 40.
  const Case cases[] = {
      {{100, 100}, {200, 200}, {400, 800}, {200, 400}, "scale --> 2.000000"},  // bars above and below
      {{100, 100}, {400, 200}, {200, 200}, {50, 100}, "scale --> 0.500000"},   // wider source
      {{10, 20}, {100, 200}, {400, 400}, {120, 40}, "scale --> 2.000000"},     // bars left and right
  };
  for (const Case& c : cases) {
    LogCapture log;
    const PointF p = ImageUtils::convertPoint(c.point, c.from, c.to);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.logged;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.logged;
    // On failure, prints every captured line joined by "|".
    EXPECT_TRUE(log.lines().contains(QString::fromLatin1(c.logged))) << log.lines().join("|").toStdString();
  }
}

#include <gtest/gtest.h>

#include <functional>

#include "platform/Image.h"

namespace {

// A 3 x 2 bitmap whose six pixels all differ.
QImage asymmetric() {
  QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) img.setPixel(x, y, qRgba(40 * x + 10, 100 * y + 20, 7, 255));
  return img;
}

struct UprightCase {
  int exif;
  bool swapsSides;
  // Which stored pixel shows at upright (x, y), for a stored bitmap of w x h.
  std::function<QPoint(int x, int y, int w, int h)> source;
};

// EXIF semantics, written independently of the implementation: e.g. 6 means the
// stored bitmap is turned a quarter turn clockwise to look upright, so its
// bottom-left pixel ends at the top left.
TEST(ImageTest, UprightBitmapFollowsExifForAllEightOrientations) {
  const UprightCase cases[] = {
      {1, false, [](int x, int y, int, int) { return QPoint(x, y); }},
      {2, false, [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); }},
      {3, false, [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); }},
      {4, false, [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); }},
      {5, true, [](int x, int y, int, int) { return QPoint(y, x); }},
      {6, true, [](int x, int y, int, int h) { return QPoint(y, h - 1 - x); }},
      {7, true, [](int x, int y, int w, int h) { return QPoint(w - 1 - y, h - 1 - x); }},
      {8, true, [](int x, int y, int w, int) { return QPoint(w - 1 - y, x); }},
  };
  const QImage stored = asymmetric();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exif);
    bool valid = false;
    const Image image(stored, imageOrientationFromExif(c.exif, &valid));
    ASSERT_TRUE(valid);
    EXPECT_EQ(imageOrientationIsQuarterTurn(image.orientation()), c.swapsSides);
    const QImage up = image.uprightBitmap();
    EXPECT_EQ(up.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(up.size(), c.swapsSides ? QSize(2, 3) : QSize(3, 2));
    for (int y = 0; y < up.height(); ++y)
      for (int x = 0; x < up.width(); ++x) {
        const QPoint s = c.source(x, y, stored.width(), stored.height());
        EXPECT_EQ(up.pixel(x, y), stored.pixel(s)) << "upright (" << x << "," << y << ")";
      }
  }
}

TEST(ImageTest, ExifValuesRoundTripAndOutOfRangeIsUp) {
  for (int exif = 1; exif <= 8; ++exif) EXPECT_EQ(imageOrientationToExif(imageOrientationFromExif(exif)), exif);
  for (int bad : {0, 9, -1}) {
    bool valid = true;
    EXPECT_EQ(imageOrientationFromExif(bad, &valid), ImageOrientation::Up);
    EXPECT_FALSE(valid);
  }
}

TEST(ImageTest, SizeIsInPointsAsShown) {
  const Image retina(QImage(640, 960, QImage::Format_RGB32), ImageOrientation::Right, 2.0f);
  EXPECT_EQ(retina.size(), SizeF(480, 320));
  // A photo 3264 x 2448 turned a quarter turn is shown 2448 x 3264.
  const Image photo(QImage(3264, 2448, QImage::Format_RGB32), ImageOrientation::LeftMirrored);
  EXPECT_EQ(photo.size(), SizeF(2448, 3264));
  // A scale that is not positive would divide by zero; it falls back to 1.
  for (float bad : {0.0f, -2.0f, std::nanf("")}) EXPECT_EQ(Image(QImage(4, 2, QImage::Format_RGB32), ImageOrientation::Up, bad).scale(), 1.0f);
  EXPECT_TRUE(Image().isNull());
  EXPECT_TRUE(Image().uprightBitmap().isNull());
}

}  // namespace

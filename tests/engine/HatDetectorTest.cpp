#include "core/engine/HatDetector.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

#include "engine/DeviceScope.h"

namespace {

constexpr RGBColor kSkin{215, 170, 145};

// A 400 x 600 head: skin, eyes at y 300 (100 apart), brows at y 270, ears 210 apart;
// over the head from y 260 up, what `top` paints.
QImage head(const std::function<void(QPainter&)>& top) {
  QImage q(400, 600, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(kSkin.red, kSkin.green, kSkin.blue));
  QPainter p(&q);
  top(p);
  return q;
}

// Strands: stripes of two shades a few pixels wide, with some noise.
void strands(QPainter& p, QColor a, QColor b, int bottom) {
  std::mt19937 random(7);
  for (int x = 0; x < 400; x += 3) p.fillRect(QRect(x, 0, 3, bottom), (random() % 2) ? a : b);
}

// Black hair cut straight across the forehead: fine strands a pixel or two wide, only a
// few levels apart (black hair has little light to show them), running down to a
// straight edge above the brows.
void blackFringe(QPainter& p, int bottom) {
  std::mt19937 random(11);
  for (int x = 0; x < 400;) {
    const int width = 1 + static_cast<int>(random() % 2);
    const int level = 14 + static_cast<int>(random() % 9);
    p.fillRect(QRect(x, 0, width, bottom), QColor(level, level - 1, level));
    x += width;
  }
}

// Black cloth as a camera sees it: a flat colour with noise in every direction.
void blackCloth(QPainter& p, int bottom) {
  std::mt19937 random(13);
  for (int y = 0; y < bottom; ++y)
    for (int x = 0; x < 400; ++x) {
      const int level = 13 + static_cast<int>(random() % 7) - 3;
      p.fillRect(QRect(x, y, 1, 1), QColor(level, level - 1, level));
    }
}

// A beige woven cap down to `bottom`: the skin's own hue at about 0.6 of its lightness,
// grainy pixel by pixel.
std::function<void(QPainter&)> beigeWeave(int bottom) {
  return [bottom](QPainter& p) {
    std::mt19937 random(17);
    for (int y = 0; y < bottom; ++y)
      for (int x = 0; x < 400; ++x) {
        const int weave = static_cast<int>(random() % 15) - 7;
        p.fillRect(QRect(x, y, 1, 1), QColor(128 + weave, 113 + weave, 92 + weave));
      }
  };
}

bool hatOn(const QImage& picture) {
  return HatDetector::coversHead(Image(picture), {150, 300}, {250, 300}, {150, 270}, {250, 270}, 210.0f);
}

// Black hair and black cloth share their colour and both look smooth on a reduced
// copy: the strands running down the head tell the hair. A beige weave has the skin's
// hue and a bald head lit flat is as even as cloth: their lightness tells them.
TEST(HatDetectorTest, ABrimAcrossTheForeheadIsAHatAndHairOrSkinIsNot) {
  const DeviceScope device("phone-1x");
  struct Case {
    const char* what;
    std::function<void(QPainter&)> top;
    bool hat;
  } cases[] = {
      {"a bald head", [](QPainter&) {}, false},
      {"a black cap", [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 230), QColor(13, 11, 12)); }, true},
      {"a navy cap", [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 230), QColor(20, 24, 60)); }, true},
      {"a smooth white cap", [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 230), QColor(245, 245, 245)); }, true},
      {"brown hair", [](QPainter& p) { strands(p, QColor(90, 60, 40), QColor(60, 40, 28), 230); }, false},
      {"smooth dark brown hair", [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 230), QColor(60, 40, 30)); }, false},
      {"white hair", [](QPainter& p) { strands(p, QColor(235, 235, 235), QColor(180, 180, 180), 230); }, false},
      {"a cap high above the forehead", [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 120), QColor(13, 11, 12)); },
       false},
      {"a black fringe down to the brows", [](QPainter& p) { blackFringe(p, 262); }, false},
      {"a beige cap of a grainy weave", beigeWeave(230), true},
      {"a bald head lit flat, redder than the cheeks",
       [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 262), QColor(230, 170, 115)); }, false},
      {"a bald head lit flat in a light shade",
       [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 262), QColor(180, 142, 121)); }, false},
      {"black cloth with a camera's noise", [](QPainter& p) { blackCloth(p, 230); }, true},
      // Fine lines too, but running across the head: the stitching of a band.
      {"a black cap stitched across",
       [](QPainter& p) {
         blackCloth(p, 230);
         for (int y = 0; y < 230; y += 4) p.fillRect(QRect(0, y, 400, 1), QColor(24, 23, 24));
       },
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(hatOn(head(c.top)), c.hat) << c.what;
}

// A light cloth of one even colour over the head, of any hue, grainy or not, covers
// it; hair of a mid or light shade, a flat-lit forehead and a dark cap (which
// coversHead judges) do not.
TEST(HatDetectorTest, ALightEvenClothAcrossTheHeadCoversIt) {
  const DeviceScope device("phone-1x");
  struct Case {
    const char* what;
    std::function<void(QPainter&)> top;
    bool covered;
  } cases[] = {
      {"a beige cap of a grainy weave", beigeWeave(230), true},
      {"a smooth grey cap", [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 230), QColor(150, 150, 152)); }, true},
      {"a beige cap high above the forehead", beigeWeave(120), false},
      {"a bald head", [](QPainter&) {}, false},
      {"brown hair", [](QPainter& p) { strands(p, QColor(120, 90, 60), QColor(100, 72, 50), 230); }, false},
      {"blond hair", [](QPainter& p) { strands(p, QColor(210, 180, 120), QColor(180, 150, 100), 230); }, false},
      {"a black cap", [](QPainter& p) { p.fillRect(QRect(0, 0, 400, 230), QColor(13, 11, 12)); }, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HatDetector::evenClothCovers(Image(head(c.top)), {150, 300}, {250, 300}, {150, 270}, {250, 270}, 210.0f),
              c.covered)
        << c.what;
  EXPECT_FALSE(HatDetector::evenClothCovers(Image(), {150, 300}, {250, 300}, {150, 270}, {250, 270}, 210.0f));
}

TEST(HatDetectorTest, NothingToSampleIsNoHat) {
  EXPECT_FALSE(HatDetector::coversHead(Image(), {150, 300}, {250, 300}, {150, 270}, {250, 270}, 210.0f));
  const QImage bare = head([](QPainter&) {});
  EXPECT_FALSE(HatDetector::coversHead(Image(bare), {150, 300}, {150, 300}, {150, 270}, {250, 270}, 210.0f));
  EXPECT_EQ(HatDetector::fabricShare(Image(bare), {5000, 300}, {5100, 300}, {5000, 270}, {5100, 270}, 210.0f),
            -1.0f);
}

}  // namespace

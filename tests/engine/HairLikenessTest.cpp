// HairLikeness: what counts as textured (strands, not edges, gradients or grain), when
// the found hair is no hair at all (smooth), and which neighbours of found hair look
// like it (its region and colours) or not (a dark backdrop, a light wall, a blue cloth,
// leaves).
#include "core/engine/HairLikeness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "engine/SyntheticHead.h"

namespace {

// A 60 x 60 picture at the masks' size, each pixel from `at`.
RawImage drawn(const std::function<QRgb(int, int)>& at) {
  QImage q(60, 60, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) q.setPixel(x, y, at(x, y));
  return RawImage(Image(q));
}

QRgb grey(int v) { return qRgb(v, v, v); }

// Strands two pixels wide, light and dark, running down.
QRgb strand(int x, int, QRgb dark, QRgb light) { return (x / 2) % 2 ? light : dark; }

TEST(HairLikenessTest, StrandsAreTexturedAndEdgesGradientsAndGrainAreNot) {
  // Each picture's left half is smooth grey (the picture's grain is measured on it);
  // its right half holds the case.
  struct Case {
    const char* what;
    std::function<QRgb(int, int)> right;
    bool textured;
  };
  const Case cases[] = {
      {"brown strands", [](int x, int y) { return strand(x, y, qRgb(60, 42, 30), qRgb(130, 92, 66)); }, true},
      {"dark strands", [](int x, int y) { return strand(x, y, qRgb(24, 17, 12), qRgb(44, 31, 22)); }, true},
      {"a sharp edge", [](int x, int) { return grey(x < 45 ? 20 : 220); }, false},
      {"a gradient", [](int x, int) { return grey(40 + 6 * (x - 30)); }, false},
      {"a camera's grain", [](int x, int y) { return grey(100 + static_cast<int>(2.0 * SyntheticHead::noise(x, y))); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RawImage picture = drawn([&](int x, int y) { return x < 30 ? grey(120) : c.right(x, y); });
    const std::vector<double> t = HairLikeness::texture(picture);
    for (const int x : {40, 45, 50}) EXPECT_EQ(t[30 * 60 + x] > 0.5, c.textured) << x;
  }
}

// The mask of the found hair: white where `inside` holds.
Image foundMask(const std::function<bool(int, int)>& inside) {
  QImage q(60, 60, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) q.setPixel(x, y, inside(x, y) ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
  return Image(q);
}

TEST(HairLikenessTest, SmoothFoundHairIsNoHair) {
  // A dark warm backdrop with grain where the rays found "hair": nothing is hair.
  const RawImage backdrop = drawn([](int x, int y) {
    const int g = static_cast<int>(3.0 * SyntheticHead::noise(x, y));
    return qRgb(64 + g, 44 + g, 32 + g);
  });
  EXPECT_TRUE(HairLikeness(backdrop, foundMask([](int, int y) { return y < 30; })).empty());
  // The same with strands where the hair was found is hair.
  const RawImage hair = drawn([](int x, int y) { return y < 30 ? strand(x, y, qRgb(60, 42, 30), qRgb(130, 92, 66)) : qRgb(64, 44, 32); });
  EXPECT_FALSE(HairLikeness(hair, foundMask([](int, int y) { return y < 30; })).empty());
}

TEST(HairLikenessTest, TheFoundHairsRegionIsHairAndItsNeighboursAreNot) {
  // Brown strands over the top half, found in its top rows only; below them, side by
  // side, a near-black backdrop with grain, a light textured wall and a blue cloth with
  // a weave as strong as the strands.
  const RawImage picture = drawn([](int x, int y) {
    if (y < 30) return strand(x, y, qRgb(60, 42, 30), qRgb(130, 92, 66));
    const int g = static_cast<int>(3.0 * SyntheticHead::noise(x, y));
    if (x < 20) return qRgb(18 + g, 18 + g, 20 + g);
    if (x < 40) return qRgb(236 + g, 232 + g, 224 + g);
    return (x + y) % 2 ? qRgb(40, 60, 140) : qRgb(90, 120, 210);
  });
  const HairLikeness likeness(picture, foundMask([](int, int y) { return y < 8; }));
  ASSERT_FALSE(likeness.empty());
  for (const int x : {10, 30, 50}) EXPECT_GT(likeness.at(x, 18), 0.9) << "hair at " << x;
  EXPECT_LT(likeness.at(10, 50), 0.05) << "dark backdrop";
  EXPECT_LT(likeness.at(30, 50), 0.05) << "light wall";
  EXPECT_LT(likeness.at(50, 50), 0.05) << "blue cloth";
}

TEST(HairLikenessTest, ASmoothLockInTheHairIsHairAndLeavesBesideItAreNot) {
  // Dark brown strands over the top half with a smooth lock of their own mean colour
  // in them, found in their top rows only; below, a smooth dark backdrop and, on the
  // right, leaves as dark and as textured as the strands, of nearly their colour but
  // as green as red.
  const auto lock = [](int x, int y) { return x >= 22 && x < 34 && y >= 10 && y < 22; };
  const RawImage picture = drawn([&](int x, int y) {
    if (y < 30) return lock(x, y) ? qRgb(51, 41, 36) : strand(x, y, qRgb(36, 28, 24), qRgb(66, 54, 48));
    return x < 36 ? qRgb(18, 18, 20) : strand(x, y, qRgb(50, 52, 40), qRgb(70, 72, 58));
  });
  const HairLikeness likeness(picture, foundMask([](int, int y) { return y < 8; }));
  ASSERT_FALSE(likeness.empty());
  for (const int y : {12, 16, 20}) EXPECT_GT(likeness.at(28, y), 0.9) << "lock at " << y;
  for (const int x : {44, 48, 52}) EXPECT_LT(likeness.at(x, 48), 0.05) << "leaves at " << x;
}

}  // namespace

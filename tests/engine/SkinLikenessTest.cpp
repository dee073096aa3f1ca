#include "core/engine/SkinLikeness.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

constexpr RGBColor kSkin{205, 168, 140};

TEST(SkinLikenessTest, SkinInLightAndShadowIsSkinAndTheRestIsNot) {
  struct Case {
    const char* name;
    RGBColor colour;
    double atLeast, atMost;
  } cases[] = {
      {"the skin itself", kSkin, 1.0, 1.0},
      {"the skin in shadow", {154, 126, 105}, 0.95, 1.0},
      {"the skin in light", {240, 197, 164}, 0.95, 1.0},
      {"grey hair", {150, 150, 150}, 0.0, 0.05},
      {"dark brown hair", {60, 40, 30}, 0.0, 0.05},
      {"a blue backdrop", {90, 120, 190}, 0.0, 0.0},
      {"black", {0, 0, 0}, 0.0, 0.0},
      {"white", {255, 255, 255}, 0.0, 0.05},
  };
  for (const Case& c : cases) {
    const double l = SkinLikeness::likeness(c.colour, kSkin);
    EXPECT_GE(l, c.atLeast) << c.name;
    EXPECT_LE(l, c.atMost) << c.name;
  }
  // Nothing sampled: everything counts.
  EXPECT_EQ(SkinLikeness::likeness({10, 200, 30}, RGBColor{}), 1.0);
}

TEST(SkinLikenessTest, TheMaskIsWhiteOnSkinAndBlackOnAFringeAtTheCopysSize) {
  QImage face(80, 120, QImage::Format_ARGB32_Premultiplied);
  face.fill(QColor(kSkin.red, kSkin.green, kSkin.blue));
  QPainter(&face).fillRect(QRect(0, 0, 80, 40), QColor(70, 50, 35));  // a dark fringe over the top third
  const QImage mask = SkinLikeness::mask(Image(face), kSkin, RGBColor{200, 160, 135}, 0.5f);
  ASSERT_EQ(mask.size(), QSize(40, 60));
  EXPECT_EQ(qGray(mask.pixel(20, 5)), 0);
  EXPECT_EQ(qGray(mask.pixel(20, 50)), 255);
  EXPECT_TRUE(SkinLikeness::mask(Image(), kSkin, kSkin, 0.5f).isNull());
}

}  // namespace

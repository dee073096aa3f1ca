// An open mouth's opening: found around the mouth marker on a photo, seams between the
// teeth and all, nothing found on closed lips, and the lips' make-up picture parted by
// it column by column.
#include "core/engine/MouthOpening.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <algorithm>

#include "OpenSmile.h"

namespace {

MouthOpening measured(const QImage& photo) {
  const ChoicesSnapshot f = openSmile::face();
  return MouthOpening::measure(Image(photo), 0.5f, f.eyeLPos, f.eyeRPos, f.mouthPos, RGBColor{226, 221, 210},
                               RGBColor{185, 85, 90});
}

// The opening as drawn, at a column: its top and bottom below the marker.
MouthOpening::Extent drawn(float across) {
  const QPainterPath opening = openSmile::lens(252, 388, openSmile::kTop, openSmile::kBottom);
  MouthOpening::Extent e{1000, -1000};
  for (float y = 530; y <= 600; y += 0.25f)
    if (opening.contains(QPointF(320 + across, y))) e = {std::min(e.top, y - 560), std::max(e.bottom, y - 560)};
  return e;
}

TEST(MouthOpeningTest, TheOpeningIsFoundBetweenTheLipsAndNowhereElse) {
  const MouthOpening opening = measured(openSmile::photo());
  ASSERT_TRUE(opening.isOpen());
  // On a seam between two teeth, beside it, and where the lens narrows to the corners.
  for (float across : {0.0f, -8.0f, 40.0f, -50.0f}) {
    SCOPED_TRACE(across);
    const MouthOpening::Extent e = opening.at(across), truth = drawn(across);
    EXPECT_NEAR(e.top, truth.top, 3.0f);
    EXPECT_NEAR(e.bottom, truth.bottom, 3.0f);
  }
  // Past the corners the opening has closed: the skin and the lips there are not in it.
  EXPECT_FALSE(opening.at(-95).open());
  EXPECT_FALSE(opening.at(95).open());
  // Closed lips, or markers that make no face, have no opening at all.
  EXPECT_FALSE(measured(openSmile::photo(false)).isOpen());
  EXPECT_FALSE(MouthOpening::measure(Image(openSmile::photo()), 0.5f, {320, 380}, {320, 380}, {320, 560}, {}, {})
                   .isOpen());
}

TEST(MouthOpeningTest, TheLipsPictureIsPartedColumnByColumn) {
  // Three columns 10 photo pixels apart: open by 4 up and 6 down in the middle, closed
  // on the left, 2 up and nothing down on the right; two photo pixels per picture pixel.
  const MouthOpening opening({{0, 0}, {-4, 6}, {-2, 0.5f}}, 10);
  // A 31 x 10 picture whose rows are numbered in their red, its lips meeting at row 5.
  QImage lips(31, 10, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 31; ++x) lips.setPixel(x, y, qRgb(20 * y, 0, 0));
  const QImage parted = opening.partedPicture(lips, 5, 2);
  // The largest move is 3 picture pixels: the picture grows by 4 above and below.
  ASSERT_EQ(parted.size(), QSize(31, 18));
  const auto row = [&](int x, int y) { return qAlpha(parted.pixel(x, y)) == 0 ? -1 : qRed(parted.pixel(x, y)) / 20; };
  // The middle column (across 0): the upper rows up by 2, the lower ones down by 3,
  // the opening between them clear.
  EXPECT_EQ(row(15, 4 + 2), 4);
  EXPECT_EQ(row(15, 4 + 3), -1);
  EXPECT_EQ(row(15, 4 + 7), -1);
  EXPECT_EQ(row(15, 4 + 8), 5);
  // The left corner's column (across -31): closed, as drawn.
  EXPECT_EQ(row(0, 4 + 4), 4);
  EXPECT_EQ(row(0, 4 + 5), 5);
}

}  // namespace

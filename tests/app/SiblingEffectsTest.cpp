// The sibling effects as the fattening host runs them for filters 9, 6 and 5: each
// changes the picture where its effect lies and leaves the main effect elsewhere.
#include <gtest/gtest.h>

#include <QImage>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"

namespace {

// A warm skin colour over the whole photo, with darker brows: what the effects sample.
Image skinPhoto() {
  QImage q(256, 256, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(214, 170, 140));
  for (int y = 80; y < 90; ++y)
    for (int x = 80; x < 176; ++x) q.setPixel(x, y, qRgb(80, 60, 45));
  return Image(q);
}

// Level eyes 64 apart, the mouth 60 below them.
FaceMarkers face() {
  FaceMarkers m;
  m.eyeL = {96, 100};
  m.eyeR = {160, 100};
  m.mouth = {128, 160};
  m.chin = {128, 196};
  return m;
}

TEST(MoustacheFilterTest, ChangesOnlyItsRectangleOfTheMainEffect) {
  const EffectRunner::Result main = EffectRunner::run(skinPhoto(), face(), 0);
  const EffectRunner::Result moustache = EffectRunner::run(skinPhoto(), face(), 9);
  ASSERT_TRUE(main.ok() && moustache.ok()) << moustache.error.toStdString();
  // 1.75 x 64 = 112 wide, 64 high, hanging from 24 above the mouth: x 72 ... 184,
  // rows 136 ... 200 from the top.
  int changed = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool inside = x >= 72 && x < 184 && y >= 136 && y < 200;
      const QRgb a = main.image.bitmap().pixel(x, y), b = moustache.image.bitmap().pixel(x, y);
      if (!inside) {
        ASSERT_EQ(a, b) << x << "," << y;
      } else if (qGray(b) + 40 < qGray(a)) {
        ++changed;
      }
    }
  EXPECT_GT(changed, 112 * 64 / 5);
}

}  // namespace

// The sibling effects as the fattening host runs them for filters 9, 6 and 5: each
// changes the picture where its effect lies and leaves the main effect elsewhere.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "app/TestFace.h"
#include "core/engine/ZorvanTransformation.h"
#include "platform/UserDefaults.h"

namespace {

// A warm skin colour over the whole photo, with darker brows: what the effects sample.
Image skinPhoto() {
  QImage q(256, 256, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(214, 170, 140));
  for (int y = 80; y < 90; ++y)
    for (int x = 80; x < 176; ++x) q.setPixel(x, y, qRgb(80, 60, 45));
  return Image(q);
}

FaceMarkers face() { return levelTestFace(); }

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


// The ugliness warps and marks the face; the far corners stay as the main effect gives
// them, and the filter never touches the primary's variant default.
TEST(UglinessFilterTest, ReworksTheFaceAndLeavesTheRestAndTheVariantAlone) {
  UserDefaults::standardUserDefaults().removeObjectForKey(ZorvanTransformation::kVersionKey);
  const EffectRunner::Result main = EffectRunner::run(skinPhoto(), face(), 0);
  const EffectRunner::Result ugly = EffectRunner::run(skinPhoto(), face(), 6);
  ASSERT_TRUE(main.ok() && ugly.ok()) << ugly.error.toStdString();
  for (QPoint p : {QPoint(2, 2), QPoint(253, 2), QPoint(2, 253), QPoint(253, 253)})
    EXPECT_EQ(main.image.bitmap().pixel(p), ugly.image.bitmap().pixel(p));
  int changed = 0;
  for (int y = 60; y < 200; ++y)
    for (int x = 70; x < 190; ++x)
      if (std::abs(qGray(main.image.bitmap().pixel(x, y)) - qGray(ugly.image.bitmap().pixel(x, y))) > 6) ++changed;
  EXPECT_GT(changed, 120 * 140 / 10);
  EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(ZorvanTransformation::kVersionKey).isValid());
}

}  // namespace

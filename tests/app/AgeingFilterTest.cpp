// The ageing effect as filter 2 of the fattening host and on its own: where the warp
// leaves the eyes and the mouth corners, and what the picture pass does to a portrait.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "core/engine/KelvoScene.h"
#include "platform/GLES1Context.h"

namespace {

constexpr int kWidth = 640, kHeight = 960;

// The markers of a face in the working photo (top-left frame).
FaceMarkers face() {
  FaceMarkers m;
  m.eyeL = {260, 350};
  m.eyeR = {385, 356};
  m.mouth = {322, 500};
  m.chin = {324, 610};
  return m;
}

// Where the grid shows the picture's content from `point` (y-up pixels) after the
// mesh pass of the host made for `option`.
struct Warped {
  PointF eyeL, eyeR, mouthCornerL, mouthCornerR;
};

PointF shownAt(const KelvoGrid& grid, PointF point) {
  const PointF ij(std::round(point.x / 8.0f), std::round(point.y / 8.0f));
  return grid.getGrid2DPointPosition(grid.getGrid2DPoint(ij));
}

Warped warp(int option) {
  KelvoScene scene;
  scene.setViewportRect(RectF(0, 0, kWidth, kHeight));
  scene.setGridSize(SizeF(8, 8));
  TarvekTransformation host;
  host.setFramebufferWidth(kWidth);
  host.setFramebufferHeight(kHeight);
  host.setUseOption(true);
  host.setOption(option);
  host.setChoices(EffectRunner::sessionFor(face()));
  host.doOpenGLTransformOnScene(scene);
  const auto up = [](PointF p) { return PointF(p.x, kHeight - p.y); };
  const FaceMarkers m = face();
  const KelvoGrid& grid = *scene.grid();
  return {shownAt(grid, up(m.eyeL)), shownAt(grid, up(m.eyeR)), shownAt(grid, up(m.mouth - PointF(45, 0))),
          shownAt(grid, up(m.mouth + PointF(45, 0)))};
}

TEST(AgeingFilterWarpTest, EyesStayWhereTheMainEffectPutsThemAndTheMouthCornersDrop) {
  const auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid());
  const Warped main = warp(0), aged = warp(2);
  for (auto [a, b] : {std::pair{main.eyeL, aged.eyeL}, std::pair{main.eyeR, aged.eyeR}}) {
    EXPECT_NEAR(a.x, b.x, 3.0f);
    EXPECT_NEAR(a.y, b.y, 3.0f);
  }
  // y grows upwards: lower corners have a smaller y.
  EXPECT_LT(aged.mouthCornerL.y, main.mouthCornerL.y - 1.0f);
  EXPECT_LT(aged.mouthCornerR.y, main.mouthCornerR.y - 1.0f);
}

// A portrait: warm skin, brown hair over the top of the head and down its sides, a
// pale background. The hair has strands (4 pixels wide, of three shades): smooth brown
// would be a backdrop, not hair.
Image portrait() {
  QImage q(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(225, 225, 220));
  QImage strands(12, 1, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < 12; ++x) strands.setPixel(x, 0, x < 4 ? qRgb(80, 54, 32) : x < 8 ? qRgb(110, 75, 45) : qRgb(140, 98, 62));
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QBrush(strands));
  p.drawEllipse(QRectF(110, 40, 420, 560));
  p.setBrush(QColor(222, 178, 150));
  p.drawEllipse(QRectF(175, 200, 290, 470));
  return Image(q);
}

int saturation(QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}); }

struct Looks {
  int hairLightness, hairSaturation, skinSaturation;
};

Looks look(const Image& result) {
  const QImage& b = result.bitmap();
  const QRgb hair = b.pixel(320, 120), skin = b.pixel(320, 420);
  return {qGray(hair), saturation(hair), saturation(skin)};
}

TEST(AgeingFilterPictureTest, FilterTwoAndTheEffectAloneWhitenTheHairAndTakeOutColour) {
  const Image photo = portrait();
  const EffectRunner::Result main = EffectRunner::run(photo, face(), 0);
  const EffectRunner::Result filter = EffectRunner::run(photo, face(), 2);
  ChoicesSnapshot session = EffectRunner::sessionFor(face());
  const EffectRunner::Result alone = EffectRunner::runEffect("SelvikTransformation", photo, session);
  ASSERT_TRUE(main.ok() && filter.ok() && alone.ok()) << filter.error.toStdString() << alone.error.toStdString();
  const Looks before = look(main.image);
  for (const EffectRunner::Result* aged : {&filter, &alone}) {
    EXPECT_EQ(aged->image.bitmap().size(), QSize(kWidth, kHeight));
    const Looks after = look(aged->image);
    EXPECT_GT(after.hairLightness, before.hairLightness + 40);
    EXPECT_LT(after.hairSaturation, before.hairSaturation / 2);
    EXPECT_LT(after.skinSaturation, before.skinSaturation / 2 + 2);
  }
}

// Eyes placed at one point give no eye distance: no hair is found, the pictures have
// no size and the warps no direction, yet the run gives its picture.
TEST(AgeingFilterPictureTest, EyesAtOnePlaceStillGiveAPicture) {
  FaceMarkers m = face();
  m.eyeR = m.eyeL;
  const Image photo = portrait();
  for (const EffectRunner::Result& r :
       {EffectRunner::run(photo, m, 2), EffectRunner::runEffect("SelvikTransformation", photo, EffectRunner::sessionFor(m))}) {
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.bitmap().size(), QSize(kWidth, kHeight));
  }
}

}  // namespace

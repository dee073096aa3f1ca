// The face blend's skin colours: the skin of the whole face on each side, whatever
// covers part of it, and the two sides told apart.
#include "core/engine/FaceSkinSampler.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "DeviceScope.h"

namespace {

// A face on a 400 x 600 picture: eyes at (150, 200) and (250, 200), mouth at
// (200, 300); skin everywhere but what `paint` lays on it.
constexpr PointF kEyeL{150, 200}, kEyeR{250, 200}, kMouth{200, 300};
const QColor kSkin(196, 142, 118);

Image face(const std::function<void(QPainter&)>& paint) {
  QImage q(400, 600, QImage::Format_ARGB32_Premultiplied);
  q.fill(kSkin);
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  paint(p);
  return Image(q);
}

void expectSkin(RGBColor c, QColor skin) {
  EXPECT_NEAR(c.red, skin.red(), 3);
  EXPECT_NEAR(c.green, skin.green(), 3);
  EXPECT_NEAR(c.blue, skin.blue(), 3);
}

TEST(FaceSkinSamplerTest, TheSkinIsFoundUnderWhatCoversPartOfTheFace) {
  DeviceScope device("phone");
  struct Case {
    const char* what;
    std::function<void(QPainter&)> paint;
  } cases[] = {
      {"bare skin", [](QPainter&) {}},
      {"a black fringe down to the brows",
       [](QPainter& p) { p.fillRect(0, 0, 400, 172, QColor(24, 20, 18)); }},
      {"thick brows and dark glasses frames with a glare on the lenses",
       [](QPainter& p) {
         p.setBrush(QColor(60, 40, 30));
         p.drawRect(110, 160, 80, 14);
         p.drawRect(210, 160, 80, 14);
         p.setPen(QPen(QColor(40, 28, 22), 9));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(150, 205), 46, 36);
         p.drawEllipse(QPointF(250, 205), 46, 36);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(245, 245, 245));
         p.drawEllipse(QPointF(135, 222), 16, 9);
         p.drawEllipse(QPointF(235, 222), 16, 9);
       }},
      {"cheeks lit brighter and yellower",
       [](QPainter& p) {
         p.setBrush(QColor(236, 206, 184));
         p.drawEllipse(QPointF(145, 245), 32, 16);
         p.drawEllipse(QPointF(255, 245), 32, 16);
       }},
      {"an open smile and a beard",
       [](QPainter& p) {
         p.setBrush(QColor(70, 52, 40));
         p.drawRect(130, 284, 140, 120);
         p.setBrush(QColor(238, 236, 228));
         p.drawEllipse(QPointF(200, 300), 40, 10);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FaceSkinSampler::Colors s = FaceSkinSampler::sample(face(c.paint), kEyeL, kEyeR, kMouth);
    expectSkin(s.left, kSkin);
    expectSkin(s.right, kSkin);
  }
}

TEST(FaceSkinSamplerTest, EachSideIsSampledOnItsOwnEvenOnATiltedFace) {
  DeviceScope device("phone");
  // The picture's left half in shadow; the face tilted by the eyes' line.
  const QColor shade(150, 100, 82);
  const Image picture = face([&](QPainter& p) { p.fillRect(0, 0, 200, 600, shade); });
  const FaceSkinSampler::Colors s = FaceSkinSampler::sample(picture, {150, 190}, {250, 210}, {196, 300});
  expectSkin(s.left, shade);
  expectSkin(s.right, kSkin);
}

TEST(FaceSkinSamplerTest, MarkersThatMakeNoFaceGiveBlack) {
  DeviceScope device("phone");
  const Image picture = face([](QPainter&) {});
  for (const auto& [eyeL, eyeR, mouth] : {std::tuple{kEyeL, kEyeL, kMouth}, std::tuple{kEyeL, kEyeR, (kEyeL + kEyeR) * 0.5f},
                                          std::tuple{PointF(3000, 3000), PointF(3100, 3000), PointF(3050, 3100)}}) {
    const FaceSkinSampler::Colors s = FaceSkinSampler::sample(picture, eyeL, eyeR, mouth);
    EXPECT_EQ(s.left, RGBColor{});
    EXPECT_EQ(s.right, RGBColor{});
  }
  EXPECT_EQ(FaceSkinSampler::sample(Image(), kEyeL, kEyeR, kMouth).left, RGBColor{});
}

}  // namespace

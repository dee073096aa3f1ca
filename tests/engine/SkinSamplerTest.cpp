// The skin sampler shared by the recolouring effects: where it samples, and which
// samples count when hair hides the forehead.
#include "core/engine/SkinSampler.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/DeviceProfile.h"
#include "platform/Log.h"

namespace {

void expectColour(RGBColor c, int r, int g, int b) {
  EXPECT_EQ(c.red, r);
  EXPECT_EQ(c.green, g);
  EXPECT_EQ(c.blue, b);
}

void expectRect(RectF r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x(), x, 1e-3);
  EXPECT_NEAR(r.y(), y, 1e-3);
  EXPECT_NEAR(r.width(), w, 1e-3);
  EXPECT_NEAR(r.height(), h, 1e-3);
}

// A face 100 pixels between the eyes at (50, 100) and (150, 100): one colour above
// the eyes, another below them.
Image twoToned(QColor forehead, QColor cheeks) {
  QImage q(200, 200, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&q);
  p.fillRect(0, 0, 200, 100, forehead);
  p.fillRect(0, 100, 200, 100, cheeks);
  return Image(q);
}

class SkinSamplerTest : public ::testing::Test {
 protected:
  void SetUp() override { DeviceProfile::setCurrent(*DeviceProfile::named("phone")); }
  void TearDown() override { DeviceProfile::setCurrent(saved_); }
  DeviceProfile saved_ = DeviceProfile::current();
};

TEST_F(SkinSamplerTest, PatchesSitAboveAndBelowEachEye) {
  const SkinSampler::Patches p = SkinSampler::patches({50, 100}, {150, 100});
  expectRect(p.foreheadLeft, 20, 38, 60, 24);
  expectRect(p.foreheadRight, 120, 38, 60, 24);
  expectRect(p.cheekLeft, 15, 128, 60, 24);  // 0.05 eye distances towards the outside
  expectRect(p.cheekRight, 125, 128, 60, 24);
}

TEST_F(SkinSamplerTest, ForeheadAndCheekAreAveragedUnlessHairHidesTheForehead) {
  struct Case {
    const char* what;
    QColor forehead, cheeks;
    int r, g, b;
    bool hidden;
  } cases[] = {
      {"even skin", QColor(200, 160, 141), QColor(210, 170, 150), 205, 165, 145, false},
      // Cheeks 27 brighter still count the forehead; 28 do not.
      {"27 brighter", QColor(180, 140, 120), QColor(207, 167, 147), 193, 153, 133, false},
      {"28 brighter", QColor(180, 140, 120), QColor(208, 168, 148), 208, 168, 148, true},
      {"dark fringe", QColor(90, 70, 50), QColor(210, 170, 150), 210, 170, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    const SkinSampler::Colors colours = SkinSampler::sample(twoToned(c.forehead, c.cheeks), {50, 100}, {150, 100});
    expectColour(colours.left, c.r, c.g, c.b);
    expectColour(colours.right, c.r, c.g, c.b);
    EXPECT_EQ(colours.foreheadHidden, c.hidden);
    EXPECT_EQ(log.lines().contains("FOREHEAD HAIR DETECTED !"), c.hidden);
  }
}

TEST_F(SkinSamplerTest, DictionaryHoldsTheSixChannels) {
  const QVariantMap d = SkinSampler::dictionary({RGBColor{1, 2, 3}, RGBColor{4, 5, 6}, false});
  EXPECT_EQ(d.value("rgbLeft.red").toInt(), 1);
  EXPECT_EQ(d.value("rgbLeft.blue").toInt(), 3);
  EXPECT_EQ(d.value("rgbRight.green").toInt(), 5);
  EXPECT_EQ(d.size(), 6);
}

}  // namespace

// A side lit to white has no colour left to recolour by: it takes the other side's,
// as light as that colour allows; otherwise the samples stay as they were.
TEST(SkinSamplerBlownSideTest, ABlownSideTakesTheOtherSidesColour) {
  struct Case {
    const char* name;
    RGBColor left, right, wantLeft, wantRight;
  } cases[] = {
      {"left blown, right in shade", {255, 255, 238}, {83, 71, 63}, {255, 218, 194}, {83, 71, 63}},
      {"right blown, left lit", {200, 150, 120}, {250, 252, 240}, {200, 150, 120}, {255, 191, 153}},
      {"pale skin, one channel high", {250, 222, 210}, {200, 160, 140}, {250, 222, 210}, {200, 160, 140}},
      {"both blown", {255, 255, 250}, {252, 251, 240}, {255, 255, 250}, {252, 251, 240}},
      {"neither", {200, 150, 120}, {90, 60, 50}, {200, 150, 120}, {90, 60, 50}},
      {"the other side black", {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RGBColor left = c.left, right = c.right;
    SkinSampler::recolourBlownSide(left, right);
    expectColour(left, c.wantLeft.red, c.wantLeft.green, c.wantLeft.blue);
    expectColour(right, c.wantRight.red, c.wantRight.green, c.wantRight.blue);
  }
}

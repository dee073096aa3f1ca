// The ugliness: its warps and overlays for a level face, the variant kept in the user
// defaults, the overlay alpha and picture choice, and its picture pass.
#include "core/engine/ZorvanTransformation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "core/engine/KelvoScene.h"
#include "core/engine/RawImage.h"
#include "engine/LevelFace.h"
#include "engine/SequenceRandomSource.h"
#include "platform/UserDefaults.h"

namespace {

using Kind = WarpPlan::Op::Kind;

std::unique_ptr<ZorvanTransformation> levelFace(int option = -1) {
  auto t = effectOnLevelFace<ZorvanTransformation>(option);
  t->analyzeFace();
  return t;
}

struct Warp {
  Kind kind;
  PointF point, toPoint;
  float radius, value;
};

void expectOps(const std::vector<WarpPlan::Op>& got, const std::vector<Warp>& expected, const char* what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << what << ", call " << i);
    EXPECT_EQ(got[i].kind, expected[i].kind);
    EXPECT_NEAR(got[i].point.x, expected[i].point.x, 1e-3f);
    EXPECT_NEAR(got[i].point.y, expected[i].point.y, 1e-3f);
    EXPECT_NEAR(got[i].toPoint.x, expected[i].toPoint.x, 1e-3f);
    EXPECT_NEAR(got[i].toPoint.y, expected[i].toPoint.y, 1e-3f);
    EXPECT_NEAR(got[i].radius, expected[i].radius, 1e-3f);
    EXPECT_NEAR(got[i].value, expected[i].value, 1e-5f);
  }
}

Warp set(Kind k, float v) { return {k, {}, {}, 0, v}; }
Warp stretch(PointF a, PointF b, float r) { return {Kind::Stretch, a, b, r, 0}; }
Warp dilate(PointF a, float r, float s) { return {Kind::Dilate, a, {}, r, s}; }

const std::vector<Warp> kEyesAndNose = {
    set(Kind::CurvePower, 0.7f),
    stretch({92, 200}, {106, 200}, 35), stretch({75, 200}, {85, 200}, 40),
    stretch({208, 200}, {194, 200}, 35), stretch({225, 200}, {215, 200}, 40),
    set(Kind::CurvePower, 1.0f),
    dilate({137, 147}, 65, 0.4f), dilate({163, 147}, 65, 0.4f), dilate({150, 147}, 50, 0.55f),
    set(Kind::NumSteps, 3), set(Kind::StepLenght, 0.8f),
};
const std::vector<Warp> kCornersOfVariant0 = {
    stretch({190, 100}, {200, 115}, 30), stretch({110, 100}, {100, 115}, 30),
    set(Kind::NumSteps, 1), set(Kind::StepLenght, 1.0f),
};
const std::vector<Warp> kCornersOfVariant1 = {
    stretch({190, 100}, {197.5f, 85}, 30), stretch({110, 100}, {102.5f, 85}, 30),
    set(Kind::CurvePower, 0.8f), stretch({150, 90}, {150, 105}, 50), set(Kind::CurvePower, 1.0f),
    set(Kind::NumSteps, 1), set(Kind::StepLenght, 1.0f),
};
const std::vector<Warp> kChin = {
    {Kind::StartSafeZone, {150, 160}, {}, 70, 0},
    set(Kind::NumSteps, 3), set(Kind::StepLenght, 0.8f), set(Kind::CurvePower, 0.6f),
    stretch({150, 22}, {150, 40}, 100),
    set(Kind::CurvePower, 1.0f), set(Kind::NumSteps, 1), set(Kind::StepLenght, 1.0f),
    {Kind::StopSafeZone, {}, {}, 0, 0},
};
const std::vector<Warp> kBrowsAndCheeks = {
    dilate({100, 275}, 65, 0.85f), dilate({200, 275}, 65, 0.85f),
    dilate({20, 170}, 60, 0.6f), dilate({280, 170}, 60, 0.6f),
};

std::vector<Warp> join(std::initializer_list<const std::vector<Warp>*> parts) {
  std::vector<Warp> all;
  for (const auto* p : parts) all.insert(all.end(), p->begin(), p->end());
  return all;
}

TEST(ZorvanMeshTest, WarpsOfEachVariantForALevelFace) {
  expectOps(levelFace()->meshPlan(0), join({&kEyesAndNose, &kCornersOfVariant0, &kChin, &kBrowsAndCheeks}),
            "variant 0");
  expectOps(levelFace()->meshPlan(1), join({&kEyesAndNose, &kCornersOfVariant1, &kBrowsAndCheeks}), "variant 1");
  // On the fattened face the chin is left to the host.
  expectOps(levelFace(6)->meshPlan(0), join({&kEyesAndNose, &kCornersOfVariant0, &kBrowsAndCheeks}), "option 6");
}

class ZorvanVersionTest : public ::testing::Test {
 protected:
  void SetUp() override { defaults().removeObjectForKey(kKey); }
  void TearDown() override { defaults().removeObjectForKey(kKey); }
  static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
  const QString kKey = QString::fromLatin1(ZorvanTransformation::kVersionKey);
};

TEST_F(ZorvanVersionTest, RandomisedRunsAlternateFromAFirstZero) {
  EXPECT_EQ(ZorvanTransformation::nextVersion(), 0);
  EXPECT_EQ(defaults().objectForKey(kKey).toInt(), 0);
  EXPECT_EQ(ZorvanTransformation::nextVersion(), 1);
  EXPECT_EQ(ZorvanTransformation::nextVersion(), 0);
  defaults().setInteger(7, kKey);
  EXPECT_EQ(ZorvanTransformation::nextVersion(), 0);
}

TEST_F(ZorvanVersionTest, TheFixedVariantLeavesTheDefaultAlone) {
  KelvoScene empty;
  levelFace(6)->doOpenGLTransformOnScene(empty, false);
  EXPECT_FALSE(defaults().objectForKey(kKey).isValid());
  levelFace()->doOpenGLTransformOnScene(empty);
  EXPECT_EQ(defaults().objectForKey(kKey).toInt(), 0);
}

TEST(ZorvanOverlayTest, PlacesForALevelFace) {
  struct Case {
    int option, side;
    std::vector<PointF> positions;
  } cases[] = {
      {-1, 1, {{193, 185}, {107, 185}, {160, 145}, {110, 90}, {190, 75}, {130, 255}, {90, 150}, {210, 125},
               {90, 165}, {210, 250}, {145, 220}, {80, 270}, {145, 75}}},
      // The pimples of the random side change sides together.
      {-1, -1, {{193, 185}, {107, 185}, {140, 145}, {110, 90}, {190, 75}, {130, 255}, {90, 150}, {210, 125},
                {90, 165}, {210, 250}, {155, 220}, {80, 270}, {155, 75}}},
      // Option 6 moves overlays 4, 5, 7, 8 and 13 outwards.
      {6, 1, {{193, 185}, {107, 185}, {160, 145}, {90, 70}, {210, 55}, {130, 255}, {80, 150}, {220, 125},
              {90, 165}, {210, 250}, {145, 220}, {80, 270}, {140, 50}}},
  };
  const float widths[] = {60, 60, 22, 120, 55, 250, 100, 100, 15, 15, 13, 15, 15};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << ", side " << c.side);
    const auto overlays = levelFace(c.option)->overlays(c.side);
    ASSERT_EQ(overlays.size(), 13u);
    for (std::size_t i = 0; i < overlays.size(); ++i) {
      EXPECT_NEAR(overlays[i].position.x, c.positions[i].x, 1e-3f) << i;
      EXPECT_NEAR(overlays[i].position.y, c.positions[i].y, 1e-3f) << i;
      EXPECT_NEAR(overlays[i].width, widths[i], 1e-3f) << i;
    }
    EXPECT_EQ(overlays[0].picture, "ZV_cerne_d.png");
    EXPECT_EQ(overlays[5].picture, "ZV_front.png");
  }
  EXPECT_EQ(ZorvanTransformation::sideFor(4), 1);
  EXPECT_EQ(ZorvanTransformation::sideFor(7), -1);
}

TEST(ZorvanOverlayTest, AlphaPictureAndMeasuredAreas) {
  EXPECT_FLOAT_EQ(ZorvanTransformation::overlayAlpha(100), 1.0f);
  EXPECT_FLOAT_EQ(ZorvanTransformation::overlayAlpha(150), 1.0f);
  EXPECT_NEAR(ZorvanTransformation::overlayAlpha(151), 0.996f, 1e-3f);
  EXPECT_NEAR(ZorvanTransformation::overlayAlpha(255), 0.588f, 1e-3f);
  EXPECT_EQ(ZorvanTransformation::pictureFor("ZV_bouton_1.png", 139), "ZV_bouton_1_desat.png");
  EXPECT_EQ(ZorvanTransformation::pictureFor("ZV_bouton_1.png", 140), "ZV_bouton_1.png");
  EXPECT_EQ(ZorvanTransformation::pictureFor("ZV_bouton_3.png", 0), "ZV_bouton_3.png");
  const auto t = levelFace();
  // An area of the overlay's size whose top edge lies on the overlay's lower edge.
  const RectF l = t->luminosityRect({160, 145}, 22, 22);
  EXPECT_EQ(l, RectF(149, 266, 22, 22));
  EXPECT_EQ(t->contrastRect(), RectF(100, 200, 50, 50));
}

QImage grey(int level) {
  QImage q(300, 400, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(level, level, level));
  return q;
}

// One overlay multiplied fully over mid-grey, and at the alpha of its lightness over a
// bright grey: the darkening follows 1 - (L - 150) / 255.
TEST(ZorvanPictureTest, BrightSkinTakesTheOverlayFainter) {
  const auto t = levelFace();
  QImage drawn[2];
  const int levels[] = {120, 230};
  for (int i = 0; i < 2; ++i) {
    Canvas canvas(grey(levels[i]));
    const RawImage base(Image(grey(levels[i])), 0.5f);
    t->drawImage("ZV_bouton_3.png", canvas, {150, 200}, 0.0f, 100, Canvas::BlendMode::Multiply, base);
    drawn[i] = canvas.image();
  }
  const float alpha = ZorvanTransformation::overlayAlpha(230);
  int checked = 0;
  for (int y = 150; y < 250; y += 3)
    for (int x = 100; x < 200; x += 3) {
      const float picture = qRed(drawn[0].pixel(x, y)) / 120.0f;  // the picture's own level
      if (picture > 0.9f) continue;
      ++checked;
      EXPECT_NEAR(qRed(drawn[1].pixel(x, y)), 230.0f * (1.0f - alpha * (1.0f - picture)), 3.0f) << x << "," << y;
    }
  EXPECT_GT(checked, 20);
}

TEST(ZorvanPictureTest, MarksTheFaceAndFollowsTheRandomSide) {
  QImage photo = grey(0);
  photo.fill(QColor(214, 170, 140));
  Image out[2];
  for (uint32_t n : {0u, 1u}) {
    const auto t = levelFace();
    t->setRandomSource(std::make_shared<SequenceRandomSource>(std::vector<uint32_t>{n}));
    out[n] = t->doImageTransformOnImage(Image(photo));
    ASSERT_EQ(out[n].bitmap().size(), photo.size());
    // Far from the face nothing changes; on the forehead wrinkles darken it.
    EXPECT_EQ(out[n].bitmap().pixel(5, 5), photo.pixel(5, 5));
    EXPECT_EQ(out[n].bitmap().pixel(295, 395), photo.pixel(295, 395));
  }
  // The nose pimple, 22 wide: at x 160 for side +1 (an even number), at x 140 for
  // side -1, on row 255.
  const auto shade = [](const Image& image, int cx, int cy) {
    int sum = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) sum += qGreen(image.bitmap().pixel(x, y));
    return sum / 81;
  };
  EXPECT_LT(shade(out[0], 160, 255) + 10, shade(out[1], 160, 255));
  EXPECT_LT(shade(out[1], 140, 255) + 10, shade(out[0], 140, 255));
}

}  // namespace

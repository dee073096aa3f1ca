// The glamour effect: its warps for a level face, the open-mouth test, the hair's
// placement and zoom, the colour arithmetic on worked values, the fattening it hosts
// for option 13, where its pictures land when the photo is not of the working size,
// and an open smile's teeth left as they are while its lips take the make-up.
#include "core/engine/RavelleTransformation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "DeviceScope.h"
#include "LevelFace.h"
#include "OpenSmile.h"
#include "SequenceRandomSource.h"
#include "core/engine/FaceInfosDictionary.h"
#include "core/engine/KelvoScene.h"
#include "platform/DeviceProfile.h"
#include "platform/GLES1Context.h"
#include "platform/ResourceLoader.h"
#include "TarvekResourcesDir.h"

namespace {

using Op = WarpPlan::Op;
using Kind = Op::Kind;

void expectColour(RGBColor c, int r, int g, int b) {
  EXPECT_EQ(c.red, r);
  EXPECT_EQ(c.green, g);
  EXPECT_EQ(c.blue, b);
}

void expectPoint(PointF p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-3);
  EXPECT_NEAR(p.y, y, 1e-3);
}

QImage flat(int w, int h, QColor c) {
  QImage q(w, h, QImage::Format_ARGB32_Premultiplied);
  q.fill(c);
  return q;
}

// The level face of the effect tests, moved by (dx, dy). In a 300 x 400 photo its
// model has L (100, 200), R (200, 200), M (150, 100), P (150, 200), V (0, -100),
// H (-100, 0) and d = 100 (y up).
ChoicesSnapshot levelFace(float dx = 0, float dy = 0) {
  ChoicesSnapshot s = levelFaceSession();
  for (PointF* p : {&s.eyeLPos, &s.eyeRPos, &s.mouthPos, &s.chinPos}) *p = *p + PointF(dx, dy);
  return s;
}

// The mesh pass on a scene without a grid: the face model and the open-mouth test
// are made, nothing is warped.
std::unique_ptr<RavelleTransformation> analysed(const QImage& photo, const ChoicesSnapshot& face, int option = -1) {
  auto t = option < 0 ? std::make_unique<RavelleTransformation>(Image(photo))
                      : std::make_unique<RavelleTransformation>(Image(photo), option);
  t->setChoices(face);
  KelvoScene empty;
  t->doOpenGLTransformOnScene(empty);
  return t;
}

class RavelleTest : public ::testing::Test {
 protected:
  void TearDown() override { ResourceLoader::setRoot(QString()); }
  static void use(const char* profile) { DeviceProfile::setCurrent(*DeviceProfile::named(profile)); }
  // A resource folder holding only the given pictures.
  void pictures(const std::vector<std::pair<QString, QImage>>& named) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath("images"));
    for (const auto& [name, picture] : named) ASSERT_TRUE(picture.save(dir_.filePath("images/" + name)));
    ResourceLoader::setRoot(dir_.path());
  }
  DeviceScope device_{"phone"};
  QTemporaryDir dir_;
};

// --- Mesh pass ----------------------------------------------------------------------

TEST_F(RavelleTest, WarpsSlimTheNoseFillTheLipsEnlargeTheEyesAndLiftTheBrows) {
  const auto t = analysed(flat(300, 400, Qt::gray), levelFace());
  struct Expected {
    Kind kind;
    float x, y, radius, value;
  };
  const Expected common[] = {
      {Kind::Dilate, 150, 150, 40, -0.3f},  // the nose, half way down to the mouth
      {Kind::CurvePower, 0, 0, 0, 0.9f},
      {Kind::NumSteps, 0, 0, 0, 5},
      {Kind::StepLenght, 0, 0, 0, 0.7f},
  };
  const Expected closed[] = {
      {Kind::CurvePower, 0, 0, 0, 0.9f}, {Kind::NumSteps, 0, 0, 0, 5},  {Kind::StepLenght, 0, 0, 0, 0.7f},
      {Kind::Dilate, 150, 98, 70, 0.4f}, {Kind::Dilate, 135, 104, 35, 0.8f}, {Kind::Dilate, 165, 104, 35, 0.8f},
      {Kind::Dilate, 150, 104, 40, 0.3f},
  };
  const Expected open[] = {{Kind::Dilate, 135, 104, 35, 0.5f}, {Kind::Dilate, 165, 104, 35, 0.5f}};
  const Expected eyes[] = {{Kind::Dilate, 100, 200, 40, 0.2f}, {Kind::Dilate, 200, 200, 40, 0.2f}};

  for (bool mouthOpen : {false, true}) {
    SCOPED_TRACE(mouthOpen ? "open" : "closed");
    const std::vector<Op> ops = t->meshPlan(mouthOpen);
    std::vector<Expected> expected(std::begin(common), std::end(common));
    if (mouthOpen) expected.insert(expected.end(), std::begin(open), std::end(open));
    else expected.insert(expected.end(), std::begin(closed), std::end(closed));
    expected.insert(expected.end(), std::begin(eyes), std::end(eyes));
    ASSERT_EQ(ops.size(), expected.size() + 10);
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ops[i].kind, expected[i].kind);
      EXPECT_NEAR(ops[i].value, expected[i].value, 1e-5);
      if (ops[i].kind != Kind::Dilate) continue;
      expectPoint(ops[i].point, expected[i].x, expected[i].y);
      EXPECT_NEAR(ops[i].radius, expected[i].radius, 1e-4);
    }
    // Five contractions fanning over each eye, the right one first, from the outside in.
    const float degrees[] = {140, 117.5f, 95, 72.5f, 50, 40, 62.5f, 85, 107.5f, 130};
    for (int k = 0; k < 10; ++k) {
      SCOPED_TRACE(k);
      const Op& op = ops[expected.size() + k];
      const PointF eye = k < 5 ? PointF(200, 200) : PointF(100, 200);
      const float a = degrees[k] / 180.0f * std::numbers::pi_v<float>;
      EXPECT_EQ(op.kind, Kind::Dilate);
      expectPoint(op.point, eye.x + 40 * std::cos(a), eye.y + 40 * std::sin(a));
      EXPECT_GT(op.point.y, 200.0f);
      EXPECT_NEAR(op.radius, 40, 1e-4);
      EXPECT_NEAR(op.value, -0.4f, 1e-6);
    }
  }
}

TEST_F(RavelleTest, OpenMouthTestSamplesAroundTheMouth) {
  const auto [inner, outer] = RavelleTransformation::teethDetectionRects({150, 300}, 100);
  EXPECT_EQ(inner, RectF(138.75f, 295, 22.5f, 10));
  EXPECT_EQ(outer, RectF(127.5f, 290, 45, 20));

  // Means of exactly 80 apart are a closed mouth; 81 an open one (a coloured inner
  // sample: a lip's highlight).
  EXPECT_FALSE(RavelleTransformation::mouthIsOpen({230, 170, 140}, {100, 100, 100}));
  EXPECT_TRUE(RavelleTransformation::mouthIsOpen({231, 171, 141}, {100, 100, 100}));
  EXPECT_FALSE(RavelleTransformation::mouthIsOpen({100, 100, 100}, {250, 250, 250}));
  // White teeth among coloured lips are an open mouth at far less: a smile on a light
  // face (the samples of astronaut.png).
  struct Case {
    RGBColor inner, outer;
    bool open;
    const char* what;
  } cases[] = {
      {{252, 249, 247}, {208, 154, 147}, true, "teeth 80 above light lips"},
      {{255, 252, 251}, {250, 220, 214}, true, "teeth on a pale face, 24 above"},
      {{230, 226, 222}, {222, 201, 195}, true, "20 above"},
      {{230, 226, 222}, {224, 202, 196}, false, "19 above"},
      {{207, 102, 93}, {168, 59, 49}, false, "a closed mouth's lip highlight"},
      {{200, 200, 200}, {150, 150, 150}, false, "grey on grey: nothing coloured around"},
      {{240, 205, 200}, {200, 160, 150}, false, "a pinkish highlight"},
      // A wide smile: the outer sample falls on teeth and the dark behind them too.
      {{233, 215, 185}, {190, 169, 146}, true, "ivory teeth filling a wide smile"},
      {{233, 215, 185}, {216, 196, 176}, false, "ivory, hardly brighter than around it"},
      // Soft, small or dim photos: the teeth blur into the lips and keep some red, but
      // far less than the lips have.
      {{226, 188, 177}, {170, 108, 100}, true, "pinkish teeth of a soft smile, 71 above"},
      {{188, 146, 137}, {141, 72, 73}, true, "pinkish teeth, 62 above red lips"},
      {{98, 78, 62}, {51, 31, 21}, true, "teeth of a dim photo, 45 above"},
      {{197, 144, 124}, {129, 67, 55}, false, "a closed mouth's lip highlight, far redder than teeth"},
      {{116, 89, 74}, {90, 63, 49}, false, "a dim closed mouth: hardly less red than around it"},
      {{226, 188, 177}, {215, 175, 165}, false, "pinkish, hardly brighter than around it"},
  };
  for (const Case& c : cases) EXPECT_EQ(RavelleTransformation::mouthIsOpen(c.inner, c.outer), c.open) << c.what;

  // On a photo: white teeth between the lips make the inner sample far brighter.
  QImage lips = flat(300, 400, QColor(150, 80, 80));
  QImage teeth = lips;
  QPainter(&teeth).fillRect(135, 294, 30, 12, Qt::white);
  const auto smiling = analysed(teeth, levelFace());
  EXPECT_TRUE(smiling->mouthOpen());
  expectColour(smiling->color1(), 255, 255, 255);
  expectColour(smiling->color2(), 150, 80, 80);
  EXPECT_EQ(smiling->teethDetectionRect2(), outer);
  const auto closedMouth = analysed(lips, levelFace());
  EXPECT_FALSE(closedMouth->mouthOpen());
  EXPECT_EQ(closedMouth->meshPlan(false).size(), 23u);
}

// --- Placement and colour arithmetic -------------------------------------------------

TEST_F(RavelleTest, HairScalesTurnsAndRisesWithTheFace) {
  const FaceAnalyzer hair = FaceInfosDictionary::analyzer(RavelleTransformation::hairPictureInfos(), {454, 600});
  expectPoint(hair.eyeLPos(), 185.5f, 388);

  // The hair picture's own face at 1.5 times its size: nothing turns, the line 55
  // pixels below the picture's top lies 157 * 1.5 above the eyes.
  const auto same = RavelleTransformation::hairPlacement(hair.stretched(1.5f, 1.5f, {681, 900}), hair, 600);
  EXPECT_NEAR(same.sigma, 1.5f, 1e-5);
  EXPECT_NEAR(same.phi, 0, 1e-6);
  EXPECT_NEAR(same.theta, 0, 1e-6);
  EXPECT_NEAR(same.sidesScaleY, 1.5f, 1e-5);
  EXPECT_NEAR(same.topLine, 582 + 1.5f * 157, 0.1);  // the face is all but upright

  // Eyes relatively closer than the mouth is low: the eye ratio alone scales.
  const auto narrow = RavelleTransformation::hairPlacement(hair.stretched(1.2f, 1.5f, {545, 900}), hair, 600);
  EXPECT_NEAR(narrow.sigma, 1.2f, 1e-4);
  EXPECT_NEAR(narrow.sidesScaleY, 1.5f, 1e-3);

  // A face turned by 0.2 radians (anticlockwise on screen) turns the hair with it.
  FaceAnalyzer turned;
  const float a = 0.2f;
  const auto turn = [a](PointF p) {
    const float x = p.x - 300, y = p.y - 400;
    return PointF(300 + x * std::cos(a) + y * std::sin(a), 400 - x * std::sin(a) + y * std::cos(a));
  };
  turned.setOriginalEyeLPos(turn(hair.originalEyeLPos()));
  turned.setOriginalEyeRPos(turn(hair.originalEyeRPos()));
  turned.setOriginalMouthPos(turn(hair.originalMouthPos()));
  turned.setOriginalChinPos(turn(hair.originalChinPos()));
  turned.setImageSize({600, 800});
  turned.runAnalyzer();
  const auto tilted = RavelleTransformation::hairPlacement(turned, hair, 600);
  EXPECT_NEAR(tilted.phi, a, 1e-4);
  EXPECT_NEAR(tilted.theta, a, 1e-4);
  EXPECT_NEAR(tilted.sigma, 1.0f, 1e-4);
}

TEST_F(RavelleTest, ZoomOnlyWhenTheHairsTopLineIsInsideTheCanvas) {
  const SizeF canvas(640, 960);
  const auto half = RavelleTransformation::zoomRect(canvas, 480);
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(*half, RectF(-320, 0, 1280, 1920));  // twice the size about the bottom middle
  const auto near = RavelleTransformation::zoomRect(canvas, 800);
  ASSERT_TRUE(near.has_value());
  EXPECT_NEAR(near->height(), 960 * 960 / 800.0f, 1e-3);
  // A line low on the canvas (a face far off) enlarges twice at most, not H / line.
  for (float low : {479.0f, 100.0f, 1.0f, 0.001f}) {
    SCOPED_TRACE(low);
    const auto capped = RavelleTransformation::zoomRect(canvas, low);
    ASSERT_TRUE(capped.has_value());
    EXPECT_EQ(*capped, RectF(-320, 0, 1280, 1920));
  }
  for (float top : {960.0f, 1200.0f, 0.0f, -30.0f, NAN, INFINITY}) {
    SCOPED_TRACE(top);
    EXPECT_FALSE(RavelleTransformation::zoomRect(canvas, top).has_value());
  }
}

TEST_F(RavelleTest, MakeupIsDrawnAtHalfTheScaleOfTheReferenceFaceInPoints) {
  const FaceAnalyzer hair = FaceInfosDictionary::analyzer(RavelleTransformation::hairPictureInfos(), {454, 600});
  struct Case {
    const char* profile;
    float scale;
  } cases[] = {{"phone", 1.0f}, {"phone-1x", 0.5f}, {"tablet", 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    use(c.profile);
    const FaceAnalyzer reference = RavelleTransformation::referenceFace();
    EXPECT_NEAR(RavelleTransformation::hairPlacement(reference, hair, 600).makeupScale, c.scale, 1e-5);
    // Twice the face, twice the make-up.
    const FaceAnalyzer doubled = reference.stretched(2, 2, {reference.imageSize().width * 2, reference.imageSize().height * 2});
    EXPECT_NEAR(RavelleTransformation::hairPlacement(doubled, hair, 600).makeupScale, 2 * c.scale, 1e-5);
  }
}

TEST_F(RavelleTest, SkinIsBrightenedByHowFarItIsBelow170AndAQuarterOfItselfAtMost) {
  struct Case {
    int a1;
    bool applies;
    int luminosity;
    float contrast;
    int saturation;
  } cases[] = {{200, false, 0, 0, 0}, {170, false, 0, 0, 0}, {169, true, 1, 0.012f, 0},
               {150, true, 20, 0.24f, 16}, {136, true, 34, 0.408f, 27},
               // Darker skin: at most a quarter of its own brightness.
               {120, true, 30, 0.36f, 24}, {60, true, 15, 0.18f, 12}, {3, false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a1);
    const auto b = RavelleTransformation::skinBrightening(c.a1);
    ASSERT_EQ(b.has_value(), c.applies);
    if (!b) continue;
    EXPECT_EQ(b->luminosity, c.luminosity);
    EXPECT_NEAR(b->contrast, c.contrast, 1e-6);
    EXPECT_EQ(b->saturation, c.saturation);
  }
  // (150 + 100) / 2, each mean in integers.
  EXPECT_EQ(RavelleTransformation::skinBrightness({200, 150, 101}, {100, 100, 101}), 125);
}

TEST_F(RavelleTest, HairColoursAreTheBrightenedSkinEvenedOut) {
  expectColour(RavelleTransformation::rgbDataAddLuminosity({250, 10, 100}, 10), 255, 20, 110);
  expectColour(RavelleTransformation::rgbDataAddLuminosity({5, 10, 100}, -8), 0, 2, 92);
  // 10 / 255 of the way to the grey 120.
  expectColour(RavelleTransformation::rgbDataSetSaturation({200, 100, 60}, 10), 196, 100, 62);
  expectColour(RavelleTransformation::rgbDataSetSaturation({200, 100, 60}, 255), 120, 120, 120);

  // k = trunc((255 - 150) * 0.3) = 31: left (231, 181, 151) -> (229, 181, 152), mean
  // 187; right (211, 171, 141) -> (209, 171, 142), mean 174, the darker: it takes the
  // mean of both.
  const auto [left, right] = RavelleTransformation::hairColours({200, 150, 120}, {180, 140, 110}, 150);
  expectColour(left, 229, 181, 152);
  expectColour(right, 219, 176, 147);
  // The same the other way round, and on equal means the right side is replaced.
  const auto [l2, r2] = RavelleTransformation::hairColours({180, 140, 110}, {200, 150, 120}, 150);
  expectColour(l2, 219, 176, 147);
  expectColour(r2, 229, 181, 152);
  // k = 46: (165, 146, 126) and (126, 146, 165), both of mean 145.
  const auto [l3, r3] = RavelleTransformation::hairColours({120, 100, 80}, {80, 100, 120}, 100);
  expectColour(l3, 165, 146, 126);
  expectColour(r3, 145, 146, 145);
}

// --- Whole passes ------------------------------------------------------------------

struct SecondaryCalls {
  std::vector<std::string> log;
  float stepLenght = 0;
  int numSteps = 0;
  int32_t option = 0;
  bool useOption = false;
  int32_t width = 0;
};

// Stands in for the fattening effect: records what its host hands it, and paints its
// picture work's input's top-left pixel pure blue.
class FakeFattening : public KelvoTransformation {
 public:
  explicit FakeFattening(std::shared_ptr<SecondaryCalls> calls) : calls_(std::move(calls)) {}
  void doOpenGLTransformOnScene(KelvoScene& scene) override {
    calls_->log.push_back("mesh");
    calls_->stepLenght = scene.stepLenght();
    calls_->numSteps = scene.numSteps();
    calls_->option = option();
    calls_->useOption = useOption();
    calls_->width = framebufferWidth();
  }
  Image doImageTransformOnImage(const Image& image) override {
    calls_->log.push_back("picture");
    QImage q = image.bitmap().copy();
    q.setPixel(0, 0, qRgb(0, 0, 255));
    return Image(q);
  }

 private:
  std::shared_ptr<SecondaryCalls> calls_;
};

TEST_F(RavelleTest, Option13HostsTheFatteningAndWearsTheFattenedFaceSides) {
  // Face sides red, the fattened ones green: the pass shows which it drew.
  pictures({{"face_sides.png", flat(454, 600, Qt::red)}, {"face_sides_fat.png", flat(454, 600, Qt::green)},
            {"hair.png", flat(454, 600, Qt::transparent)}});
  const QImage photo = flat(640, 960, QColor(200, 160, 140));
  // Eyes high enough that the hair's top line is above the canvas: no zoom.
  const ChoicesSnapshot face = levelFace(170, -40);
  struct Case {
    int option;
    bool hosts;
  } cases[] = {{13, true}, {-1, false}, {12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    auto calls = std::make_shared<SecondaryCalls>();
    auto t = c.option < 0 ? std::make_unique<RavelleTransformation>(Image(photo))
                          : std::make_unique<RavelleTransformation>(Image(photo), c.option);
    ASSERT_TRUE(t->setHairPicture("hair.png"));
    t->setFatteningMaker([calls] { return std::make_unique<FakeFattening>(calls); });
    t->setChoices(face);
    KelvoScene scene;
    t->doOpenGLTransformOnScene(scene);
    const QImage out = t->doImageTransformOnImage(Image(photo)).bitmap();
    ASSERT_EQ(out.size(), QSize(640, 960));
    const QColor forehead(out.pixel(320, 60));
    if (c.hosts) {
      EXPECT_EQ(calls->log, (std::vector<std::string>{"mesh", "picture"}));
      // The glamour warps leave their steps on the scene; the secondary takes the option.
      EXPECT_EQ(calls->stepLenght, 0.7f);
      EXPECT_EQ(calls->numSteps, 5);
      EXPECT_EQ(calls->option, 13);
      EXPECT_TRUE(calls->useOption);
      EXPECT_EQ(calls->width, 640);
      EXPECT_GT(forehead.green(), forehead.red());
      EXPECT_EQ(QColor(out.pixel(0, 0)), QColor(0, 0, 255));  // drawn over the glamour picture
    } else {
      EXPECT_TRUE(calls->log.empty());
      EXPECT_GT(forehead.red(), forehead.green());
    }
  }
}

TEST_F(RavelleTest, TheBeautyMarkFallsBesideTheMouthOnTheDrawnSide) {
  pictures({{"makeup_mouche.png", flat(40, 40, Qt::black)}});
  // A face of eye distance 226 on the canvas: make-up at 1.2 times its size.
  const QImage photo = flat(640, 960, QColor(200, 160, 140));
  ChoicesSnapshot face;
  face.eyeLPos = {207, 400};
  face.eyeRPos = {433, 400};
  face.mouthPos = {320, 671.2f};
  face.chinPos = {320, 750};
  // Mouth at y-up (320, 288.8); H = (-226, 0), V = (0, -271.2): the mark at
  // (320 -+ 79.1, 343) y up, that is (240.9 or 399.1, 617) from the top.
  struct Case {
    uint32_t draw;
    int darkX, lightX;
  } cases[] = {{3, 241, 399}, {17, 399, 241}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    auto t = std::make_unique<RavelleTransformation>(Image(photo));
    t->setRandomSource(std::make_shared<SequenceRandomSource>(std::vector<uint32_t>{c.draw}));
    t->setChoices(face);
    KelvoScene empty;
    t->doOpenGLTransformOnScene(empty);
    const QImage out = t->doImageTransformOnImage(Image(photo)).bitmap();
    EXPECT_LT(qGray(out.pixel(c.darkX, 617)), 60);
    EXPECT_GT(qGray(out.pixel(c.lightX, 617)), 120);
  }
}

// The markers are in the photo's own pixels; the photo is drawn over the whole canvas,
// so its face must be found where the stretched photo puts it, whatever its size.
TEST_F(RavelleTest, APhotoOfAnotherSizeIsBrightenedWhereItsFaceLands) {
  pictures({{"face_mask.png", QImage(QStringLiteral(TARVEK_RESOURCES_DIR "/images/face_mask.png"))}});
  struct Case {
    const char* profile;
    int w, h;
    float kx, ky;  // canvas over photo
  } cases[] = {{"phone", 320, 480, 2, 2}, {"phone-1x", 640, 960, 0.5f, 0.5f}, {"phone", 480, 480, 640 / 480.0f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    use(c.profile);
    // A grey face (brightness 120: brightened by a quarter of that, 30) with its eyes
    // a third of the photo's width apart.
    const QImage photo = flat(c.w, c.h, QColor(120, 120, 120));
    const float d = c.w / 3.0f;
    ChoicesSnapshot face;
    face.eyeLPos = {c.w / 3.0f, c.h * 0.4f};
    face.eyeRPos = {2 * c.w / 3.0f, c.h * 0.4f};
    face.mouthPos = {c.w / 2.0f, c.h * 0.4f + 1.2f * d};
    face.chinPos = {c.w / 2.0f, c.h * 0.4f + 1.75f * d};
    auto t = std::make_unique<RavelleTransformation>(Image(photo));
    t->setChoices(face);
    KelvoScene empty;
    t->doOpenGLTransformOnScene(empty);
    const QImage out = t->doImageTransformOnImage(Image(photo)).bitmap();
    ASSERT_EQ(out.size(), QSize(static_cast<int>(c.w * c.kx), static_cast<int>(c.h * c.ky)));
    // The nose, half way from the eyes to the mouth, is brightened; a corner is not.
    const QPoint nose(static_cast<int>(c.w / 2.0f * c.kx), static_cast<int>((c.h * 0.4f + 0.6f * d) * c.ky));
    EXPECT_GT(qGray(out.pixel(nose)), 145);
    EXPECT_EQ(qGray(out.pixel(2, out.height() - 3)), 120);
  }
}

// --- An open smile -------------------------------------------------------------------

TEST_F(RavelleTest, AnOpenSmilesLipsGrowOutwardsAwayFromItsTeeth) {
  const auto t = analysed(openSmile::photo(), openSmile::face());
  ASSERT_TRUE(t->mouthOpen());
  ASSERT_TRUE(t->opening().isOpen());
  // The opening in the model's frame (y up): no warp of the plan reaches into it.
  QPolygonF opening;
  for (const QPointF& p : t->opening().outline()) opening << QPointF(p.x(), 960 - p.y());
  ASSERT_GE(opening.size(), 3);
  int lips = 0;
  for (const Op& op : t->meshPlan(true, t->opening())) {
    if (op.kind != Kind::Stretch && op.kind != Kind::Dilate) continue;
    double nearest = 1e9;
    for (const QPointF& p : opening) nearest = std::min(nearest, std::hypot(p.x() - op.point.x, p.y() - op.point.y));
    EXPECT_FALSE(opening.containsPoint(QPointF(op.point.x, op.point.y), Qt::OddEvenFill));
    EXPECT_GE(nearest, op.radius) << "a warp at (" << op.point.x << ", " << op.point.y << ")";
    lips += op.kind == Kind::Stretch;
  }
  EXPECT_EQ(lips, 6);  // both lips, in the middle and to either side
}

// The whole glamour on a photo of the open smile's face; a null picture without an
// OpenGL context.
QImage glamourOnOpenSmile(const QImage& photo, bool* mouthOpen = nullptr) {
  auto context = GLES1Context::create();
  EXPECT_TRUE(context->isValid()) << context->errorString().toStdString();
  if (!context->isValid()) return {};
  RavelleTransformation t{Image(photo)};
  t.setChoices(openSmile::face());
  const QImage out = t.runSynchronously().bitmap().convertToFormat(QImage::Format_RGB32);
  if (mouthOpen) *mouthOpen = t.mouthOpen();
  return out;
}

// The whole glamour on the open smile: its teeth keep their size and colour, its lips
// take the lipstick.
TEST_F(RavelleTest, AnOpenSmilesTeethStayTeethAndItsLipsTakeTheLipstick) {
  const QImage photo = openSmile::photo();
  const QImage out = glamourOnOpenSmile(photo);
  ASSERT_EQ(out.size(), photo.size());
  const auto isTeeth = [](QRgb p) {
    const int most = std::max({qRed(p), qGreen(p), qBlue(p)}), least = std::min({qRed(p), qGreen(p), qBlue(p)});
    return qGray(p) > 180 && most - least < 0.12 * most;
  };
  const auto isLips = [](QRgb p) { return qRed(p) - qGreen(p) > 70; };
  int teethBefore = 0, teethAfter = 0, teethCounted = 0, lipsCounted = 0;
  double teethRedShift = 0, lipsRedShift = 0;
  for (int y = 520; y < 610; ++y)
    for (int x = 220; x < 420; ++x) {
      const QRgb before = photo.pixel(x, y), after = out.pixel(x, y);
      const auto red = [](QRgb p) { return qRed(p) - (qGreen(p) + qBlue(p)) / 2.0; };
      teethBefore += isTeeth(before);
      teethAfter += isTeeth(after);
      if (isTeeth(before) && isTeeth(after)) teethRedShift += red(after) - red(before), ++teethCounted;
      if (isLips(before) && isLips(after)) lipsRedShift += red(after) - red(before), ++lipsCounted;
    }
  ASSERT_GT(teethBefore, 1000);
  ASSERT_GT(teethCounted, 0);
  ASSERT_GT(lipsCounted, 0);
  EXPECT_NEAR(double(teethAfter) / teethBefore, 1.0, 0.1) << "teeth grew or shrank";
  EXPECT_LT(teethRedShift / teethCounted, 3.0) << "lipstick on the teeth";
  EXPECT_GT(lipsRedShift / lipsCounted, 8.0) << "no lipstick on the lips";
}

// How much redder each kind of pixel of a smile became: its count, how many turned
// redder by more than 10, and the sum of the shifts. `kind` picks the tally of a pixel
// of the photo, or none.
struct RedShift {
  int n = 0, reddened = 0;
  double shift = 0;
};
template <typename Kind>
void tallyRedShifts(const QImage& photo, const QImage& out, Kind kind) {
  ASSERT_EQ(out.size(), photo.size());
  const auto red = [](QRgb p) { return qRed(p) - (qGreen(p) + qBlue(p)) / 2.0; };
  for (int y = 500; y < 620; ++y)
    for (int x = 210; x < 430; ++x) {
      const QRgb before = photo.pixel(x, y), after = out.pixel(x, y);
      RedShift* c = kind(before);
      if (!c) continue;
      ++c->n;
      c->shift += red(after) - red(before);
      c->reddened += red(after) - red(before) > 10.0;
    }
}

// A soft smile whose teeth are pinkish and hardly 70 brighter than its lips is open:
// the lip picture parts around its teeth instead of being drawn across them.
TEST_F(RavelleTest, ASoftSmilesPinkishTeethTakeNoLipstick) {
  const QImage photo = openSmile::softSmile();
  bool open = false;
  const QImage out = glamourOnOpenSmile(photo, &open);
  EXPECT_TRUE(open);
  RedShift teeth, lips;
  tallyRedShifts(photo, out, [&](QRgb p) {
    return p == openSmile::kSoftTeeth.rgb() ? &teeth : p == openSmile::kSoftLips.rgb() ? &lips : nullptr;
  });
  ASSERT_GT(teeth.n, 1000);
  ASSERT_GT(lips.n, 1000);
  EXPECT_LT(double(teeth.reddened) / teeth.n, 0.05) << "lipstick on the teeth";
  EXPECT_GT(lips.shift / lips.n, 5.0) << "no lipstick on the lips";
}

// A wide smile on dark ruddy skin, where both samples of the open-mouth test fall on
// the teeth: its teeth, the shaded top row among them, take no lipstick, and its dark
// lips are not taken for the inside of the mouth but take the lipstick.
TEST_F(RavelleTest, AWideSmilesShadedTeethTakeNoLipstickOnDarkSkin) {
  const QImage photo = openSmile::darkWideSmile();
  bool open = false;
  const QImage out = glamourOnOpenSmile(photo, &open);
  ASSERT_TRUE(open);
  const auto is = [](QRgb p, QColor c) { return p == c.rgb(); };
  RedShift shaded, teeth, lips;
  tallyRedShifts(photo, out, [&](QRgb p) {
    return is(p, openSmile::kShadedTeeth)                                     ? &shaded
           : is(p, openSmile::kMidTeeth) || is(p, openSmile::kBrightTeeth) ? &teeth
           : is(p, openSmile::kRuddyLips)                                    ? &lips
                                                                             : nullptr;
  });
  ASSERT_GT(shaded.n, 500);
  ASSERT_GT(teeth.n, 3000);
  ASSERT_GT(lips.n, 1000);
  EXPECT_LT(double(shaded.reddened) / shaded.n, 0.05) << "lipstick on the shaded teeth";
  EXPECT_LT(double(teeth.reddened) / teeth.n, 0.05) << "lipstick on the teeth";
  EXPECT_GT(lips.shift / lips.n, 5.0) << "no lipstick on the lips";
}

}  // namespace

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <memory>
#include <vector>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "app/TestFace.h"
#include "core/engine/BundlePicture.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/RavelleTransformation.h"

namespace {

// A 256 x 256 photo whose colour says where each pixel came from: red = x,
// green = y (top-left frame), blue = 0.
Image coordinatePhoto() {
  QImage q(256, 256, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) q.setPixel(x, y, qRgb(x, y, 0));
  return Image(q);
}

FaceMarkers face() { return levelTestFace(); }

// The source position a result pixel shows (top-left frame).
QPointF source(const Image& result, int x, int y) {
  const QColor c(result.bitmap().pixel(x, y));
  return QPointF(c.red(), c.green());
}

// The warp alone, without the chin pictures (which multiply the colours).
class MeshOnly : public TarvekTransformation {
 public:
  using TarvekTransformation::TarvekTransformation;
  Image doImageTransformOnImage(const Image& image) override { return image; }
};

TEST(TarvekRunTest, CheeksAndJawMoveOutwardsAndTheEyesStayUpright) {
  auto t = std::make_shared<MeshOnly>(coordinatePhoto());
  t->setChoices(EffectRunner::sessionFor(face()));
  const Image out = t->runSynchronously();
  ASSERT_FALSE(out.isNull()) << t->error().toStdString();
  ASSERT_EQ(out.bitmap().size(), QSize(256, 256));
  // Far from the face nothing moves: the picture is neither upside down nor mirrored.
  for (QPoint p : {QPoint(10, 10), QPoint(245, 12), QPoint(12, 245)}) {
    EXPECT_NEAR(source(out, p.x(), p.y()).x(), p.x(), 1.5);
    EXPECT_NEAR(source(out, p.x(), p.y()).y(), p.y(), 1.5);
  }
  // The eyes stay within a few pixels (eye distance 64).
  for (QPoint p : {QPoint(96, 100), QPoint(160, 100)}) {
    EXPECT_NEAR(source(out, p.x(), p.y()).x(), p.x(), 4.0);
    EXPECT_NEAR(source(out, p.x(), p.y()).y(), p.y(), 4.0);
  }
  // Cheeks: the left one shows what lay further right, the right one what lay
  // further left, so both moved outwards.
  EXPECT_GT(source(out, 78, 150).x(), 78 + 4);
  EXPECT_LT(source(out, 178, 150).x(), 178 - 4);
  // Below the chin the jaw has come down: the pixel shows what lay higher up.
  EXPECT_LT(source(out, 128, 205).y(), 205 - 4);
  // The mouth stays roughly where it was.
  EXPECT_NEAR(source(out, 128, 160).y(), 160, 6.0);
}

TEST(TarvekRunTest, ChinPicturesDarkenTheChinAndLeaveTheForeheadAlone) {
  QImage grey(256, 256, QImage::Format_ARGB32_Premultiplied);
  grey.fill(QColor(200, 200, 200));
  const EffectRunner::Result r = EffectRunner::run(Image(grey), face());
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_LT(QColor(r.image.bitmap().pixel(128, 192)).red(), 195);  // on the fold
  EXPECT_EQ(QColor(r.image.bitmap().pixel(128, 40)), QColor(200, 200, 200));
}

TEST(TarvekRunTest, DegenerateMarkersStillGiveAPicture) {
  struct Case {
    const char* name;
    FaceMarkers markers;
  };
  FaceMarkers eyes = face(), mouth = face(), chin = face();
  eyes.eyeR = eyes.eyeL;
  mouth.mouth = {128, 100};
  mouth.chin = {128, 140};
  chin.chin = chin.mouth;
  for (const Case& c : {Case{"coinciding eyes", eyes}, Case{"mouth on the eye line", mouth},
                        Case{"chin on the mouth", chin}}) {
    SCOPED_TRACE(c.name);
    for (int option : {EffectRunner::kNoOption, 1}) {
      const EffectRunner::Result r = EffectRunner::run(coordinatePhoto(), c.markers, option);
      ASSERT_TRUE(r.ok()) << r.error.toStdString();
      // Far from the face the picture is intact (no torn or empty mesh).
      EXPECT_EQ(QColor(r.image.bitmap().pixel(20, 20)).alpha(), 255);
      EXPECT_NEAR(source(r.image, 20, 20).x(), 20, 1.5);
    }
  }
}

TEST(EffectRunnerTest, RefusesMissingPhotoAndMarkers) {
  EXPECT_FALSE(EffectRunner::run(Image(), face()).ok());
  FaceMarkers unplaced = face();
  unplaced.chin = {0, 0};
  EXPECT_FALSE(EffectRunner::run(coordinatePhoto(), unplaced).ok());
  FaceMarkers broken = face();
  broken.mouth = {NAN, 160};
  const EffectRunner::Result r = EffectRunner::run(coordinatePhoto(), broken);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error.isEmpty());
}

// --- The seam for sibling effects ---------------------------------------------------

struct Calls {
  std::vector<std::string> log;
  bool meshOnHostScene = false;
  int32_t option = -99;
  bool useOption = false;
  int32_t width = 0;
};

// Records its hooks and answers its picture work with one flat colour.
class FakeSibling : public KelvoTransformation {
 public:
  FakeSibling(std::shared_ptr<Calls> calls, QColor colour) : calls_(std::move(calls)), colour_(colour) {}
  void doOpenGLTransformOnScene(KelvoScene& scene) override {
    calls_->log.push_back(scene.grid() ? "mesh on grid" : "mesh on empty scene");
    calls_->option = option();
    calls_->useOption = useOption();
    calls_->width = framebufferWidth();
  }
  Image doImageTransformOnImage(const Image& image) override {
    calls_->log.push_back("picture");
    calls_->option = option();
    calls_->useOption = useOption();
    QImage flat(image.bitmap().size(), QImage::Format_ARGB32_Premultiplied);
    flat.fill(colour_);
    return Image(flat);
  }

 private:
  std::shared_ptr<Calls> calls_;
  QColor colour_;
};

class TarvekSecondaryTest : public ::testing::Test {
 protected:
  void TearDown() override { TarvekTransformation::resetSecondaries(); }
  std::shared_ptr<Calls> plug(int option, QColor colour = Qt::green) {
    auto calls = std::make_shared<Calls>();
    TarvekSecondary entry;
    entry.make = [calls, colour] { return std::make_unique<FakeSibling>(calls, colour); };
    TarvekTransformation::setSecondaryForOption(option, entry);
    return calls;
  }
  static QColor at(const EffectRunner::Result& r, int x, int y) { return QColor(r.image.bitmap().pixel(x, y)); }
};

TEST_F(TarvekSecondaryTest, WithoutAnEffectTheOptionsGiveTheMainEffect) {
  for (int option : {2, 5, 6, 9}) TarvekTransformation::setSecondaryForOption(option, {});
  const EffectRunner::Result main = EffectRunner::run(coordinatePhoto(), face(), 0);
  ASSERT_TRUE(main.ok());
  for (int option : {2, 5, 6, 9}) {
    SCOPED_TRACE(option);
    const EffectRunner::Result r = EffectRunner::run(coordinatePhoto(), face(), option);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image.bitmap(), main.image.bitmap());
  }
}

// Filter 13's host is the glamour effect, with the fattened face's hair and this
// effect inside it: the result has the working size, whatever the photo's.
TEST_F(TarvekSecondaryTest, FilterThirteenIsTheGlamourHostWithTheFatteningInside) {
  const std::shared_ptr<KelvoTransformation> host = TarvekTransformation::glamourHost(coordinatePhoto(), 13);
  auto* glamour = dynamic_cast<RavelleTransformation*>(host.get());
  ASSERT_NE(glamour, nullptr);
  EXPECT_TRUE(glamour->useOption());
  EXPECT_EQ(glamour->option(), 13);
  EXPECT_EQ(glamour->additionalImage().bitmap(), BundlePicture::named("hair_fat.png"));
  EXPECT_EQ(glamour->additionalInfos(), RavelleTransformation::hairPictureInfos());
  glamour->setChoices(EffectRunner::sessionFor(face()));
  const Image out = glamour->runSynchronously();
  ASSERT_FALSE(out.isNull()) << glamour->error().toStdString();
  EXPECT_EQ(out.bitmap().size(), QSize(640, 960));
  auto* fattening = dynamic_cast<const TarvekTransformation*>(glamour->optionalTransformation());
  ASSERT_NE(fattening, nullptr);
  EXPECT_EQ(fattening->option(), 13);
  EXPECT_TRUE(fattening->useOption());
  ASSERT_NE(fattening->faceAnalyzer(), nullptr);  // its mesh pass ran

  const EffectRunner::Result viaRunner = EffectRunner::run(coordinatePhoto(), face(), 13);
  ASSERT_TRUE(viaRunner.ok()) << viaRunner.error.toStdString();
  EXPECT_EQ(viaRunner.image.bitmap().size(), QSize(640, 960));
}

TEST_F(TarvekSecondaryTest, AgeingWarpsTheSceneAndReworksTheFinishedPicture) {
  auto calls = plug(2);
  const EffectRunner::Result r = EffectRunner::run(coordinatePhoto(), face(), 2);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(calls->log, (std::vector<std::string>{"mesh on grid", "picture"}));
  EXPECT_EQ(calls->option, 2);
  EXPECT_TRUE(calls->useOption);
  EXPECT_EQ(calls->width, 256);
  // Its picture is the last word: no chin picture on top of it.
  EXPECT_EQ(at(r, 128, 192), QColor(Qt::green));
}

TEST_F(TarvekSecondaryTest, UglinessReworksThePictureBeforeTheChinPictures) {
  auto calls = plug(6);
  const EffectRunner::Result r = EffectRunner::run(coordinatePhoto(), face(), 6);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(calls->log, (std::vector<std::string>{"mesh on grid", "mesh on empty scene", "picture"}));
  EXPECT_LT(at(r, 128, 192).green(), 250);  // the fold multiplied onto the green
  EXPECT_EQ(at(r, 128, 40), QColor(Qt::green));
}

TEST_F(TarvekSecondaryTest, MoustacheWorksOnThePictureOnlyWithoutTheOption) {
  auto calls = plug(9);
  const EffectRunner::Result r = EffectRunner::run(coordinatePhoto(), face(), 9);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(calls->log, (std::vector<std::string>{"picture"}));
  EXPECT_FALSE(calls->useOption);
  EXPECT_EQ(at(r, 128, 192), QColor(Qt::green));
}

TEST_F(TarvekSecondaryTest, BaldnessTopSpaceZoomsThePicture) {
  auto calls = std::make_shared<Calls>();
  TarvekSecondary entry;
  entry.make = [calls] { return std::make_unique<FakeSibling>(calls, Qt::green); };
  entry.topSpace = [](const KelvoTransformation&) { return 128.0f; };
  TarvekTransformation::setSecondaryForOption(5, entry);
  const EffectRunner::Result r = EffectRunner::run(coordinatePhoto(), face(), 5);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(calls->log, (std::vector<std::string>{"mesh on grid", "mesh on empty scene", "picture"}));
  // Zoomed about the bottom middle by 256 / (256 - 128 + 2.56): the corners leave
  // the frame, so the top-left pixel now shows the flat secondary picture, while
  // the chin pictures were laid on before the zoom.
  EXPECT_EQ(at(r, 0, 0), QColor(Qt::green));
  EXPECT_EQ(r.image.bitmap().size(), QSize(256, 256));
}

}  // namespace

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <future>

#include "platform/CaseNames.h"
#include "platform/DlibFaceFinder.h"
#include "TarvekResourcesDir.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetector.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/TestFiles.h"
#include "platform/TestPictures.h"

namespace {
// A finder that returns what the test scripts and keeps the copy it was given.
class ScriptedFinder : public FaceFinder {
 public:
  std::optional<std::vector<FaceFeature>> answer = std::vector<FaceFeature>();
  QImage seen;
  std::shared_future<void> gate;  // when valid, the detection waits for it
  std::optional<std::vector<FaceFeature>> featuresInImage(const QImage& upright) override {
    seen = upright;
    if (gate.valid()) gate.wait();
    return answer;
  }
  // The second look: what it is given and what it answers.
  std::optional<std::vector<FaceFeature>> largerAnswer = std::vector<FaceFeature>();
  QImage seenLarger;
  std::optional<std::vector<FaceFeature>> featuresInLargerImage(const QImage& upright) override {
    seenLarger = upright;
    return largerAnswer;
  }
};

class Recorder : public FaceDetectorDelegate {
 public:
  void faceDetectorDidFindFaces(const FaceDetectorFaces& f) override {
    ++calls;
    faces = f;
    infos = f.faceDetector->facesInfos();
    loop.quit();
  }
  void faceDetectorDidNotFindFaces() override {
    ++calls;
    loop.quit();
  }
  int calls = 0;
  std::optional<FaceDetectorFaces> faces;
  std::vector<FaceDetector::FaceInfo> infos;
  QEventLoop loop;
};

Image blankPhoto(int w, int h, ImageOrientation o = ImageOrientation::Up) {
  QImage bitmap(w, h, QImage::Format_RGB32);
  bitmap.fill(Qt::gray);
  return Image(bitmap, o);
}

// Starts a detection, drops the creator's reference at once and waits for the report
// (the guard only ends a hang).
void detect(const std::shared_ptr<FaceFinder>& finder, const Image& photo, Recorder& recorder,
            int hangGuardMs = 10000) {
  {
    auto detector = FaceDetector::create(finder);
    detector->setDelegate(&recorder);
    detector->detectFacesInImage(photo);
  }
  QTimer::singleShot(hangGuardMs, &recorder.loop, &QEventLoop::quit);
  recorder.loop.exec();
}

FaceFeature feature(RectF bounds, std::optional<PointF> l, std::optional<PointF> r, std::optional<PointF> m) {
  FaceFeature f;
  f.bounds = bounds;
  f.leftEyePosition = l;
  f.rightEyePosition = r;
  f.mouthPosition = m;
  return f;
}
}  // namespace

struct CopyCase {
  int w, h;
  ImageOrientation orientation;
  int copyW, copyH;
  float scaleRatio;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
  *os << c.w << " x " << c.h << ", EXIF " << imageOrientationToExif(c.orientation);
}

class FaceDetectorCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(FaceDetectorCopyTest, DetectsOnAnUprightCopyOfAtMost320Pixels) {
  const CopyCase c = GetParam();
  auto finder = std::make_shared<ScriptedFinder>();
  auto detector = FaceDetector::create(finder);
  Recorder recorder;
  detector->setDelegate(&recorder);
  detector->detectFacesInImage(blankPhoto(c.w, c.h, c.orientation));
  recorder.loop.exec();
  EXPECT_EQ(finder->seen.width(), c.copyW);
  EXPECT_EQ(finder->seen.height(), c.copyH);
  EXPECT_FLOAT_EQ(detector->scaleRatio(), c.scaleRatio);
  EXPECT_EQ(recorder.calls, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FaceDetectorCopyTest,
    ::testing::Values(CopyCase{3264, 2448, ImageOrientation::Right, 240, 320, 320.0f / 3264.0f},
                      CopyCase{3264, 2448, ImageOrientation::LeftMirrored, 240, 320, 320.0f / 3264.0f},
                      CopyCase{3264, 2448, ImageOrientation::Up, 320, 240, 320.0f / 3264.0f},
                      CopyCase{2448, 3264, ImageOrientation::Down, 240, 320, 240.0f / 2448.0f},
                      CopyCase{300, 200, ImageOrientation::Up, 300, 200, 1.0f},
                      CopyCase{320, 320, ImageOrientation::Up, 320, 320, 1.0f}),
    namedBy([](const CopyCase& c) { return describe(c.w, "x", c.h, "EXIF", imageOrientationToExif(c.orientation)); }));

TEST(FaceDetectorTest, QuarterTurnFacesComeBackInThePhotoAsShown) {
  auto finder = std::make_shared<ScriptedFinder>();
  // Copy 240 x 320, bottom-left frame; the second face has no mouth.
  finder->answer = std::vector<FaceFeature>{
      feature(RectF(60, 200, 80, 80), PointF(80, 260), PointF(120, 260), PointF(100, 220)),
      feature(RectF(10, 20, 40, 40), PointF(20, 50), PointF(40, 50), std::nullopt)};
  Recorder recorder;
  detect(finder, blankPhoto(3264, 2448, ImageOrientation::Right), recorder);
  ASSERT_TRUE(recorder.faces.has_value());
  ASSERT_EQ(recorder.infos.size(), 2u);
  const float s = 320.0f / 3264.0f;
  const RectF expected(60 / s, 3264 - 200 / s - 80 / s, 80 / s, 80 / s);
  EXPECT_EQ(recorder.infos[0].bounds, expected);
  EXPECT_EQ(recorder.faces->faces, (std::vector<RectF>{recorder.infos[0].bounds, recorder.infos[1].bounds}));
  EXPECT_NEAR(recorder.infos[0].leftEyePos.x, 0.25f, 1e-5f);
  EXPECT_NEAR(recorder.infos[0].leftEyePos.y, 0.25f, 1e-5f);
  EXPECT_NEAR(recorder.infos[0].rightEyePos.x, 0.75f, 1e-5f);
  EXPECT_NEAR(recorder.infos[0].mouthPos.y, 0.75f, 1e-5f);
  EXPECT_EQ(recorder.infos[1].mouthPos, PointF());
  EXPECT_EQ(recorder.infos[0].thumbnail.bitmap().size(), QSize(200, 200));
  // The whole 2448 x 3264 frame as shown: the face lies inside it.
  EXPECT_LE(expected.maxX(), 2448.0f);
}

TEST(FaceDetectorTest, EveryFailureEndsAsNoFaceExactlyOnce) {
  struct Case {
    const char* name;
    std::optional<std::vector<FaceFeature>> answer;
    ImageOrientation orientation;
    const char* logged;
  };
  const Case cases[] = {
      {"no face", std::vector<FaceFeature>(), ImageOrientation::Up, nullptr},
      {"no feature list", std::nullopt, ImageOrientation::Up, ">>>>>> CIDetector Problem -> openCv not available anymore"},
      {"invalid orientation", std::vector<FaceFeature>{feature(RectF(1, 1, 5, 5), {}, {}, {})},
       static_cast<ImageOrientation>(42), "Invalid image orientation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto finder = std::make_shared<ScriptedFinder>();
    finder->answer = c.answer;
    Recorder recorder;
    detect(finder, blankPhoto(400, 300, c.orientation), recorder);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_FALSE(recorder.faces.has_value());
    if (c.logged) {
      EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged)));
    }
  }
}

// Nothing found on the detection copy of a photo larger than it: one more look at a
// copy of at most 640 pixels drawn from the photo, whose faces come back in the photo
// as shown; a photo no larger than the detection copy has nothing more to show.
TEST(FaceDetectorTest, APhotoLargerThanTheCopyIsLookedAtAgainAtUpTo640Pixels) {
  struct Case {
    const char* name;
    int w, h;
    ImageOrientation orientation;
    QSize larger;  // the second look's picture, upright; empty for none
  };
  const Case cases[] = {
      {"landscape", 1600, 1200, ImageOrientation::Up, QSize(640, 480)},
      {"turned a quarter", 1600, 1200, ImageOrientation::Right, QSize(480, 640)},
      {"between the two sizes, as it is", 512, 400, ImageOrientation::Up, QSize(512, 400)},
      {"no larger than the copy", 320, 200, ImageOrientation::Up, QSize()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto finder = std::make_shared<ScriptedFinder>();
    // In the larger picture's bottom-left frame.
    finder->largerAnswer = std::vector<FaceFeature>{
        feature(RectF(100, 200, 80, 80), PointF(120, 260), PointF(160, 260), PointF(140, 220))};
    Recorder recorder;
    detect(finder, blankPhoto(c.w, c.h, c.orientation), recorder);
    EXPECT_EQ(recorder.calls, 1);
    if (c.larger.isEmpty()) {
      EXPECT_TRUE(finder->seenLarger.isNull());
      EXPECT_FALSE(recorder.faces.has_value());
      continue;
    }
    EXPECT_EQ(finder->seenLarger.size(), c.larger);
    ASSERT_EQ(recorder.infos.size(), 1u);
    const bool turned = c.orientation == ImageOrientation::Right;
    const float k = static_cast<float>(turned ? c.h : c.w) / static_cast<float>(c.larger.width());
    const float shownHeight = static_cast<float>(turned ? c.w : c.h);
    const RectF expected(100 * k, shownHeight - 200 * k - 80 * k, 80 * k, 80 * k);
    EXPECT_NEAR(recorder.infos[0].bounds.x(), expected.x(), 1e-2f);
    EXPECT_NEAR(recorder.infos[0].bounds.y(), expected.y(), 1e-2f);
    EXPECT_NEAR(recorder.infos[0].bounds.width(), expected.width(), 1e-2f);
    EXPECT_NEAR(recorder.infos[0].leftEyePos.x, 0.25f, 1e-4f);
    EXPECT_NEAR(recorder.infos[0].leftEyePos.y, 0.25f, 1e-4f);
  }
}

namespace {
// The sample portrait under a strong light from the picture's left: that side 1.25
// times as bright (the cheek blown out), the other side at 0.3, the change soft across
// the nose.
QImage sideLitSample() {
  QImage photo = QImage(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")).convertToFormat(QImage::Format_RGB32);
  const float lit = 202.0f, shaded = 255.0f;  // columns, either side of the nose
  for (int y = 0; y < photo.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x) {
      const float t = std::clamp((static_cast<float>(x) - shaded) / (lit - shaded), 0.0f, 1.0f);
      const float k = 0.3f + 0.95f * t * t * (3.0f - 2.0f * t);
      const auto c = [k](int v) { return std::clamp(static_cast<int>(std::lround(static_cast<float>(v) * k)), 0, 255); };
      line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
    }
  }
  return photo;
}
}  // namespace

// dlib scores this face below its threshold on every enlargement of the 320-pixel copy,
// and above it at the photo's own size: the face is found, its eyes on the eyes.
TEST(FaceDetectorTest, AFaceHalfInShadowIsFoundOnTheSecondLook) {
  auto finder = std::make_shared<DlibFaceFinder>(DlibFaceFinder::defaultModelPath());
  const QImage photo = sideLitSample();
  ASSERT_EQ(photo.size(), QSize(512, 512));
  ASSERT_TRUE(finder->waitUntilLoaded());
  Recorder recorder;
  // dlib's passes on a busy machine: a guard against a hang, not a time limit.
  detect(finder, Image(photo), recorder, 300000);
  EXPECT_EQ(recorder.calls, 1);
  ASSERT_EQ(recorder.infos.size(), 1u);
  const FaceDetector::FaceInfo& face = recorder.infos[0];
  const auto inPhoto = [&face](PointF p) {
    return PointF(face.bounds.x() + p.x * face.bounds.width(), face.bounds.y() + p.y * face.bounds.height());
  };
  // The pupils, read off the sample.
  const PointF eyes[] = {inPhoto(face.leftEyePos), inPhoto(face.rightEyePos)};
  EXPECT_NEAR(eyes[0].x, 203.0f, 5.0f);
  EXPECT_NEAR(eyes[0].y, 102.0f, 5.0f);
  EXPECT_NEAR(eyes[1].x, 246.0f, 5.0f);
  EXPECT_NEAR(eyes[1].y, 104.0f, 5.0f);
}

TEST(FaceDetectorTest, WithoutAPlatformFinderUsesOpenCvAndFindsNothing) {
  auto detector = FaceDetector::create(nullptr);
  Recorder recorder;
  detector->setDelegate(&recorder);
  detector->detectFacesInImage(blankPhoto(100, 100));
  EXPECT_TRUE(detector->useOpenCv());
  EXPECT_EQ(recorder.calls, 1);
}

TEST(FaceDetectorTest, ZeroWidthFaceGivesFiniteEntries) {
  auto finder = std::make_shared<ScriptedFinder>();
  finder->answer = std::vector<FaceFeature>{feature(RectF(50, 50, 0, 0), PointF(50, 50), PointF(50, 50), PointF(50, 50))};
  Recorder recorder;
  detect(finder, blankPhoto(300, 200), recorder);
  ASSERT_EQ(recorder.infos.size(), 1u);
  EXPECT_EQ(recorder.infos[0].leftEyePos, PointF());
  EXPECT_EQ(recorder.infos[0].mouthPos, PointF());
  EXPECT_EQ(recorder.infos[0].thumbnail.bitmap().size(), QSize(200, 200));
}

TEST(FaceDetectorTest, ADelegateGoneBeforeTheReportHearsNothing) {
  auto finder = std::make_shared<ScriptedFinder>();
  std::promise<void> open;
  finder->gate = open.get_future().share();
  auto detector = FaceDetector::create(finder);
  std::weak_ptr<FaceDetector> alive = detector;
  {
    Recorder gone;
    detector->setDelegate(&gone);
    detector->detectFacesInImage(blankPhoto(100, 100));
  }
  detector.reset();
  EXPECT_FALSE(alive.expired());  // the detection keeps it
  open.set_value();
  for (int i = 0; i < 500 && !alive.expired(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
  EXPECT_TRUE(alive.expired());
}

TEST(FaceDetectorTest, CentredFaceIsTheNearestAndTheFirstOfEquals) {
  const SizeF size(1000, 1000);
  const RectF left(300, 450, 100, 100), right(600, 450, 100, 100), far(0, 0, 100, 100);
  EXPECT_EQ(FaceDetector::getCenteredFaceInFaces({far, right, left}, size), right);
  EXPECT_EQ(FaceDetector::getCenteredFaceInFaces({far, left, right}, size), left);
  EXPECT_TRUE(FaceDetector::getCenteredFaceInFaces({}, size).isNull());
}

// Crops on the current device profile, restored after each test.
class FaceDetectorCropTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DeviceProfile::current(); }
  void TearDown() override { DeviceProfile::setCurrent(saved_); }
  static void use(const char* profile) { DeviceProfile::setCurrent(*DeviceProfile::named(QString::fromLatin1(profile))); }
  // A grey photo with a red square where the face is.
  static Image photoWithFace(int w, int h, RectF face) {
    QImage bitmap(w, h, QImage::Format_RGB32);
    bitmap.fill(Qt::gray);
    QPainter(&bitmap).fillRect(QRectF(face.x(), face.y(), face.width(), face.height()), Qt::red);
    return Image(bitmap);
  }
  DeviceProfile saved_;
};

struct CropCase {
  const char* profile;
  int w, h;
  RectF face;
  RectF faceRect;  // expected in the working photo
};

TEST_F(FaceDetectorCropTest, PlacesTheFaceAndClampsAtTheBorders) {
  const CropCase cases[] = {
      // Face in the middle of a large photo: 448 wide, centred at (320, 460.8).
      {"phone", 4000, 3000, RectF(1776, 1276, 448, 448), RectF(96, 236.8f, 448, 448)},
      {"phone-tall", 4000, 3000, RectF(1776, 1276, 448, 448), RectF(96, 236.8f, 448, 448)},
      // Same face in the top-left corner: the photo stays at the corner.
      {"phone", 4000, 3000, RectF(0, 0, 448, 448), RectF(0, 0, 448, 448)},
      // Bottom-right corner: the photo's far edges meet the canvas's.
      {"phone", 4000, 3000, RectF(3552, 2552, 448, 448), RectF(3552 - 3360, 2552 - 2040, 448, 448)},
      // A face so wide the photo is scaled to the working width: x0 is 0.
      {"phone", 1000, 3000, RectF(50, 1000, 900, 900), RectF(32, 172.8f, 576, 576)},
      // Tablet: 0.6 of the width, centre at 0.52 of the height.
      {"tablet", 4000, 3000, RectF(1769.6f, 1269.6f, 460.8f, 460.8f), RectF(153.6f, 302.08f, 460.8f, 460.8f)},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " face at " + std::to_string(c.face.x()));
    use(c.profile);
    const Image working = FaceDetector::getCroppedImage(photoWithFace(c.w, c.h, c.face), c.face);
    const RectF got = ChoicesManager::sharedManager().faceRect();
    EXPECT_NEAR(got.x(), c.faceRect.x(), 0.01f);
    EXPECT_NEAR(got.y(), c.faceRect.y(), 0.01f);
    EXPECT_NEAR(got.width(), c.faceRect.width(), 0.01f);
    EXPECT_NEAR(got.height(), c.faceRect.height(), 0.01f);
    const QImage& b = working.bitmap();
    EXPECT_EQ(b.size(), QSize(c.profile[0] == 't' ? 768 : 640, c.profile[0] == 't' ? 1024 : 960));
    EXPECT_EQ(QColor(b.pixel(int(got.midX()), int(got.midY()))), QColor(Qt::red));
    EXPECT_EQ(qAlpha(b.pixel(0, 0)), 255);  // no empty border
    EXPECT_EQ(qAlpha(b.pixel(b.width() - 1, b.height() - 1)), 255);
  }
}

TEST_F(FaceDetectorCropTest, ZeroWidthFaceStillFillsTheWorkingPhoto) {
  use("phone");
  const Image working = FaceDetector::getCroppedImage(photoWithFace(1000, 1000, RectF()), RectF(500, 500, 0, 0));
  EXPECT_TRUE(ChoicesManager::sharedManager().faceRect().isFinite());
  EXPECT_EQ(qAlpha(working.bitmap().pixel(0, 0)), 255);
}

TEST_F(FaceDetectorCropTest, NoFaceCropFillsAndCentres) {
  use("phone");
  // 1000 x 500, left half red: drawn 1920 x 960 centred, so the halves meet at x = 320.
  QImage bitmap(1000, 500, QImage::Format_RGB32);
  bitmap.fill(Qt::blue);
  QPainter(&bitmap).fillRect(0, 0, 500, 500, Qt::red);
  const QImage out = FaceDetector::getCroppedImageWithNoFaces(Image(bitmap)).bitmap();
  ASSERT_EQ(out.size(), QSize(640, 960));
  EXPECT_EQ(QColor(out.pixel(310, 480)), QColor(Qt::red));
  EXPECT_EQ(QColor(out.pixel(330, 480)), QColor(Qt::blue));
  EXPECT_EQ(qAlpha(out.pixel(0, 0)), 255);
}

TEST_F(FaceDetectorCropTest, ThumbnailStartsAtTheFaceCornerAndSpansItsWidth) {
  const Image photo = photoWithFace(400, 400, RectF(100, 100, 50, 50));
  const QImage thumb = FaceDetector::getThumbnailOfFace(RectF(100, 100, 50, 50), photo).bitmap();
  ASSERT_EQ(thumb.size(), QSize(200, 200));
  EXPECT_EQ(QColor(thumb.pixel(5, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(thumb.pixel(194, 194)), QColor(Qt::red));
  const QImage wider = FaceDetector::getThumbnailOfFace(RectF(100, 100, 100, 100), photo).bitmap();
  EXPECT_EQ(QColor(wider.pixel(150, 50)), QColor(Qt::gray));
}


TEST_F(FaceDetectorCropTest, AnOrientedPhotoCropsAsItsUprightPicture) {
  use("phone");
  const QImage stored = slowPattern(1200, 900);
  const RectF face(300, 350, 250, 250);
  for (int exif = 1; exif <= 8; ++exif) {
    SCOPED_TRACE("EXIF orientation " + std::to_string(exif));
    const Image oriented(stored, imageOrientationFromExif(exif));
    const Image upright(oriented.uprightBitmap());
    const QImage got = FaceDetector::getCroppedImage(oriented, face).bitmap();
    const RectF gotFace = ChoicesManager::sharedManager().faceRect();
    EXPECT_LE(maxDifference(got, FaceDetector::getCroppedImage(upright, face).bitmap()), 2);
    EXPECT_EQ(gotFace, ChoicesManager::sharedManager().faceRect());
    EXPECT_LE(maxDifference(FaceDetector::getThumbnailOfFace(face, oriented).bitmap(),
                            FaceDetector::getThumbnailOfFace(face, upright).bitmap()),
              2);
    EXPECT_LE(maxDifference(FaceDetector::getCroppedImageWithNoFaces(oriented).bitmap(),
                            FaceDetector::getCroppedImageWithNoFaces(upright).bitmap()),
              2);
  }
}

TEST_F(FaceDetectorCropTest, TheWorkingPhotoIsThePhotoDrawnWholeAndClipped) {
  // The crop reads only the part of the photo that lands on the canvas; the result
  // must be what drawing the whole scaled photo gives, up to resampling.
  use("phone");
  const QImage pattern = slowPattern(3000, 2000);
  const RectF faces[] = {RectF(1300, 700, 400, 400), RectF(0, 0, 900, 900), RectF(2601, 1701, 399, 299)};
  // 32-bit pixels are read in place, narrower ones from a copy of the part.
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Grayscale8}) {
    const QImage photo = pattern.convertToFormat(format);
    for (const RectF& face : faces) {
      SCOPED_TRACE("format " + std::to_string(format) + ", face at " + std::to_string(face.x()));
      const QImage got = FaceDetector::getCroppedImage(Image(photo), face).bitmap();
      const RectF placed = ChoicesManager::sharedManager().faceRect();
      const double t = placed.width() / face.width();
      const QRectF target(placed.x() - face.x() * t, placed.y() - face.y() * t, photo.width() * t, photo.height() * t);
      QImage whole(640, 960, QImage::Format_ARGB32_Premultiplied);
      whole.fill(Qt::transparent);
      QPainter painter(&whole);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(target, photo.scaled(int(std::ceil(target.width())), int(std::ceil(target.height())),
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      painter.end();
      EXPECT_LE(maxDifference(got, whole), 3);
    }
  }
}

// A large photo is decoded only as far as each step needs: the detector on a copy
// of the detection size reports what it reports on the whole photo, and the crop
// from the file draws what the crop of the decoded photo draws.
TEST(FaceDetectorTest, AReducedCopyReportsFacesInTheWholePhoto) {
  auto finder = std::make_shared<ScriptedFinder>();
  finder->answer = std::vector<FaceFeature>{
      feature(RectF(60, 200, 80, 80), PointF(80, 260), PointF(120, 260), PointF(100, 220))};
  const Image whole = blankPhoto(3264, 2448, ImageOrientation::Right);
  Recorder fromWhole;
  detect(finder, whole, fromWhole);
  ASSERT_EQ(FaceDetector::detectionCopySize(QSize(3264, 2448)), QSize(320, 240));

  const Image copy = blankPhoto(320, 240, ImageOrientation::Right);
  Recorder fromCopy;
  {
    auto detector = FaceDetector::create(finder);
    detector->setDelegate(&fromCopy);
    detector->detectFacesInImage(copy, QSize(3264, 2448));
  }
  QTimer::singleShot(10000, &fromCopy.loop, &QEventLoop::quit);
  fromCopy.loop.exec();
  // The copy was looked at as it is, upright.
  EXPECT_EQ(finder->seen.size(), QSize(240, 320));
  ASSERT_EQ(fromWhole.infos.size(), 1u);
  ASSERT_EQ(fromCopy.infos.size(), 1u);
  EXPECT_EQ(fromCopy.infos[0].bounds, fromWhole.infos[0].bounds);
  EXPECT_EQ(fromCopy.infos[0].leftEyePos, fromWhole.infos[0].leftEyePos);
  EXPECT_EQ(fromCopy.infos[0].mouthPos, fromWhole.infos[0].mouthPos);
  EXPECT_EQ(fromCopy.infos[0].thumbnail.bitmap().size(), QSize(200, 200));
}

TEST_F(FaceDetectorCropTest, AFileCropsAsItsDecodedPhotoDoes) {
  use("phone");
  const QByteArray plain = jpegOf(slowPattern(2400, 1600));
  const RectF faces[] = {RectF(900, 500, 500, 500), RectF(0, 0, 700, 700), RectF(2000, 1200, 399, 399)};
  for (int exif : {1, 6}) {
    const PhotoFile::OpenResult opened = PhotoFile::fromData(withSegment(plain, exifSegment(exif)), "photo.jpg");
    ASSERT_TRUE(opened.ok());
    const ImageLoadResult decoded = opened.file->decode();
    ASSERT_TRUE(decoded.ok());
    for (const RectF& face : faces) {
      SCOPED_TRACE("EXIF " + std::to_string(exif) + ", face at " + std::to_string(face.x()));
      const QImage expected = FaceDetector::getCroppedImage(decoded.image, face).bitmap();
      const RectF expectedFace = ChoicesManager::sharedManager().faceRect();
      const QImage got = FaceDetector::getCroppedImage(*opened.file, face).bitmap();
      EXPECT_EQ(ChoicesManager::sharedManager().faceRect(), expectedFace);
      EXPECT_LE(maxDifference(got, expected), 2);
    }
  }
}

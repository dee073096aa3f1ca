// The capture controller on the stand-ins: the bundled portrait played as the camera,
// a sine tone as the microphone, the real live renderer, and a pictures folder of the
// test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/LiveVideo/LiveStandIns.h"
#include "core/LiveVideo/OpenGLController.h"
#include "core/LiveVideo/VideoController.h"
#include "core/engine/ChoicesManager.h"
#include "platform/DeviceProfile.h"
#include "platform/DlibFaceFinder.h"
#include "platform/Log.h"
#include "platform/PrivateTempFolder.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MicrophoneDevices.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "tests/LiveVideo/LiveFaceScript.h"
#include "tests/platform/media/MovieProbe.h"

namespace {
const MicrophoneSource kSine = LiveStandIns::sineMicrophone();

CameraSource portraitCamera(int device = CameraSource::kFront) { return LiveStandIns::portraitCamera(device); }

// Spins the event loop until `done`, or a generous limit (a hang guard only).
template <class Pred>
bool spinUntil(Pred done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void spinFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Mean difference of the grey levels of two pictures over `area`.
double meanDifference(const QImage& a, const QImage& b, const QRect& area) {
  double sum = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
  return sum / (area.width() * area.height());
}

using LiveFaceScript::NoFaces;

// What the live screen does with the controller's news, noted.
class LiveScreenDouble : public VideoControllerDelegate {
 public:
  explicit LiveScreenDouble(VideoController*& controller) : controller_(controller) {}
  void findFaces(const std::vector<FaceFeature>& features, RectF box) override {
    ++detections;
    if (!features.empty()) {
      lastFaces = features;
      lastBox = box;
    }
  }
  void recordingDidStart() override { events.push_back("didStart"); }
  void recordingWillStop() override {
    events.push_back("willStop");
    controller_->freeze();  // as the live screen does: the last picture stays
  }
  void recordingDidStop() override { events.push_back("didStop"); }
  void recordingDidFailWithError(const ErrorInfo& e) override {
    events.push_back("didFail");
    error = e;
  }
  void videoDidFreezeWithImage(const QImage& image) override { frozen = image; }

  int detections = 0;
  std::vector<FaceFeature> lastFaces;
  RectF lastBox;
  std::vector<std::string> events;
  std::optional<ErrorInfo> error;
  QImage frozen;

 private:
  VideoController*& controller_;
};

// An album that refuses every write, as a photo library the user denied access to.
class RefusingAlbum : public PhotoAlbum {
 public:
  AlbumSaveResult saveImage(const QImage&, const QString&) override { return {false, {}, "refused"}; }
  AlbumSaveResult saveFile(const QString&, const QString&) override { return {false, {}, "refused"}; }
};

class VideoControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProfile_ = DeviceProfile::current();
    DeviceProfile::setCurrent(*DeviceProfile::named("phone-1x"));
    ASSERT_TRUE(dir_.isValid());
    PrivateTempFolder::setPathForTesting(dir_.filePath("private"));
    album_ = std::make_unique<FolderPhotoAlbum>(dir_.filePath("Pictures"));
    PhotoAlbum::setShared(album_.get());
    CameraDevices::setListForTesting(QList<CameraSource>{portraitCamera()});
    MicrophoneDevices::setListForTesting(QList<MicrophoneSource>{kSine});
    ChoicesManager::sharedManager().resetMarkers();
    renderer_ = std::make_unique<OpenGLController>();
    renderer_->setup();
  }
  void TearDown() override {
    controller_.reset();
    renderer_.reset();
    PhotoAlbum::setShared(nullptr);
    PrivateTempFolder::setPathForTesting(QString());
    CameraDevices::setListForTesting(std::nullopt);
    MicrophoneDevices::setListForTesting(std::nullopt);
    DeviceProfile::setCurrent(savedProfile_);
  }

  void makeController(std::shared_ptr<FaceFinder> finder = std::make_shared<NoFaces>()) {
    controller_ = std::make_unique<VideoController>(renderer_.get(), std::move(finder));
    raw_ = controller_.get();
    screen_ = std::make_unique<LiveScreenDouble>(raw_);
    controller_->setDelegate(screen_.get());
  }
  bool startAndShowPictures() {
    controller_->setupAndStartCaptureSession();
    return spinUntil([&] { return controller_->statistics().framesDisplayed >= 3; });
  }
  // Records about `ms` of live video, then stops and waits for the outcome.
  bool record(int ms) {
    controller_->startRecord();
    if (!spinUntil([&] { return hasEvent("didStart") || hasEvent("didFail"); })) return false;
    spinFor(ms);
    controller_->stopRecord();
    return spinUntil([&] { return hasEvent("didStop") || hasEvent("didFail"); });
  }
  bool hasEvent(const std::string& e) const {
    return std::find(screen_->events.begin(), screen_->events.end(), e) != screen_->events.end();
  }
  QStringList albumMovies() const {
    return QDir(dir_.filePath("Pictures/Tarvek Video")).entryList({"*.MOV"}, QDir::Files, QDir::Name);
  }

  QTemporaryDir dir_;
  DeviceProfile savedProfile_;
  std::unique_ptr<FolderPhotoAlbum> album_;
  std::unique_ptr<OpenGLController> renderer_;
  std::unique_ptr<VideoController> controller_;
  VideoController* raw_ = nullptr;
  std::unique_ptr<LiveScreenDouble> screen_;
};
}  // namespace

// The portrait played as the camera is shown through the renderer, sized for the
// movie, and its face is found, with the points in the frame's buffer pixels.
TEST_F(VideoControllerTest, ShowsFramesAndFindsThePortraitsFace) {
  makeController(DlibFaceFinder::shared());
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(controller_->videoFormatDescription().has_value());
  EXPECT_EQ(controller_->outputVideoDimension(), SizeF(320, 480));
  EXPECT_EQ(renderer_->snapshot().size(), QSize(320, 480));
  ASSERT_TRUE(spinUntil([&] { return !screen_->lastFaces.empty(); }));
  EXPECT_EQ(screen_->lastBox, RectF(0, 0, 480, 640));  // the 640 x 480 camera picture, turned
  const FaceFeature& face = screen_->lastFaces.front();
  ASSERT_TRUE(face.leftEyePosition && face.rightEyePosition && face.mouthPosition);
  // Buffer x runs down the upright picture and y along it from its left: the eyes are
  // above the mouth, the left eye nearer the picture's left, the face framed in the
  // middle as a selfie (eyes about 110 pixels apart).
  EXPECT_LT(face.leftEyePosition->x, face.mouthPosition->x - 60);
  EXPECT_LT(face.rightEyePosition->x, face.mouthPosition->x - 60);
  EXPECT_NEAR(face.rightEyePosition->y - face.leftEyePosition->y, 110, 15);
  const PointF centre = (*face.leftEyePosition + *face.rightEyePosition + *face.mouthPosition) * (1.0f / 3);
  EXPECT_NEAR(centre.x, 240, 20);
  EXPECT_NEAR(centre.y, 320, 20);
}

// Two recordings in a row, each into the album under a name of its own, each a movie
// with H.264 picture and AAC sound at the live view's size.
TEST_F(VideoControllerTest, RecordingsReachTheAlbumWithANewNameEachTime) {
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(spinUntil([&] { return controller_->audioFormatDescription().has_value(); }));
  ASSERT_TRUE(record(1500));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"didStart", "willStop", "didStop"}));
  EXPECT_EQ(controller_->status(), VideoController::kIdle);
  EXPECT_EQ(controller_->recorder(), nullptr);
  EXPECT_FALSE(screen_->frozen.isNull());
  ASSERT_EQ(albumMovies().size(), 1);

  screen_->events.clear();
  controller_->unfreeze();
  ASSERT_TRUE(spinUntil([&] { return controller_->videoFormatDescription().has_value(); }));
  ASSERT_TRUE(record(1000));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"didStart", "willStop", "didStop"}));
  const QStringList movies = albumMovies();
  ASSERT_EQ(movies.size(), 2);
  EXPECT_NE(movies[0], movies[1]);
  for (const QString& name : movies) {
    const MovieInfo info = probeMovie(dir_.filePath("Pictures/Tarvek Video/" + name));
    ASSERT_TRUE(info.opened) << name.toStdString();
    ASSERT_EQ(info.streams.size(), 2u);
    EXPECT_EQ(info.first(AVMEDIA_TYPE_VIDEO)->codec, "h264");
    EXPECT_EQ(info.first(AVMEDIA_TYPE_VIDEO)->width, 320);
    EXPECT_EQ(info.first(AVMEDIA_TYPE_VIDEO)->height, 480);
    EXPECT_EQ(info.first(AVMEDIA_TYPE_AUDIO)->codec, "aac");
  }
  EXPECT_EQ(controller_->lastSavedMoviePath(), dir_.filePath("Pictures/Tarvek Video/" + movies.last()));
}

TEST_F(VideoControllerTest, WithoutAMicrophoneTheMovieIsPictureOnly) {
  MicrophoneDevices::setListForTesting(QList<MicrophoneSource>{});
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  EXPECT_FALSE(controller_->hasMicrophone());
  ASSERT_TRUE(record(800));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"didStart", "willStop", "didStop"}));
  ASSERT_EQ(albumMovies().size(), 1);
  const MovieInfo info = probeMovie(dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first()));
  ASSERT_EQ(info.streams.size(), 1u);
  EXPECT_EQ(info.streams[0].codec, "h264");
}

// A stop that comes before the recorder is ready is kept: the recording still ends,
// with its first pictures, and the controller is idle again.
TEST_F(VideoControllerTest, AStopWhileStartingIsKept) {
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  controller_->startRecord();
  EXPECT_EQ(controller_->status(), VideoController::kStartingRecording);
  controller_->stopRecord();
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didStop") || hasEvent("didFail"); }));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"didStart", "willStop", "didStop"}));
  EXPECT_EQ(controller_->status(), VideoController::kIdle);
  ASSERT_EQ(albumMovies().size(), 1);
  EXPECT_TRUE(probeMovie(dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first())).opened);
}

// Starting before any picture was shown cannot record: it says so and stays idle,
// so that a later start works; a start while recording raises.
TEST_F(VideoControllerTest, AStartThatCannotGoOnNeverStaysStarting) {
  makeController();
  controller_->startRecord();
  EXPECT_EQ(controller_->status(), VideoController::kIdle);
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didFail"); }));
  screen_->events.clear();

  ASSERT_TRUE(startAndShowPictures());
  controller_->stopRecord();  // outside recording: nothing
  EXPECT_EQ(controller_->status(), VideoController::kIdle);
  controller_->startRecord();
  try {
    controller_->startRecord();
    ADD_FAILURE() << "a second start";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Already recording");
  }
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didStart"); }));
  spinFor(300);
  controller_->stopRecord();
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didStop"); }));
}

// A write the album refuses ends the recording with the photo library's
// access-denied code, which the live screen recognises.
TEST_F(VideoControllerTest, ARefusedAlbumWriteIsTheAccessDeniedPath) {
  RefusingAlbum refusing;
  PhotoAlbum::setShared(&refusing);
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(record(500));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"didStart", "willStop", "didFail"}));
  ASSERT_TRUE(screen_->error.has_value());
  EXPECT_EQ(screen_->error->code, VideoController::kPhotoLibraryAccessDeniedError);
  EXPECT_EQ(controller_->status(), VideoController::kIdle);
  PhotoAlbum::setShared(album_.get());
}

// Once stopped, nothing more reaches the screen, not even what was already posted.
TEST_F(VideoControllerTest, NothingArrivesAfterAStop) {
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(spinUntil([&] { return screen_->detections >= 2; }));
  controller_->stopAll();
  EXPECT_FALSE(controller_->isCapturing());
  const auto displayed = controller_->statistics().framesDisplayed;
  const int detections = screen_->detections;
  spinFor(400);
  EXPECT_EQ(controller_->statistics().framesDisplayed, displayed);
  EXPECT_EQ(screen_->detections, detections);
}

// With one camera there is nothing to flip to; with two the flip swaps the camera and
// the renderer's mirror, and the pictures go on.
TEST_F(VideoControllerTest, FlipsBetweenTwoCamerasOnly) {
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  EXPECT_FALSE(controller_->canFlipCamera());
  controller_->flipCamera();
  EXPECT_TRUE(controller_->getFrontCamera());
  EXPECT_TRUE(renderer_->frontCamera());

  CameraSource back{"lavfi", "testsrc=size=640x480:rate=15,realtime", "back", CameraSource::kRear};
  CameraDevices::setListForTesting(QList<CameraSource>{portraitCamera(), back});
  EXPECT_TRUE(controller_->canFlipCamera());
  controller_->flipCamera();
  EXPECT_FALSE(controller_->getFrontCamera());
  EXPECT_FALSE(renderer_->frontCamera());
  EXPECT_TRUE(controller_->isCapturing());
  const auto displayed = controller_->statistics().framesDisplayed;
  EXPECT_TRUE(spinUntil([&] { return controller_->statistics().framesDisplayed >= displayed + 3; }));
  EXPECT_FALSE(controller_->hasTorch());
}

// The controller going away mid-recording (the application quitting) finishes the
// movie and saves it: it opens, trailer and all.
TEST_F(VideoControllerTest, QuittingWhileRecordingKeepsTheMovie) {
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  controller_->startRecord();
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didStart"); }));
  spinFor(700);
  controller_.reset();
  ASSERT_EQ(albumMovies().size(), 1);
  const MovieInfo info = probeMovie(dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first()));
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.streams.size(), 2u);

  // Quitting while the recording is still starting ends it with nothing to save.
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  controller_->startRecord();
  EXPECT_TRUE(controller_->finishRecordingBeforeQuit());
  EXPECT_EQ(controller_->status(), VideoController::kIdle);
  controller_.reset();
  EXPECT_EQ(albumMovies().size(), 1);
}

namespace {
// The live screen's tracking at its simplest: every face found moves the session's
// eye and mouth points (view pixels, as the live screen writes them) so the renderer
// deforms it.
class FaceFollower : public LiveScreenDouble {
 public:
  FaceFollower(VideoController*& controller, OpenGLController& renderer)
      : LiveScreenDouble(controller), renderer_(renderer) {}
  void findFaces(const std::vector<FaceFeature>& features, RectF box) override {
    LiveScreenDouble::findFaces(features, box);
    if (features.empty() || !features[0].leftEyePosition || !features[0].rightEyePosition ||
        !features[0].mouthPosition)
      return;
    const SizeF view = renderer_.view()->frame().size;
    const float s = renderer_.view()->contentScaleFactor();
    const float bw = box.width(), bh = box.height();
    float l, offX = 0, offY = 0;
    if (bw / bh > view.height / view.width) {
      l = view.width / bh;
      offY = (bw * l - view.height) / 2;
    } else {
      l = view.height / bw;
      offX = (bh * l - view.width) / 2;
    }
    const auto toView = [&](PointF p) { return PointF((l * p.y - offX) * s, (l * p.x - offY) * s); };
    ChoicesManager& session = ChoicesManager::sharedManager();
    session.setEyeLPos(toView(*features[0].leftEyePosition));
    session.setEyeRPos(toView(*features[0].rightEyePosition));
    session.setMouthPos(toView(*features[0].mouthPosition));
  }

 private:
  OpenGLController& renderer_;
};
}  // namespace

// Five seconds of the portrait camera and the sine microphone, its face followed:
// the movie in the album opens with both streams, and its pictures show the face
// deformed where the live view's undeformed picture is not.
TEST_F(VideoControllerTest, RecordsTheDeformedFaceWithSound) {
  makeController(DlibFaceFinder::shared());
  auto follower = std::make_unique<FaceFollower>(raw_, *renderer_);
  controller_->setDelegate(follower.get());
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(spinUntil([&] { return follower->detections >= 2 && !follower->lastFaces.empty(); }));
  const QImage undeformedView = [&] {
    OpenGLController plain;
    plain.setup();
    plain.setFrontCamera(true);
    plain.view()->setContentScaleFactor(1.0f);
    CameraCapture camera;
    camera.open(portraitCamera());
    plain.displayVideo(camera.readSampleBuffer());
    return plain.snapshot();
  }();
  controller_->startRecord();
  ASSERT_TRUE(spinUntil([&] { return follower->events.size() >= 1; }));
  spinFor(5000);
  controller_->stopRecord();
  ASSERT_TRUE(spinUntil([&] { return follower->events.size() >= 3; }));
  EXPECT_EQ(follower->events, (std::vector<std::string>{"didStart", "willStop", "didStop"}));
  ASSERT_EQ(albumMovies().size(), 1);
  const QString movie = dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first());
  const MovieInfo info = probeMovie(movie);
  ASSERT_EQ(info.streams.size(), 2u);
  // About the five seconds (a loaded machine shows the first picture late); the exact
  // duration is the recorder's own test.
  const double duration = info.first(AVMEDIA_TYPE_VIDEO)->duration;
  EXPECT_GT(duration, 3.0);
  EXPECT_LT(duration, 5.5);
  QImage picture;
  decodeMoviePictures(movie, duration - 0.5, &picture);
  ASSERT_EQ(picture.size(), QSize(320, 480));
  // The deformation widens the lower face; the top of the picture stays as it is
  // (up to the movie's compression).
  const double top = meanDifference(picture, undeformedView, QRect(0, 0, 320, 60));
  const double lowerFace = meanDifference(picture, undeformedView, QRect(40, 260, 240, 150));
  EXPECT_LT(top, 6.0);
  EXPECT_GT(lowerFace, 3 * top);
}

// The capture controller on the stand-ins: the bundled portrait played as the camera,
// a sine tone as the microphone, the real live renderer, and a pictures folder of the
// test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "core/LiveVideo/LiveStandIns.h"
#include "core/LiveVideo/OpenGLController.h"
#include "core/LiveVideo/RecordedMovie.h"
#include "core/LiveVideo/VideoController.h"
#include "core/engine/ChoicesManager.h"
#include "platform/DeviceProfile.h"
#include "platform/DlibFaceFinder.h"
#include "platform/LibraryFolder.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/PrivateTempFolder.h"
#include "platform/QuickTimeRecovery.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MicrophoneDevices.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "tests/LiveVideo/LiveFaceScript.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/platform/media/MovieProbe.h"

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {
const MicrophoneSource kSine = LiveStandIns::sineMicrophone();

CameraSource portraitCamera(int device = CameraSource::kFront) { return LiveStandIns::portraitCamera(device); }

// Spins the event loop until `done`, or a generous limit (a hang guard only: a
// sanitized build on a loaded machine reads the face model alone for half a minute).
template <class Pred>
bool spinUntil(Pred done, int ms = 120000) {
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
  void captureDidFailWithError(const ErrorInfo& e) override { captureErrors.push_back(e); }
  void movieSaveDidFinish(const std::optional<ErrorInfo>& e) override {
    events.push_back(e ? "saveAgainFailed" : "savedAgain");
  }

  int detections = 0;
  std::vector<FaceFeature> lastFaces;
  RectF lastBox;
  std::vector<std::string> events;
  std::optional<ErrorInfo> error;
  std::vector<ErrorInfo> captureErrors;
  QImage frozen;

 private:
  VideoController*& controller_;
};

// An album that refuses every write, as a photo library the user denied access to.
class RefusingAlbum : public PhotoAlbum {
 public:
  AlbumSaveResult saveImage(const QImage&, const QString&) override { return {false, {}, "EACCES on the album folder", "Tarvek may not write there."}; }
  AlbumSaveResult saveFile(const QString&, const QString&, const QDateTime&) override { return {false, {}, "EACCES on the album folder", "Tarvek may not write there."}; }
};

class VideoControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProfile_ = DeviceProfile::current();
    DeviceProfile::setCurrent(*DeviceProfile::named("phone-1x"));
    ASSERT_TRUE(dir_.isValid());
    PrivateTempFolder::setPathForTesting(dir_.filePath("private"));
    LibraryFolder::setRootForTesting(dir_.filePath("Library"));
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
    LibraryFolder::setRootForTesting(QString());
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
  // Records `ms` of live video's worth of pictures (15 a second), however long a
  // loaded machine takes over them, then stops and waits for the outcome.
  bool record(int ms) {
    controller_->startRecord();
    if (!spinUntil([&] { return hasEvent("didStart") || hasEvent("didFail"); })) return false;
    if (!recordPictures(std::max(1, ms * 15 / 1000))) return false;
    controller_->stopRecord();
    return spinUntil([&] { return hasEvent("didStop") || hasEvent("didFail"); });
  }
  // Waits until `count` more pictures went to the recording (or it failed).
  bool recordPictures(long long count) {
    const long long before = controller_->statistics().picturesRecorded;
    return spinUntil(
        [&] { return controller_->statistics().picturesRecorded >= before + count || hasEvent("didFail"); });
  }
  bool hasEvent(const std::string& e) const {
    return std::find(screen_->events.begin(), screen_->events.end(), e) != screen_->events.end();
  }
  QStringList albumMovies() const {
    return QDir(dir_.filePath("Pictures/Tarvek Video")).entryList({"*.MOV"}, QDir::Files, QDir::Name);
  }
  // The recordings kept outside the album.
  QStringList keptFolders() const {
    return QDir(RecordedMovie::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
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
  ASSERT_TRUE(recordPictures(4));
  controller_->stopRecord();
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didStop"); }));
}

// A write the album refuses ends the recording with the photo library's
// access-denied code, which the live screen recognises, and the album's reason. The
// movie is kept, whole, where it plays; saved again once the album takes it, it
// moves there.
TEST_F(VideoControllerTest, ARefusedAlbumWriteIsTheAccessDeniedPath) {
  RefusingAlbum refusing;
  PhotoAlbum::setShared(&refusing);
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(record(500));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"didStart", "willStop", "didFail"}));
  ASSERT_TRUE(screen_->error.has_value());
  EXPECT_EQ(screen_->error->code, VideoController::kPhotoLibraryAccessDeniedError);
  // The person is told the album's reason in plain words, not the detail for the log.
  EXPECT_TRUE(screen_->error->localizedFailureReason.contains("Tarvek may not write there."));
  EXPECT_FALSE(screen_->error->localizedFailureReason.contains("EACCES"));
  EXPECT_EQ(controller_->status(), VideoController::kIdle);

  EXPECT_TRUE(controller_->hasUnsavedMovie());
  const QString kept = controller_->getNSURL();
  EXPECT_TRUE(kept.startsWith(RecordedMovie::root()));
  EXPECT_TRUE(QuickTimeRecovery::inspect(kept).isWhole());
  EXPECT_TRUE(probeMovie(kept).opened);
  EXPECT_FALSE(QFile::exists(QFileInfo(kept).dir().filePath(RecordedMovie::kJournalFileName)));

  screen_->events.clear();
  controller_->saveMovieAgain();
  ASSERT_TRUE(spinUntil([&] { return !screen_->events.empty(); }));
  EXPECT_EQ(screen_->events, std::vector<std::string>{"saveAgainFailed"});
  EXPECT_TRUE(QFile::exists(kept));

  PhotoAlbum::setShared(album_.get());
  screen_->events.clear();
  controller_->saveMovieAgain();
  ASSERT_TRUE(spinUntil([&] { return !screen_->events.empty(); }));
  EXPECT_EQ(screen_->events, std::vector<std::string>{"savedAgain"});
  ASSERT_EQ(albumMovies().size(), 1);
  EXPECT_EQ(controller_->getNSURL(), dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first()));
  EXPECT_FALSE(controller_->hasUnsavedMovie());
  EXPECT_TRUE(keptFolders().isEmpty()) << "nothing kept once the album has it";
}

// A refused movie outlives the controller (the program quitting): the next start
// finds it, whole and not cut off, while the running copy that recorded it keeps it
// to itself.
TEST_F(VideoControllerTest, ARefusedMovieSurvivesTheQuitForTheNextStart) {
  RefusingAlbum refusing;
  PhotoAlbum::setShared(&refusing);
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(record(600));
  ASSERT_TRUE(controller_->hasUnsavedMovie());
  EXPECT_TRUE(RecordedMovie::claimLeftovers().empty()) << "still this controller's";
  controller_.reset();
  PhotoAlbum::setShared(album_.get());

  std::vector<std::unique_ptr<RecordedMovie>> left = RecordedMovie::claimLeftovers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0]->wasCutOff());
  EXPECT_TRUE(probeMovie(left[0]->moviePath()).opened);
  EXPECT_TRUE(left[0]->saveToAlbum().ok);
  EXPECT_EQ(albumMovies().size(), 1);
  EXPECT_TRUE(keptFolders().isEmpty());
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
  ASSERT_TRUE(recordPictures(10));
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
  // The movie has a sound track only when the microphone's first sound came before
  // the start, which a loaded machine can delay past the first pictures.
  ASSERT_TRUE(spinUntil([&] { return controller_->audioFormatDescription().has_value(); }));
  QElapsedTimer recording;
  recording.start();
  controller_->startRecord();
  ASSERT_TRUE(spinUntil([&] { return follower->events.size() >= 1; }));
  ASSERT_TRUE(recordPictures(75));  // five seconds of the camera's 15 a second
  controller_->stopRecord();
  ASSERT_TRUE(spinUntil([&] { return follower->events.size() >= 3; }));
  const double recordedFor = recording.elapsed() / 1000.0;
  EXPECT_EQ(follower->events, (std::vector<std::string>{"didStart", "willStop", "didStop"}));
  ASSERT_EQ(albumMovies().size(), 1);
  const QString movie = dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first());
  const MovieInfo info = probeMovie(movie);
  ASSERT_EQ(info.streams.size(), 2u);
  // At least the 75 pictures' five seconds (more when a loaded machine dropped some on
  // the way), and no longer than the recording was under way; the exact duration is
  // the recorder's own test.
  const double duration = info.first(AVMEDIA_TYPE_VIDEO)->duration;
  EXPECT_GT(duration, 4.7);
  EXPECT_LT(duration, recordedFor + 0.5);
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

// A camera that cannot be opened, or none at all, is told as "no camera"; a missing
// microphone, or one that does not open, as recording without sound, in plain words.
TEST_F(VideoControllerTest, AMissingCameraOrMicrophoneIsTold) {
  struct Case {
    const char* what;
    QList<CameraSource> cameras;
    QList<MicrophoneSource> microphones;
    std::vector<int> told;
    bool capturing;
  };
  const CameraSource broken{"lavfi", "no_such_source", "broken", CameraSource::kFront};
  const MicrophoneSource deaf{"alsa", "no_such_card", "deaf"};
  const Case cases[] = {
      {"no camera listed", {}, {kSine}, {VideoController::kNoCameraError}, false},
      {"a camera that does not open", {broken}, {kSine}, {VideoController::kNoCameraError}, false},
      {"no microphone", {portraitCamera()}, {}, {VideoController::kNoMicrophoneError}, true},
      {"a microphone that does not open", {portraitCamera()}, {deaf}, {VideoController::kNoMicrophoneError}, true},
      {"camera and microphone", {portraitCamera()}, {kSine}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraDevices::setListForTesting(c.cameras);
    MicrophoneDevices::setListForTesting(c.microphones);
    makeController();
    controller_->setupAndStartCaptureSession();
    spinUntil([&] {
      return screen_->captureErrors.size() >= c.told.size() && controller_->isCapturing() == c.capturing;
    });
    EXPECT_EQ(controller_->isCapturing(), c.capturing);
    std::vector<int> told;
    for (const ErrorInfo& e : screen_->captureErrors) {
      told.push_back(e.code);
      EXPECT_FALSE(e.localizedDescription.isEmpty());
      EXPECT_FALSE(e.localizedFailureReason.isEmpty());
      // In plain words: the device's own error text is for the log.
      if (e.code == VideoController::kNoMicrophoneError)
        EXPECT_EQ(e.localizedFailureReason, LocalizedTexts::text("live no microphone reason"));
    }
    EXPECT_EQ(told, c.told);
    controller_.reset();
  }
}

// A camera that stops mid-recording says so and ends the recording, which is saved
// with what it recorded; a microphone that stops says so and the recording goes on.
TEST_F(VideoControllerTest, ADeviceThatStopsMidRecordingIsTold) {
  const CameraSource ending{"lavfi", "testsrc=size=640x480:rate=15:duration=2.5,realtime", "ending",
                            CameraSource::kFront};
  const MicrophoneSource fading{"lavfi", "sine=frequency=440:sample_rate=44100:duration=1.5,arealtime", "fading"};
  CameraDevices::setListForTesting(QList<CameraSource>{ending});
  MicrophoneDevices::setListForTesting(QList<MicrophoneSource>{fading});
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(spinUntil([&] { return controller_->audioFormatDescription().has_value(); }));
  controller_->startRecord();
  // The camera's clip runs in real time from its start, so how much of it is left to
  // record depends on how busy the machine was before the recording began: the movie
  // is held to the time the recording actually lasted, not to a fixed length.
  QElapsedTimer recording;
  recording.start();
  // Nobody stops it: the camera's end does.
  ASSERT_TRUE(spinUntil([&] { return hasEvent("willStop") || hasEvent("didFail"); }));
  const double recorded = recording.elapsed() / 1000.0;
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didStop") || hasEvent("didFail"); }));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"didStart", "willStop", "didStop"}));
  std::vector<int> told;
  for (const ErrorInfo& e : screen_->captureErrors) told.push_back(e.code);
  EXPECT_EQ(told, (std::vector<int>{VideoController::kMicrophoneStoppedError, VideoController::kCameraStoppedError}));
  EXPECT_FALSE(controller_->isCapturing());
  ASSERT_EQ(albumMovies().size(), 1);
  const MovieInfo info = probeMovie(dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first()));
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.count(AVMEDIA_TYPE_AUDIO), 1) << "the sound up to the microphone's end, then silence";
  EXPECT_GT(info.first(AVMEDIA_TYPE_VIDEO)->duration, 0.5 * recorded) << "recording lasted " << recorded << " s";
}

namespace {
constexpr char kRecorderFolder[] = "TARVEK_TEST_RECORDER_FOLDER";
}  // namespace

// Files that stop growing mid-recording (a full disk) end the recording with its
// reason; what was written whole until then still reaches the album.
TEST_F(VideoControllerTest, AMovieThatCannotBeWrittenKeepsWhatWasWritten) {
  if (FileSizeLimit::rerunWithLimit(400 * 1024)) return;
  makeController();
  ASSERT_TRUE(startAndShowPictures());
  ASSERT_TRUE(spinUntil([&] { return controller_->audioFormatDescription().has_value(); }));
  controller_->startRecord();
  ASSERT_TRUE(spinUntil([&] { return hasEvent("didFail"); }, 60000)) << "the file stops growing within seconds";
  ASSERT_TRUE(screen_->error.has_value());
  EXPECT_EQ(screen_->error->code, VideoController::kRecordingNotWrittenError);
  EXPECT_EQ(screen_->error->localizedDescription, LocalizedTexts::text("recording not written title"));
  EXPECT_TRUE(screen_->error->localizedFailureReason.contains(LocalizedTexts::text("file error disk full")))
      << screen_->error->localizedFailureReason.toStdString();
  EXPECT_TRUE(screen_->error->localizedFailureReason.contains(LocalizedTexts::text("recording part saved")));
  EXPECT_EQ(controller_->status(), VideoController::kIdle);
  ASSERT_EQ(albumMovies().size(), 1);
  const QString movie = dir_.filePath("Pictures/Tarvek Video/" + albumMovies().first());
  const MovieInfo info = probeMovie(movie);
  ASSERT_TRUE(info.opened);
  EXPECT_EQ(info.count(AVMEDIA_TYPE_AUDIO), 1);
  EXPECT_GT(decodeMoviePictures(movie).size(), 15u) << "more than the first second";
  EXPECT_TRUE(keptFolders().isEmpty());
}

// Recorders killed at random moments (SIGKILL: no clean-up at all): this test program
// runs itself again as the recorder, which tells each picture it hands to the movie;
// it is killed once a number of pictures chosen at random has been told. The movie it
// leaves opens, holds the pictures up to about the kill, and is found at the next
// start as a recording that was cut off.
TEST_F(VideoControllerTest, ARecorderKilledAtRandomMomentsLeavesAMovieThatOpens) {
  if (qEnvironmentVariableIsSet(kRecorderFolder)) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    LibraryFolder::setRootForTesting(qEnvironmentVariable(kRecorderFolder));
    makeController();
    ASSERT_TRUE(startAndShowPictures());
    ASSERT_TRUE(spinUntil([&] { return controller_->audioFormatDescription().has_value(); }));
    controller_->startRecord();
    long long told = 0;
    for (;;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (hasEvent("didFail")) {
        ADD_FAILURE() << "the recording failed: " << screen_->error->localizedDescription.toStdString();
        return;
      }
      const long long recorded = controller_->statistics().picturesRecorded;
      if (recorded == told) continue;
      told = recorded;
      std::printf("%lld\n", told);
      std::fflush(stdout);
    }
  }
  QRandomGenerator random(26);  // fixed seed: the same moments every run
  for (int kill = 0; kill < 4; ++kill) {
    const int atPicture = 30 + int(random.bounded(50));
    SCOPED_TRACE(atPicture);
    QTemporaryDir root;
    QProcess recorder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRecorderFolder, root.path());
    recorder.setProcessEnvironment(env);
    recorder.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=VideoControllerTest.ARecorderKilledAtRandomMomentsLeavesAMovieThatOpens")});
    ASSERT_TRUE(recorder.waitForStarted());
    int told = 0;
    // A hang guard only: a recorder that tells no new picture for two minutes is stuck.
    QElapsedTimer sinceLastTold;
    sinceLastTold.start();
    while (told < atPicture && recorder.state() == QProcess::Running && sinceLastTold.elapsed() < 120000) {
      if (!recorder.canReadLine()) recorder.waitForReadyRead(1000);
      while (recorder.canReadLine()) {
        told = recorder.readLine().trimmed().toInt();
        sinceLastTold.restart();
      }
    }
    ASSERT_EQ(recorder.state(), QProcess::Running) << recorder.readAllStandardError().toStdString();
    ASSERT_GE(told, atPicture) << "the recorder got stuck: " << recorder.readAllStandardError().toStdString();
    ::kill(pid_t(recorder.processId()), SIGKILL);
    recorder.waitForFinished(-1);

    LibraryFolder::setRootForTesting(root.path());
    std::vector<std::unique_ptr<RecordedMovie>> left = RecordedMovie::claimLeftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0]->wasCutOff());
    const QString movie = left[0]->moviePath();
    const MovieInfo info = probeMovie(movie);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(info.count(AVMEDIA_TYPE_AUDIO), 1);
    // The pictures still queued for the encoder, inside it and in the fragment under
    // way are lost: about a second, two on a loaded machine.
    const int kept = int(decodeMoviePictures(movie).size());
    EXPECT_GE(kept, told - 30) << "told " << told;
    EXPECT_LE(kept, told);
  }
}

// Live video as a person walks it through the whole application window, with real
// clicks: the home screen's live button, the guide leading the portrait stand-in
// camera's face into the deformation (dlib finds it on every frame, for real), a
// recording with the sine stand-in microphone saved into the album, the movie
// played back, and the way home. Time for the screen is virtual, stepped only as far
// as real detections keep up with it; the recording itself runs in real time.
// Screens are saved to $TARVEK_SCREENSHOT_DIR when set.
#include <QDir>
#include <QTemporaryDir>

#include "app/HomeViewController.h"
#include "app/KelvoAppDelegate.h"
#include "core/LiveVideo/LiveStandIns.h"
#include "core/LiveVideo/LiveVideoViewController.h"
#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryManager.h"
#include "platform/DlibFaceFinder.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ServeUntil.h"
#include "platform/UserDefaults.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MicrophoneDevices.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/media/SoundOutput.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "screens/MarkersTestClock.h"
#include "tests/platform/media/MovieProbe.h"

namespace {

using namespace RealInput;

class LiveVideoJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    savedProfile_ = DeviceProfile::current();
    DeviceProfile::setCurrent(*DeviceProfile::named("phone"));
    Scheduler::setCurrent(&clock_);
    LibraryManager::sharedManager().setFolders(temp_.filePath("docs"), temp_.filePath("caches"));
    UserDefaults::setStandardUserDefaultsFile(temp_.filePath("defaults.ini"));
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    PhotoAlbum::setShared(&album_);
    CameraDevices::setListForTesting(QList<CameraSource>{LiveStandIns::portraitCamera()});
    MicrophoneDevices::setListForTesting(QList<MicrophoneSource>{LiveStandIns::sineMicrophone()});
    SoundOutput::setCandidatesForTesting(QList<SoundOutput::Device>{{"wav", temp_.filePath("speakers.wav"), "wav"}});
    ChoicesManager::sharedManager().reset();
    DlibFaceFinder::shared()->startLoading();
  }
  void TearDown() override {
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SoundOutput::setCandidatesForTesting(std::nullopt);
    MicrophoneDevices::setListForTesting(std::nullopt);
    CameraDevices::setListForTesting(std::nullopt);
    PhotoAlbum::setShared(nullptr);
    PrivateTempFolder::setPathForTesting(QString());
    UserDefaults::setStandardUserDefaultsFile(QString());
    ChoicesManager::sharedManager().reset();
    Scheduler::setCurrent(nullptr);
    DeviceProfile::setCurrent(savedProfile_);
  }

  QWidget* window() const { return app_->window(); }
  NavigationController* nav() const { return app_->navigationController(); }

  // Virtual time in short steps, the main thread's queue served on the way.
  void step(double seconds) {
    for (double done = 0.0; done < seconds - 1e-9; done += 0.02) {
      clock_.advance(std::min(0.02, seconds - done));
      QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Virtual time moves on a tenth of a second for each real detection that arrives,
  // until `done` holds or `seconds` of virtual time have passed.
  bool followDetections(double seconds, const std::function<bool()>& done) {
    VideoController* capture = live_->videoController();
    for (double t = 0; t < seconds; t += 0.1) {
      if (done()) return true;
      const long long before = capture->statistics().framesAnalysed;
      if (!serveUntil([&] { return capture->statistics().framesAnalysed > before; })) return false;
      step(0.1);
    }
    return done();
  }
  void shoot(const char* what) {
    const QString dir = qEnvironmentVariable("TARVEK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    EXPECT_TRUE(app_->window()->savePng(QDir(dir).filePath(QStringLiteral("live-journey-%1.png").arg(what))));
  }
  QStringList albumMovies() const {
    return QDir(temp_.filePath("Pictures/Tarvek Video")).entryList({"*.MOV"}, QDir::Files);
  }

  QTemporaryDir temp_;
  MarkersTestClock clock_;
  DeviceProfile savedProfile_;
  FolderPhotoAlbum album_{temp_.filePath("Pictures")};
  std::unique_ptr<KelvoAppDelegate> app_;
  LiveVideoViewController* live_ = nullptr;
};

TEST_F(LiveVideoJourney, GuidedToTheFaceRecordedAndPlayedBack) {
  app_ = std::make_unique<KelvoAppDelegate>([this] { return 1000.0 + clock_.now(); });
  app_->applicationDidFinishLaunching();
  step(1.0);
  auto* home = dynamic_cast<HomeViewController*>(nav()->topViewController());
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(wholeWithinReach(home->startLiveVideoButton()));
  click(home->startLiveVideoButton());
  step(0.6);
  live_ = dynamic_cast<LiveVideoViewController*>(nav()->topViewController());
  ASSERT_NE(live_, nullptr) << "the live button opens the live screen";
  ASSERT_TRUE(live_->videoController()->isCapturing());
  shoot("1-idle");

  // The stand-in's face sits where the guide wants it: the guide takes it in.
  const auto status = [this] { return live_->status(); };
  ASSERT_TRUE(followDetections(4, [&] { return status() == LiveTrackingStateMachine::kStabilizing; }));
  ASSERT_TRUE(followDetections(1, [&] { return live_->stabilizeMarkerMouth()->isVisible(); }));
  // The markers sit on the face, near where the guide wants it.
  const PointF mouth = live_->stabilizeMarkerMouth()->center();
  EXPECT_NEAR(mouth.x, 160, 25);
  EXPECT_GT(mouth.y, 240);
  shoot("2-stabilizing");
  ASSERT_TRUE(followDetections(3, [&] { return status() == LiveTrackingStateMachine::kValidating; }));
  shoot("3-validating");
  ASSERT_TRUE(followDetections(3, [&] { return status() == LiveTrackingStateMachine::kTransforming; }));
  EXPECT_FALSE(ChoicesManager::sharedManager().mouthPos().isZero()) << "the deformation is on the face";
  followDetections(0.6, [] { return false; });  // the record button slides in
  shoot("4-transforming");

  ASSERT_TRUE(wholeWithinReach(live_->recordButton()));
  click(live_->recordButton());
  ASSERT_TRUE(serveUntil([&] { return live_->recordButton()->isBlinking(); })) << "the recording starts";
  followDetections(1.5, [] { return false; });
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kRecording);
  shoot("5-recording");
  click(live_->recordButton());
  ASSERT_TRUE(serveUntil([&] { return status() == LiveTrackingStateMachine::kPlayer; })) << "saved, then the player";
  step(0.6);
  shoot("6-player");

  ASSERT_EQ(albumMovies().size(), 1);
  const MovieInfo info = probeMovie(temp_.filePath("Pictures/Tarvek Video/" + albumMovies().first()));
  ASSERT_TRUE(info.opened);
  ASSERT_EQ(info.count(AVMEDIA_TYPE_VIDEO), 1);
  ASSERT_EQ(info.count(AVMEDIA_TYPE_AUDIO), 1) << "recorded with the microphone's sound";
  EXPECT_EQ(info.first(AVMEDIA_TYPE_VIDEO)->width, 320);
  EXPECT_GT(info.first(AVMEDIA_TYPE_VIDEO)->duration, 0.5);

  ASSERT_TRUE(wholeWithinReach(live_->playButton()));
  click(live_->playButton());
  step(0.7);
  auto* player = dynamic_cast<MoviePlayerViewController*>(nav()->modalViewController());
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->currentPicture().size(), QSize(320, 480));
  shoot("7-playing");
  step(info.first(AVMEDIA_TYPE_VIDEO)->duration + 1.0);
  EXPECT_EQ(nav()->modalViewController(), nullptr) << "the player closes at the movie's end";
  int rate = 0;
  EXPECT_NEAR(double(decodeMovieSound(temp_.filePath("speakers.wav"), &rate).size()) / 44100,
              info.first(AVMEDIA_TYPE_AUDIO)->duration, 0.2)
      << "the movie's sound went out";

  click(live_->backButton());
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  step(0.6);
  shoot("8-back-to-the-guide");
  click(live_->backButton());
  step(0.6);
  EXPECT_EQ(nav()->topViewController(), home);
}

}  // namespace

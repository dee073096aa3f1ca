// Live video as a person walks it through the whole application window, with real
// clicks: the home screen's live button, the guide leading the portrait stand-in
// camera's face into the deformation (dlib finds it on every frame, for real), a
// recording with the sine stand-in microphone saved into the album, the movie
// played back, and the way home. Time for the screen is virtual, stepped only as far
// as real detections keep up with it; the recording itself runs in real time.
// Screens are saved to $TARVEK_SCREENSHOT_DIR when set.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/HomeViewController.h"
#include "app/KelvoAppDelegate.h"
#include "core/LiveVideo/LiveStandIns.h"
#include "core/LiveVideo/LiveVideoViewController.h"
#include "core/LiveVideo/RecordedMovie.h"
#include "core/LiveVideo/UnsavedMoviesOffer.h"
#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryManager.h"
#include "platform/DlibFaceFinder.h"
#include "platform/LibraryFolder.h"
#include "platform/LocalizedTexts.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/ServeUntil.h"
#include "platform/UserDefaults.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MicrophoneDevices.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/media/SoundOutput.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NoticeView.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "screens/MarkersTestClock.h"
#include "tests/platform/media/MovieProbe.h"
#include "tests/platform/media/TestMovie.h"
#include "tests/support/FileSizeLimit.h"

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
    LibraryFolder::setRootForTesting(temp_.filePath("Library"));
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
    delete offer_;
    KelvoAppDelegate::setExtras({});
    SoundOutput::setCandidatesForTesting(std::nullopt);
    MicrophoneDevices::setListForTesting(std::nullopt);
    CameraDevices::setListForTesting(std::nullopt);
    PhotoAlbum::setShared(nullptr);
    LibraryFolder::setRootForTesting(QString());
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
  // The home screen's live button clicked: the live screen, capturing.
  void openLiveScreen() {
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
  }
  // Guided by the stand-in's face until the record button is in.
  void goLive() {
    const auto status = [this] { return live_->status(); };
    ASSERT_TRUE(followDetections(4, [&] { return status() == LiveTrackingStateMachine::kStabilizing; }));
    ASSERT_TRUE(followDetections(3, [&] { return status() == LiveTrackingStateMachine::kValidating; }));
    ASSERT_TRUE(followDetections(3, [&] { return status() == LiveTrackingStateMachine::kTransforming; }));
    followDetections(0.6, [] { return false; });  // the record button slides in
  }
  // The one alert that comes on screen, once faded in; nullptr when none comes.
  AlertView* alert() {
    QList<AlertView*> alerts;
    if (!serveUntil([&] {
          alerts = window()->findChildren<AlertView*>();
          return !alerts.isEmpty();
        }))
      return nullptr;
    EXPECT_EQ(alerts.size(), 1);
    step(ButtonPanel::kFadeDuration + 0.05);
    return alerts.first();
  }
  // A click on the alert's button of that title, and the alert fades out.
  void press(AlertView* alert, const QString& button) {
    ASSERT_NE(alert, nullptr);
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
      if (alert->buttonTitleAtIndex(i) != button) continue;
      ASSERT_TRUE(wholeWithinReach(alert->buttonAtIndex(i)));
      click(alert->buttonAtIndex(i));
      step(ButtonPanel::kFadeDuration + 0.05);
      return;
    }
    FAIL() << "no button " << button.toStdString();
  }
  // The alert that comes on screen: its title and message noted, OK clicked.
  void answerAlert(QString* title, QString* message) {
    AlertView* shown = alert();
    ASSERT_NE(shown, nullptr);
    *title = shown->title();
    *message = shown->message();
    press(shown, LocalizedTexts::text("ok"));
  }
  // The application started again, as far as its home screen, with the check of
  // the movies earlier runs left.
  void launch() {
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KelvoAppDelegate::Extras extras;
    extras.keptMoviesCheck = [this] {
      offer_ = UnsavedMoviesOffer::start();
      QObject::connect(offer_, &UnsavedMoviesOffer::finished, [this] { offer_ = nullptr; });
    };
    KelvoAppDelegate::setExtras(extras);
    app_ = std::make_unique<KelvoAppDelegate>([this] { return 1000.0 + clock_.now(); });
    app_->applicationDidFinishLaunching();
  }
  QStringList kept() const {
    return QDir(RecordedMovie::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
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
  UnsavedMoviesOffer* offer_ = nullptr;
};

TEST_F(LiveVideoJourney, GuidedToTheFaceRecordedAndPlayedBack) {
  openLiveScreen();
  auto* home = dynamic_cast<HomeViewController*>(nav()->viewControllers().front().get());
  ASSERT_NE(home, nullptr);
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

namespace {

// Live video that cannot run here: a camera that is listed but does not open, or a
// renderer that cannot start (its shaders missing from the installation). The live
// screen says why at once, in plain words, without the guide asking for a face; its
// OK leads back home.
TEST_F(LiveVideoJourney, LiveVideoThatCannotRunSaysWhyAndLeadsHome) {
  struct Case {
    const char* what;
    bool brokenCamera;
    const char* title;
    const char* reason;
  };
  const Case cases[] = {
      {"a camera that does not open", true, "no camera title", "camera unavailable message"},
      {"a renderer that cannot start", false, "live renderer failed title", "live renderer failed reason"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir resources;
    if (c.brokenCamera) {
      CameraDevices::setListForTesting(QList<CameraSource>{{"lavfi", "no_such_source", "broken", CameraSource::kFront}});
    } else {
      // The installation's resources, all but the fragment shader.
      const QDir installed(ResourceLoader::root());
      for (const QString& name : installed.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (name != "Shader.fsh") ASSERT_TRUE(QFile::link(installed.filePath(name), resources.filePath(name)));
      ResourceLoader::setRoot(resources.path());
    }
    openLiveScreen();
    step(0.6);
    EXPECT_FALSE(live_->overlay()->isVisible()) << "no guide asks for a face";
    QString title, message;
    answerAlert(&title, &message);
    EXPECT_EQ(title, LocalizedTexts::text(c.title));
    EXPECT_EQ(message, LocalizedTexts::text(c.reason));
    step(0.6);
    EXPECT_NE(dynamic_cast<HomeViewController*>(nav()->topViewController()), nullptr) << "OK leads home";
    shoot(c.brokenCamera ? "no-camera-home" : "no-renderer-home");
    ResourceLoader::setRoot(QString());
    CameraDevices::setListForTesting(QList<CameraSource>{LiveStandIns::portraitCamera()});
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The disk fills during a recording (the files cannot grow past 400 KB): the screen
// says the recording could not be written and why, goes back to the guide, and what
// was written whole until then is in the album.
TEST_F(LiveVideoJourney, ARecordingTheDiskCannotHoldIsSaidAndWhatWasWrittenKept) {
  if (FileSizeLimit::rerunWithLimit(400 * 1024)) return;
  openLiveScreen();
  goLive();
  ASSERT_TRUE(wholeWithinReach(live_->recordButton()));
  click(live_->recordButton());
  QString title, message;
  answerAlert(&title, &message);
  EXPECT_EQ(title, LocalizedTexts::text("recording not written title"));
  EXPECT_TRUE(message.contains(LocalizedTexts::text("file error disk full"))) << message.toStdString();
  EXPECT_TRUE(message.contains(LocalizedTexts::text("recording part saved"))) << message.toStdString();
  shoot("disk-full");
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  EXPECT_TRUE(wholeWithinReach(live_->backButton()));
  ASSERT_EQ(albumMovies().size(), 1);
  const QString movie = temp_.filePath("Pictures/Tarvek Video/" + albumMovies().first());
  EXPECT_TRUE(probeMovie(movie).opened);
  EXPECT_GT(decodeMoviePictures(movie).size(), 15u);
}

}  // namespace

namespace {

// Movies that earlier runs left behind, met at the next starts of the application
// with real clicks on its alerts: a recording that was cut off goes to the album by
// itself and is told; a movie the album refused is offered, kept when the user says
// "Later" or when the album refuses again (with the reason), and saved once it can be.
TEST_F(LiveVideoJourney, ACutOffRecordingIsSavedAndARefusedMovieOfferedUntilSaved) {
  const auto text = [](const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); };
  const auto leave = [](const QString& name) {
    const QDir folder(QDir(RecordedMovie::root()).filePath(name));
    EXPECT_TRUE(QDir().mkpath(folder.path()));
    return folder;
  };
  // What a recording killed after 45 pictures leaves, and a finished movie the album
  // refused.
  QDir cutOff = leave("20260101-100000-000-111-0");
  ASSERT_TRUE(TestMovie::writeCutOff(cutOff.filePath(RecordedMovie::kMovieFileName),
                                     cutOff.filePath(RecordedMovie::kJournalFileName), 45));
  ASSERT_TRUE(TestMovie::write(leave("20260101-110000-000-222-0").filePath(RecordedMovie::kMovieFileName), 12, true));

  // First start: the cut-off recording is in the album before the user is told.
  launch();
  AlertView* told = alert();
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->title(), text("recovered movie title"));
  EXPECT_EQ(told->message(), text("recovered movie message"));
  ASSERT_EQ(albumMovies().size(), 1);
  const QString recovered = temp_.filePath("Pictures/Tarvek Video/" + albumMovies().first());
  ASSERT_TRUE(probeMovie(recovered).opened);
  EXPECT_GE(decodeMoviePictures(recovered).size(), 45u - 15) << "up to about the last second";
  press(told, text("ok"));

  AlertView* offer = alert();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->title(), text("unsaved movies title"));
  EXPECT_EQ(offer->message(), text("unsaved movie message"));
  press(offer, text("unsaved movies later"));
  EXPECT_EQ(offer_, nullptr) << "the offer is over";
  EXPECT_EQ(kept(), QStringList{"20260101-110000-000-222-0"}) << "kept for the next start";

  // Second start: the album still refuses; the reason is said and the movie kept.
  class : public PhotoAlbum {
   public:
    AlbumSaveResult saveImage(const QImage&, const QString&) override { return {false, {}, "ENOSPC writing the movie", "The disk is full."}; }
    AlbumSaveResult saveFile(const QString&, const QString&, const QDateTime&) override { return {false, {}, "ENOSPC writing the movie", "The disk is full."}; }
  } refusing;
  PhotoAlbum::setShared(&refusing);
  launch();
  offer = alert();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->title(), text("unsaved movies title"));
  press(offer, text("unsaved movies save"));
  AlertView* failure = alert();
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->title(), text("save failed title"));
  EXPECT_EQ(failure->message(), text("unsaved movies failed").arg("The disk is full."));
  press(failure, text("ok"));
  EXPECT_EQ(kept().size(), 1);
  EXPECT_EQ(albumMovies().size(), 1);

  // Third start: saved, and the saving is told.
  PhotoAlbum::setShared(&album_);
  launch();
  press(alert(), text("unsaved movies save"));
  ASSERT_TRUE(serveUntil([&] { return !window()->findChildren<NoticeView*>().isEmpty(); }));
  EXPECT_EQ(window()->findChildren<NoticeView*>().first()->text(), text("movie saved"));
  EXPECT_EQ(albumMovies().size(), 2);
  EXPECT_TRUE(kept().isEmpty());

  // A fourth start has nothing to say.
  launch();
  ASSERT_TRUE(serveUntil([&] { return offer_ == nullptr; }));
  EXPECT_TRUE(window()->findChildren<AlertView*>().isEmpty());
}

}  // namespace

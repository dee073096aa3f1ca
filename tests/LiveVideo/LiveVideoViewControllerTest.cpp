// The live screen as a person uses it, on virtual time: scripted detections come in
// as the capture controller sends them, the capture controller's recording news is
// scripted, and the buttons get real clicks where they show. The guide's messages at
// each state, the face lost, recording (start, stop, a stop while starting, failures),
// the player and the way back, and the application going away and coming back.
// TARVEK_RENDER_DIR set: the screen is saved as PNG in each state.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/LiveVideo/LiveVideoViewController.h"
#include "core/engine/ChoicesManager.h"
#include "platform/LocalizedTexts.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/media/SoundOutput.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "screens/MarkersTestClock.h"
#include "tests/LiveVideo/DrawnScreenChecks.h"
#include "tests/LiveVideo/LiveFaceScript.h"
#include "tests/platform/media/TestMovie.h"

using namespace LiveFaceScript;

namespace {

// The capture controller with its camera and recorder scripted: it notes what the
// screen asks of it, and the test sends the news a real one would send.
class ScriptedCapture : public VideoController {
 public:
  explicit ScriptedCapture(OpenGLController* renderer)
      : VideoController(renderer, std::make_shared<LiveFaceScript::NoFaces>()) {}

  void setupAndStartCaptureSession() override {
    calls << "start capture";
    frozen = false;
  }
  void stopAll() override { calls << "stop capture"; }
  void startRecord() override {
    calls << "startRecord";
    if (recording != kIdle) throw std::logic_error("Already recording");
    recording = kStartingRecording;
  }
  void stopRecord() override { calls << "stopRecord"; }
  void freeze() override {
    calls << "freeze";
    if (auto* d = delegate()) d->videoDidFreezeWithImage(lastPicture);
    frozen = true;
  }
  void unfreeze() override {
    calls << "unfreeze";
    frozen = false;
  }
  bool isFreezed() const override { return frozen; }
  int status() const override { return recording; }
  bool canFlipCamera() const override { return twoCameras; }
  void flipCamera() override { calls << "flipCamera"; }
  bool getFrontCamera() const override { return front; }
  QString getNSURL() const override { return movie; }
  bool finishRecordingBeforeQuit(int) override {
    calls << "finish before quit";
    return true;
  }
  bool hasUnsavedMovie() const override { return unsaved; }
  void saveMovieAgain() override { calls << "saveMovieAgain"; }

  // The news, as the real controller sends it.
  void didStart() {
    recording = kRecording;
    delegate()->recordingDidStart();
  }
  void willStop() {
    recording = kStoppingRecording;
    delegate()->recordingWillStop();
  }
  void didStop() {
    recording = kIdle;
    delegate()->recordingDidStop();
  }
  void didFail(int code) {
    recording = kIdle;
    delegate()->recordingDidFailWithError(ErrorInfo{"test", code, "failed", "because"});
  }

  QStringList calls;
  int recording = kIdle;
  bool frozen = false;
  bool unsaved = false;
  bool twoCameras = false;
  bool front = true;
  QString movie;
  QImage lastPicture;
};

class LiveScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Scheduler::setCurrent(&clock_);
    ASSERT_TRUE(dir_.isValid());
    PrivateTempFolder::setPathForTesting(dir_.filePath("private"));
    SoundOutput::setCandidatesForTesting(QList<SoundOutput::Device>());
    ChoicesManager::sharedManager().resetMarkers();
    useProfile("phone");
  }
  void TearDown() override {
    live_.reset();
    ScreenTest::TearDown();
    SoundOutput::setCandidatesForTesting(std::nullopt);
    PrivateTempFolder::setPathForTesting(QString());
    ChoicesManager::sharedManager().resetMarkers();
  }

  // The home screen with the live screen pushed over it, on screen.
  void openLiveScreen() {
    nav_ = showStack(screen("home"));
    live_ = std::make_shared<LiveVideoViewController>(
        QStringLiteral("LiveVideoViewController"), [this](OpenGLController* renderer) {
          auto capture = std::make_unique<ScriptedCapture>(renderer);
          capture_ = capture.get();
          capture_->movie = movie_;
          capture_->twoCameras = twoCameras_;
          capture_->lastPicture = QImage(320, 480, QImage::Format_RGB32);
          capture_->lastPicture.fill(qRgb(30, 140, 90));
          return capture;
        });
    nav_->pushViewController(live_, false);
    clock_.advance(0.6);
  }
  // Detections 15 times a second for `seconds`.
  void feed(double seconds, const std::vector<FaceFeature>& faces) {
    for (int i = 0; i < int(std::lround(seconds * 15)); ++i) {
      clock_.advance(1.0 / 15);
      live_->findFaces(faces, kBox);
    }
  }
  // A well-placed face held until the deformation runs and the record button is in.
  void goLive() {
    feed(1.6, one(kWellPlaced));
    feed(1.6, one(kWellPlaced));
    feed(2.0, one(kWellPlaced));
    ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kTransforming);
  }
  void startRecordingByClick() {
    ASSERT_TRUE(RealInput::wholeWithinReach(live_->recordButton()));
    RealInput::click(live_->recordButton());
  }
  // A recording started and stopped by clicks, the camera frozen on its last picture.
  void recordAndStopByClicks() {
    startRecordingByClick();
    capture_->didStart();
    RealInput::click(live_->recordButton());
    capture_->willStop();
  }

  // The one alert on screen says `title` and `message`; its OK button is clicked.
  void dismissAlert(const QString& title, const QString& message) {
    clock_.advance(ButtonPanel::kFadeDuration + 0.05);
    const auto alerts = window_->findChildren<AlertView*>();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), title);
    EXPECT_EQ(alerts[0]->message(), message);
    ASSERT_TRUE(RealInput::wholeWithinReach(alerts[0]->buttonAtIndex(0)));
    RealInput::click(alerts[0]->buttonAtIndex(0));
    clock_.advance(0.6);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window_->findChildren<AlertView*>().isEmpty());
  }

  QString bubble() const { return live_->message()->label()->text(); }
  bool bubbleShown() const { return live_->message()->frame().midY() < 480; }
  bool recordButtonShown() const { return live_->recordButton()->center() == live_->recordButton()->shownCenter(); }
  bool overlayShows(const char* picture) const {
    return live_->overlay()->isVisible() &&
           live_->overlay()->image().bitmap().cacheKey() ==
               ResourceLoader::imageNamed(QString::fromLatin1(picture)).bitmap().cacheKey();
  }
  void render(const char* name) { DrawnScreen::saveIfAsked(window_->renderImage(), QString::fromLatin1(name)); }

  MarkersTestClock clock_;
  QTemporaryDir dir_;
  QString movie_;
  bool twoCameras_ = false;
  NavigationController* nav_ = nullptr;
  std::shared_ptr<LiveVideoViewController> live_;
  ScriptedCapture* capture_ = nullptr;
};

// The guide leads a well-placed face through its states with its messages, and the
// deformation starts on the face.
TEST_F(LiveScreenTest, GuidesAWellPlacedFaceIntoTheLiveDeformation) {
  openLiveScreen();
  EXPECT_EQ(capture_->calls, QStringList{"start capture"});
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  EXPECT_TRUE(overlayShows("live-overlay-out@2x.png"));
  EXPECT_TRUE(live_->overlayLabel()->isVisible());
  EXPECT_EQ(live_->overlayLabel()->text(), LocalizedTexts::text("live overlay message idle"));
  EXPECT_EQ(bubble(), LocalizedTexts::text("live video instruction 1"));
  EXPECT_TRUE(bubbleShown());
  EXPECT_FALSE(recordButtonShown());
  EXPECT_TRUE(RealInput::wholeWithinReach(live_->backButton()));
  EXPECT_FALSE(live_->switchButton()->isVisible()) << "one camera: nothing to switch to";
  EXPECT_FALSE(live_->torchButton()->isVisible()) << "desktop cameras have no torch";
  render("live-1-idle");

  feed(1.2, one(kWellPlaced));
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  feed(0.4, one(kWellPlaced));
  ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kStabilizing);
  EXPECT_TRUE(overlayShows("live-overlay-in@2x.png"));
  EXPECT_FALSE(live_->overlayLabel()->isVisible());
  EXPECT_EQ(bubble(), LocalizedTexts::text("live video instruction 2"));
  // The markers sit on the face, mirrored as the front camera's picture is.
  feed(0.5, one(kWellPlaced));
  ASSERT_TRUE(live_->stabilizeMarkerLeftEye()->isVisible());
  EXPECT_EQ(live_->stabilizeMarkerLeftEye()->center(), PointF(320 - 105, 200));
  EXPECT_EQ(live_->stabilizeMarkerRightEye()->center(), PointF(320 - 215, 200));
  EXPECT_EQ(live_->stabilizeMarkerMouth()->center(), PointF(160, 320));
  EXPECT_TRUE(ChoicesManager::sharedManager().mouthPos().isZero()) << "no deformation yet";
  render("live-2-stabilizing");

  feed(1.1, one(kWellPlaced));
  ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kValidating);
  EXPECT_FALSE(live_->stabilizeMarkerLeftEye()->isVisible());
  // The overlay blinks: it goes out and comes back before the deformation starts.
  float lowest = 1.0f;
  for (int i = 0; i < 30; ++i) {
    clock_.advance(1.0 / 60);
    lowest = std::min(lowest, live_->overlay()->presentedAlpha());
  }
  EXPECT_LT(lowest, 0.2f);
  render("live-3-validating");
  feed(0.6, one(kWellPlaced));  // the blink takes 1.0 s
  EXPECT_FALSE(live_->overlay()->isVisible());
  EXPECT_EQ(ChoicesManager::sharedManager().mouthPos(), PointF(160, 320)) << "the deformation starts on the face";
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kValidating) << "the record button comes 0.3 s later";
  feed(0.4, one(kWellPlaced));
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kTransforming);
  EXPECT_FALSE(bubbleShown());
  clock_.advance(0.5);
  EXPECT_TRUE(RealInput::wholeWithinReach(live_->recordButton()));
  render("live-4-transforming");
}

TEST_F(LiveScreenTest, LosingTheFaceGoesBackToTheGuideWithItsMessage) {
  openLiveScreen();
  goLive();
  feed(0.4, kNone);
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kTransforming);
  feed(0.3, kNone);
  ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  EXPECT_TRUE(live_->overlay()->isVisible());
  EXPECT_EQ(live_->overlayLabel()->text(), LocalizedTexts::text("live overlay message lost"));
  EXPECT_EQ(bubble(), LocalizedTexts::text("live video instruction 1"));
  EXPECT_TRUE(ChoicesManager::sharedManager().mouthPos().isZero()) << "the deformation lets go of the face";
  clock_.advance(0.6);
  EXPECT_TRUE(bubbleShown());
  EXPECT_FALSE(recordButtonShown());
  render("live-5-lost");
}

// Record, stop, the player with its message, and back to the guide, all by clicks.
TEST_F(LiveScreenTest, RecordsStopsAndGoesBackFromThePlayer) {
  openLiveScreen();
  goLive();
  capture_->calls.clear();
  startRecordingByClick();
  EXPECT_EQ(capture_->calls, QStringList{"startRecord"});
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kRecording);
  EXPECT_TRUE(live_->isRecording());
  EXPECT_TRUE(live_->timerView()->isVisible());
  EXPECT_FALSE(live_->backButton()->isVisible());
  capture_->didStart();
  EXPECT_TRUE(live_->recordButton()->isBlinking());
  feed(2.1, one(kWellPlaced));
  EXPECT_EQ(live_->timerView()->timeLabel()->text(), QStringLiteral("00:02"));
  render("live-6-recording");

  RealInput::click(live_->recordButton());
  EXPECT_EQ(capture_->calls, (QStringList{"startRecord", "stopRecord"}));
  capture_->willStop();
  EXPECT_FALSE(live_->recordButton()->isBlinking());
  // While the movie is finished the button starts nothing: it is off until the player.
  EXPECT_FALSE(live_->recordButton()->isEnabled());
  RealInput::click(live_->recordButton());
  EXPECT_EQ(capture_->calls, (QStringList{"startRecord", "stopRecord", "freeze"}));
  EXPECT_TRUE(live_->playerImageView()->isVisible()) << "the last picture stays";
  EXPECT_EQ(live_->playerImageView()->image().bitmap().pixel(10, 10), qRgb(30, 140, 90));
  capture_->didStop();
  ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kPlayer);
  clock_.advance(0.6);
  EXPECT_EQ(bubble(), LocalizedTexts::text("movie saved"));
  EXPECT_TRUE(bubbleShown());
  EXPECT_FALSE(live_->timerView()->isVisible());
  EXPECT_FALSE(recordButtonShown());
  ASSERT_TRUE(RealInput::wholeWithinReach(live_->playButton()));
  EXPECT_EQ(live_->playButton()->center(), PointF(160, 240));
  EXPECT_TRUE(RealInput::wholeWithinReach(live_->backButton()));
  render("live-7-player");
  // Detections change nothing in the player.
  feed(1, kNone);
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kPlayer);

  capture_->calls.clear();
  RealInput::click(live_->backButton());
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  EXPECT_EQ(capture_->calls, QStringList{"unfreeze"});
  EXPECT_EQ(live_->playButton(), nullptr);
  EXPECT_FALSE(live_->playerImageView()->isVisible());
  EXPECT_EQ(live_->overlayLabel()->text(), LocalizedTexts::text("live overlay message idle"));
  EXPECT_EQ(bubble(), LocalizedTexts::text("live video instruction 1"));
  // The way is open for the next recording.
  goLive();
  capture_->calls.clear();
  startRecordingByClick();
  EXPECT_EQ(capture_->calls, QStringList{"startRecord"});
}

// What the capture controller says of its camera and microphone reaches the person
// as an alert with its reason, OK closing it: every time for the camera, once per
// visit for a missing microphone. Without a camera the screen stops capturing and
// OK leads back home. A camera that stops mid-recording ends it in the player (the
// controller stops it).
TEST_F(LiveScreenTest, ACameraOrMicrophoneThatFailsIsSaid) {
  struct Case {
    const char* what;
    int code;
    bool recording;
    bool toldAgain;
  };
  for (const Case c : {Case{"no camera", VideoController::kNoCameraError, false, false},
                       Case{"no microphone", VideoController::kNoMicrophoneError, false, false},
                       Case{"the microphone stopped", VideoController::kMicrophoneStoppedError, true, true},
                       Case{"the camera stopped", VideoController::kCameraStoppedError, true, true}}) {
    SCOPED_TRACE(c.what);
    openLiveScreen();
    if (c.recording) {
      goLive();
      startRecordingByClick();
      capture_->didStart();
    }
    const ErrorInfo error{"Capture", c.code, "the device", "its reason"};
    capture_->delegate()->captureDidFailWithError(error);
    clock_.advance(ButtonPanel::kFadeDuration + 0.05);
    render((std::string("live-10-") + c.what).c_str());
    dismissAlert("the device", "its reason");
    if (c.code == VideoController::kNoCameraError) {
      EXPECT_TRUE(capture_->calls.contains("stop capture"));
      EXPECT_NE(nav_->topViewController(), live_.get()) << "back home";
      EXPECT_EQ(nav_->viewControllers().size(), 1u);
      window_.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      continue;
    }
    if (c.recording) {
      EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kRecording) << "the controller decides";
      EXPECT_TRUE(RealInput::wholeWithinReach(live_->recordButton()));
    }
    capture_->delegate()->captureDidFailWithError(error);
    clock_.advance(ButtonPanel::kFadeDuration + 0.05);
    EXPECT_EQ(window_->findChildren<AlertView*>().size(), c.toldAgain ? 1 : 0);
    if (c.toldAgain) dismissAlert("the device", "its reason");
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LiveScreenTest, BackOutsideThePlayerLeavesTheScreen) {
  openLiveScreen();
  RealInput::click(live_->backButton());
  clock_.advance(0.5);
  EXPECT_NE(nav_->topViewController(), live_.get());
  EXPECT_TRUE(capture_->calls.contains("stop capture"));
}

// A stop pressed while the recording is still starting is kept, and nothing can
// start another recording on top of it; the recording then stops as it starts.
TEST_F(LiveScreenTest, AStopWhileStartingIsKeptAndTheButtonWaits) {
  openLiveScreen();
  goLive();
  capture_->calls.clear();
  startRecordingByClick();
  RealInput::click(live_->recordButton());
  EXPECT_EQ(capture_->calls, (QStringList{"startRecord", "stopRecord"}));
  EXPECT_FALSE(live_->isRecording());
  EXPECT_FALSE(live_->recordButton()->isEnabled());
  RealInput::click(live_->recordButton());  // a third press starts nothing
  EXPECT_EQ(capture_->calls, (QStringList{"startRecord", "stopRecord"}));
  // The controller applies the kept stop once the recording runs.
  capture_->didStart();
  capture_->willStop();
  capture_->didStop();
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kPlayer);
  RealInput::click(live_->backButton());
  goLive();
  EXPECT_TRUE(live_->recordButton()->isEnabled());
}

// A failed recording leaves the screen as leaving the player does: the record button
// works, the back button is back, the camera runs, the timer is gone.
TEST_F(LiveScreenTest, AFailedRecordingLeavesTheScreenUsable) {
  struct Case {
    const char* what;
    bool stoppedFirst;  // the user stopped it (the camera froze) before it failed
  };
  for (const Case c : {Case{"while recording", false}, Case{"while finishing", true}}) {
    SCOPED_TRACE(c.what);
    openLiveScreen();
    goLive();
    capture_->calls.clear();
    startRecordingByClick();
    capture_->didStart();
    feed(1, one(kWellPlaced));
    if (c.stoppedFirst) {
      RealInput::click(live_->recordButton());
      capture_->willStop();
    }
    capture_->didFail(-1);
    dismissAlert("failed", "because");
    EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
    EXPECT_FALSE(live_->isRecording());
    EXPECT_FALSE(live_->recordButton()->isBlinking());
    EXPECT_TRUE(live_->recordButton()->isEnabled());
    EXPECT_FALSE(live_->timerView()->isVisible());
    EXPECT_FALSE(live_->playerImageView()->isVisible());
    EXPECT_FALSE(capture_->isFreezed());
    EXPECT_EQ(capture_->calls.contains("unfreeze"), c.stoppedFirst);
    clock_.advance(0.6);
    EXPECT_TRUE(RealInput::wholeWithinReach(live_->backButton()));
    EXPECT_EQ(bubble(), LocalizedTexts::text("live video instruction 1"));
    goLive();
    capture_->calls.clear();
    startRecordingByClick();
    EXPECT_EQ(capture_->calls, QStringList{"startRecord"}) << "the record button works again";
    capture_->didFail(-1);
    dismissAlert("failed", "because");
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A movie the album refuses opens the player all the same, with the alert, and a
// button that tries the album again: until it works, the button stays; once it
// works, the bubble says where the movie went.
TEST_F(LiveScreenTest, AMovieTheAlbumRefusesStillOpensThePlayerWithAnAlert) {
  openLiveScreen();
  goLive();
  recordAndStopByClicks();
  capture_->unsaved = true;
  capture_->didFail(VideoController::kPhotoLibraryAccessDeniedError);
  ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kPlayer);
  clock_.advance(ButtonPanel::kFadeDuration + 0.05);
  render("live-8-refused");
  dismissAlert("failed", "because");
  EXPECT_FALSE(bubbleShown()) << "no message when nothing was saved";
  EXPECT_TRUE(live_->playerImageView()->isVisible());

  ImageButton* again = live_->saveAgainButton();
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(RealInput::wholeWithinReach(again));
  capture_->calls.clear();
  RealInput::click(again);
  EXPECT_EQ(capture_->calls, QStringList{"saveMovieAgain"});
  EXPECT_FALSE(again->isEnabled()) << "one save at a time";
  live_->movieSaveDidFinish(ErrorInfo{"test", VideoController::kPhotoLibraryAccessDeniedError, "still", "full"});
  dismissAlert("still", "full");
  ASSERT_EQ(live_->saveAgainButton(), again);
  EXPECT_TRUE(again->isEnabled());

  RealInput::click(again);
  live_->movieSaveDidFinish(std::nullopt);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(live_->saveAgainButton(), nullptr);
  clock_.advance(0.6);
  EXPECT_TRUE(bubbleShown());
  EXPECT_EQ(bubble(), LocalizedTexts::text("movie saved"));
  render("live-9-saved-again");

  // A movie the album took has no such button.
  RealInput::click(live_->backButton());
  goLive();
  recordAndStopByClicks();
  capture_->unsaved = false;
  capture_->didStop();
  EXPECT_EQ(live_->saveAgainButton(), nullptr);
}

// The play button shows the movie over the live screen; it closes by itself at the
// end, or with Done, and the player state is still there to go back from.
TEST_F(LiveScreenTest, PlaysTheMovieAndComesBack) {
  movie_ = dir_.filePath("Movie.MOV");
  ASSERT_TRUE(TestMovie::write(movie_, 12, true, QSize(320, 480)));
  openLiveScreen();
  goLive();
  recordAndStopByClicks();
  capture_->didStop();
  clock_.advance(0.6);
  capture_->calls.clear();
  RealInput::click(live_->playButton());
  auto* player = dynamic_cast<MoviePlayerViewController*>(nav_->modalViewController());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->moviePath(), movie_);
  EXPECT_EQ(player->modalTransitionStyle(), ModalTransitionStyle::CrossDissolve);
  EXPECT_TRUE(capture_->calls.contains("stop capture")) << "the camera rests under the player";
  clock_.advance(0.5);  // 0.35 s of cross-dissolve, then the movie's first 0.15 s
  EXPECT_EQ(TestMovie::pictureOf(qGray(player->currentPicture().pixel(5, 5))), 2);
  render("live-9-playing");
  clock_.advance(1.5);
  EXPECT_EQ(nav_->modalViewController(), nullptr) << "closed at the movie's end";
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kPlayer);
  ASSERT_TRUE(RealInput::wholeWithinReach(live_->playButton()));

  RealInput::click(live_->playButton());
  clock_.advance(0.5);
  player = dynamic_cast<MoviePlayerViewController*>(nav_->modalViewController());
  ASSERT_NE(player, nullptr);
  RealInput::click(player->doneButton());
  clock_.advance(0.5);
  EXPECT_EQ(nav_->modalViewController(), nullptr);
  RealInput::click(live_->backButton());
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
}

// Hiding the window stops a recording; another window taking the focus does not.
// Coming back shows the guide, unless the player is open.
TEST_F(LiveScreenTest, StopsRecordingWhenTheWindowIsHiddenNotWhenItLosesFocus) {
  openLiveScreen();
  goLive();
  startRecordingByClick();
  capture_->didStart();
  capture_->calls.clear();
  ApplicationEvents::shared().applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(capture_->calls.isEmpty());
  EXPECT_TRUE(live_->isRecording());
  ApplicationEvents::shared().applicationStateChanged(Qt::ApplicationActive);

  window_->showMinimized();
  EXPECT_EQ(capture_->calls, QStringList{"stopRecord"});
  EXPECT_FALSE(live_->isRecording());
  capture_->willStop();
  window_->showNormal();
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle) << "back before the save: the guide";
  capture_->didStop();
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kPlayer);
  window_->showMinimized();
  window_->showNormal();
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kPlayer) << "the player stays";
}

TEST_F(LiveScreenTest, QuittingStopsAndFinishesTheRecording) {
  openLiveScreen();
  goLive();
  startRecordingByClick();
  capture_->didStart();
  capture_->calls.clear();
  ApplicationEvents::shared().postWillTerminate();
  EXPECT_EQ(capture_->calls, (QStringList{"stopRecord", "finish before quit"}));
}

// The application coming back while the overlay blinks sends the screen to the guide;
// the end of the blink must not start the deformation on the guide.
TEST_F(LiveScreenTest, TheBlinkEndingAfterAReturnToTheGuideStartsNothing) {
  openLiveScreen();
  feed(1.6, one(kWellPlaced));
  feed(1.6, one(kWellPlaced));
  ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kValidating);
  clock_.advance(0.3);
  window_->showMinimized();
  window_->showNormal();
  ASSERT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  clock_.advance(2.0);
  EXPECT_EQ(live_->status(), LiveTrackingStateMachine::kIdle);
  EXPECT_TRUE(ChoicesManager::sharedManager().mouthPos().isZero());
  EXPECT_TRUE(live_->overlay()->isVisible());
  EXPECT_FLOAT_EQ(live_->overlay()->presentedAlpha(), 1.0f);
  EXPECT_FALSE(recordButtonShown());
  EXPECT_TRUE(bubbleShown());
}

TEST_F(LiveScreenTest, TheSwitchButtonFlipsTheCameraWhereThereAreTwo) {
  twoCameras_ = true;
  openLiveScreen();
  ASSERT_TRUE(RealInput::wholeWithinReach(live_->switchButton()));
  capture_->calls.clear();
  RealInput::click(live_->switchButton());
  EXPECT_EQ(capture_->calls, QStringList{"flipCamera"});
  // The back camera's picture is not mirrored: neither are the markers.
  capture_->front = false;
  feed(1.6, one(kWellPlaced));
  feed(0.3, one(kWellPlaced));
  EXPECT_EQ(live_->stabilizeMarkerLeftEye()->center(), PointF(105, 200));
}

// The guide as the screen draws it on each device, searching and then stabilizing:
// the buttons, the guide's words and the bubble inside the window, apart and
// unclipped; the guide's oval, the buttons and the bubble's words drawn where they
// belong (TARVEK_RENDER_DIR set: saved to PNG for a look).
TEST_F(LiveScreenTest, DrawsTheGuideInsideTheWindowOnEachDevice) {
  using namespace DrawnLayout;
  for (const char* profile : {"phone", "phone-tall", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    twoCameras_ = true;
    openLiveScreen();
    clock_.advance(1.0);
    const bool tablet = DeviceProfile::current().isTablet();
    for (const bool stabilizing : {false, true}) {
      SCOPED_TRACE(stabilizing ? "stabilizing" : "searching");
      if (stabilizing) live_->startStabilizing();
      const QImage shot = DrawnScreen::drawn(*window_);
      const float scale = float(shot.devicePixelRatio());
      std::vector<QWidget*> shown = {live_->backButton(), live_->switchButton(), live_->message()};
      if (live_->torchButton()->isVisible()) shown.push_back(live_->torchButton());
      if (!stabilizing) shown.push_back(live_->overlayLabelHolder());
      EXPECT_EQ(live_->overlayLabelHolder()->isVisible(), !stabilizing);
      expectInsideWindow(shown);
      expectApart(shown);
      if (!stabilizing) expectTextFits(live_->overlayLabel());
      expectTextFits(live_->message()->label());

      EXPECT_TRUE(overlayShows(stabilizing ? (tablet ? "live-overlay-ipad-in@2x.png" : "live-overlay-in@2x.png")
                                           : (tablet ? "live-overlay-ipad-out@2x.png" : "live-overlay-out@2x.png")));
      // The oval, in its picture's brightest colour, drawn between the buttons.
      const QImage oval = live_->overlay()->image().bitmap().convertToFormat(QImage::Format_ARGB32);
      QColor brightest(Qt::black);
      for (int y = 0; y < oval.height(); ++y)
        for (int x = 0; x < oval.width(); ++x) {
          const QColor c = oval.pixelColor(x, y);
          if (c.alpha() == 255 && c.lightness() > brightest.lightness()) brightest = c;
        }
      const QRect middle = placeOf(live_->overlay()).adjusted(0, 60, 0, -100);
      EXPECT_GT(shareOf(shot, scale, middle, brightest, 30), 0.0) << "the guide's oval";
      for (ImageButton* button : {live_->backButton(), live_->switchButton()})
        EXPECT_GT(DrawnScreen::shareDrawn(shot, button), 0.9) << "a button's picture";
      EXPECT_GT(shareOf(shot, scale, placeOf(live_->message()->label()), QColor(83, 55, 11), 40), 0.0)
          << "the bubble's words in their brown";
      if (!stabilizing)
        EXPECT_GT(shareOf(shot, scale, placeOf(live_->overlayLabel()), QColor(128, 128, 128), 30), 0.0)
            << "the guide's words, white at half strength";
      DrawnScreen::saveIfAsked(shot, QStringLiteral("live-%1-%2").arg(stabilizing ? "stabilizing" : "guide", profile));
    }
    live_.reset();
    window_.reset();
  }
}

}  // namespace

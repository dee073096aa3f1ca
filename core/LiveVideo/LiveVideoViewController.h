// The live-video screen: the camera picture fills the screen with the face deformed
// in real time. A guide leads the user until the face is well placed and steady
// (LiveTrackingStateMachine decides), then the deformation follows the face and the
// record button records the deformed picture with sound; the movie goes to the
// album and plays back from the screen's player state. The screen owns its capture
// controller, renderer and views for its whole life and is the capture controller's
// delegate. A recording stops when the application window is minimised or hidden and
// when the program quits, never because another window takes the focus. What goes
// wrong (no camera, a camera that stops, no sound, a movie not written or not saved)
// is said with a FailureAlert; a movie the album refused can be saved again from the
// player.
// Push it on the navigation stack; main thread only.
#pragma once

#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "core/LiveVideo/LiveMessageView.h"
#include "core/LiveVideo/LiveTrackingDelegate.h"
#include "core/LiveVideo/LiveTrackingStateMachine.h"
#include "core/LiveVideo/OpenGLController.h"
#include "core/LiveVideo/RecordButton.h"
#include "core/LiveVideo/TimerView.h"
#include "core/LiveVideo/VideoController.h"
#include "core/LiveVideo/VideoControllerDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class LiveVideoViewController : public ViewController,
                                public VideoControllerDelegate,
                                public LiveTrackingDelegate,
                                public AlertViewDelegate {
  Q_OBJECT

 public:
  // Makes the capture controller over the screen's renderer (tests script it).
  using VideoControllerMaker = std::function<std::unique_ptr<VideoController>(OpenGLController* renderer)>;

  static constexpr double kTickInterval = 1.0 / 60.0;
  static constexpr double kIdleFadeDuration = 0.4;
  static constexpr double kTransformingDelay = 0.3;

  explicit LiveVideoViewController(const QString& nibName = QStringLiteral("LiveVideoViewController"),
                                   VideoControllerMaker videoControllerMaker = {});
  ~LiveVideoViewController() override;

  // Whether face detection works on this machine: the detector gives an answer for
  // the application's icon.
  static bool isLiveVideoAvailable();
  bool prefersStatusBarHidden() const { return true; }

  // Outlets (null before the view loads).
  View* videoView() const { return videoView_.data(); }
  ImageButton* torchButton() const { return torchButton_.data(); }
  ImageButton* switchButton() const { return switchButton_.data(); }
  ImageButton* backButton() const { return backButton_.data(); }

  VideoController* videoController() const { return videoController_.get(); }
  OpenGLController* openGLController() const { return openGLController_.get(); }
  LiveTrackingStateMachine& tracking() { return tracking_; }
  FaceDetectionSmoother& faceDetectionSmoother() { return tracking_.faceDetectionSmoother(); }
  int status() const { return tracking_.status(); }

  ImageView* overlay() const { return overlay_.data(); }
  QLabel* overlayLabel() const { return overlayLabel_.data(); }
  View* overlayLabelHolder() const { return overlayLabelHolder_.data(); }
  ImageView* stabilizeMarkerLeftEye() const { return stabilizeMarkerLeftEye_.data(); }
  ImageView* stabilizeMarkerRightEye() const { return stabilizeMarkerRightEye_.data(); }
  ImageView* stabilizeMarkerMouth() const { return stabilizeMarkerMouth_.data(); }
  LiveMessageView* message() const { return message_.data(); }
  RecordButton* recordButton() const { return recordButton_.data(); }
  TimerView* timerView() const { return timerView_.data(); }
  // Exists only in the player state.
  ImageButton* playButton() const { return playButton_.data(); }
  // In the player state while the movie is not in the album.
  ImageButton* saveAgainButton() const { return saveAgainButton_.data(); }
  ImageView* playerImageView() const { return playerImageView_.data(); }
  bool torch() const { return torch_; }
  bool isRecording() const { return isRecording_; }
  double timeRecordStart() const { return timeRecordStart_; }

  // Lays out the interface "LiveVideoViewController": the video container and the
  // back, switch and torch buttons.
  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  void applicationDidEnterBackground();
  void applicationDidBecomeActive();
  void applicationWillTerminate();

  void buildScreen();

  // VideoControllerDelegate.
  void findFaces(const std::vector<FaceFeature>& features, RectF forVideoBox) override;
  void recordingDidStart() override;
  void recordingWillStop() override;
  void recordingDidStop() override;
  void recordingDidFailWithError(const ErrorInfo& error) override;
  void videoDidFreezeWithImage(const QImage& image) override;
  void captureDidFailWithError(const ErrorInfo& error) override;
  void movieSaveDidFinish(const std::optional<ErrorInfo>& error) override;

  // AlertViewDelegate: the alert of a screen that cannot run leads back.
  void alertViewDidDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;

  // The screen changes of the states.
  void startIdleAnimated(bool animated) override;
  void startStabilizing() override;
  void startValidating() override;
  void startTransforming();
  void startTransformingDelayed();

  // The display tick, 60 times a second while the screen is visible.
  void updateAffichage();

  // Actions.
  void toggleTorch();
  void checkTorch();
  void switchCamera();
  void back();
  void toogleRecording();
  void startRecording();
  void stopRecording();

  void displayPlayerWithMessage(const std::optional<QString>& text);
  void playCurrentMovie();
  void saveMovieAgain();

 private:
  void showFaceLostMessage() override;
  void blinkOverlay(int step, int run);
  void scheduleTick();
  void stopTick();
  void observeApplication();
  // Leaves the player, or a recording that failed, for the live guide: the record
  // button works again, the back button is back, the camera runs.
  void returnToLive();
  void setOverlayImage(const char* phoneName, const char* tabletName);
  // Live video cannot run here (no camera, no renderer): the capture stops, an alert
  // says why, and its OK leads back to the screen before.
  void cannotRun(const QString& title, const QString& reason);

  VideoControllerMaker videoControllerMaker_;
  // The renderer outlives the capture controller, which draws with it.
  std::unique_ptr<OpenGLController> openGLController_;
  std::unique_ptr<VideoController> videoController_;
  LiveTrackingStateMachine tracking_{this};

  QPointer<View> videoView_;
  QPointer<ImageButton> torchButton_;
  QPointer<ImageButton> switchButton_;
  QPointer<ImageButton> backButton_;
  QPointer<ImageView> overlay_;
  QPointer<View> overlayLabelHolder_;
  QPointer<QLabel> overlayLabel_;
  QPointer<ImageView> stabilizeMarkerLeftEye_;
  QPointer<ImageView> stabilizeMarkerRightEye_;
  QPointer<ImageView> stabilizeMarkerMouth_;
  QPointer<LiveMessageView> message_;
  QPointer<RecordButton> recordButton_;
  QPointer<TimerView> timerView_;
  QPointer<ImageButton> playButton_;
  QPointer<ImageButton> saveAgainButton_;
  QPointer<ImageView> playerImageView_;
  QPointer<AlertView> cannotRunAlert_;

  int tickTimer_ = 0;
  // Bumped by every validation, so that a blink cut short never ends a later one.
  int validationRun_ = 0;
  bool torch_ = false;
  bool isRecording_ = false;
  // A missing microphone is said once for the screen's life, not at every restart.
  bool toldNoMicrophone_ = false;
  double timeRecordStart_ = 0;
  QList<QMetaObject::Connection> observers_;
};

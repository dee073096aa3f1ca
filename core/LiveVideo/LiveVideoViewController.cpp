#include "core/LiveVideo/LiveVideoViewController.h"

#include <QGraphicsDropShadowEffect>

#include "core/screens/HousePalette.h"
#include "platform/DeviceProfile.h"
#include "platform/DlibFaceFinder.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/Scheduler.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/NavigationController.h"

namespace {
bool isTablet() { return DeviceProfile::current().isTablet(); }

SizeF screenSize() { return DeviceProfile::current().screenBounds; }

QString text(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

Image picture(const char* name) { return ResourceLoader::imageNamed(QString::fromLatin1(name)); }

// The validation blink: (delay, duration, overlay alpha) of each step, each starting
// when the previous one ends; 1.0 s in all.
struct BlinkStep {
  double delay, duration;
  float alpha;
};
constexpr BlinkStep kBlink[] = {{0.1, 0.1, 0.0f}, {0.0, 0.15, 1.0f}, {0.1, 0.1, 0.0f}, {0.0, 0.15, 1.0f}, {0.1, 0.2, 0.0f}};
constexpr int kBlinkSteps = int(sizeof(kBlink) / sizeof(kBlink[0]));

ImageButton* makeButton(const char* pictureName, RectF frame) {
  auto* button = new ImageButton;
  button->setImage(picture(pictureName));
  button->setFrame(frame);
  return button;
}
}  // namespace

LiveVideoViewController::LiveVideoViewController(const QString& nibName, VideoControllerMaker videoControllerMaker)
    : ViewController(nibName), videoControllerMaker_(std::move(videoControllerMaker)) {}

LiveVideoViewController::~LiveVideoViewController() {
  stopTick();
  for (const QMetaObject::Connection& c : observers_) disconnect(c);
}

bool LiveVideoViewController::isLiveVideoAvailable() {
  const Image icon = ResourceLoader::imageNamed(QStringLiteral("Icon.png"));
  return DlibFaceFinder::shared()->featuresInImage(icon.uprightBitmap()).has_value();
}

// --- Interface and lifecycle ------------------------------------------------------

void LiveVideoViewController::loadInterface(const QString&, View* root) {
  const SizeF screen = screenSize();
  const float margin = isTablet() ? 16.0f : 8.0f;
  root->setBackgroundColor(Qt::black);
  videoView_ = new View(RectF(PointF(), screen), nullptr);
  videoView_->setBackgroundColor(Qt::black);
  root->addSubview(videoView_);

  backButton_ = makeButton("live-bt-back-home.png", RectF(margin, margin, 44, 44));
  backButton_->setPressedByEscape(true);
  connect(backButton_, &ImageButton::touchUpInside, this, [this] { back(); });
  root->addSubview(backButton_);
  switchButton_ = makeButton("live-bt-switch.png", RectF(screen.width - margin - 44, margin, 44, 44));
  connect(switchButton_, &ImageButton::touchUpInside, this, [this] { switchCamera(); });
  root->addSubview(switchButton_);
  torchButton_ = makeButton("live-bt-torch.png", RectF(screen.width - 2 * margin - 88, margin, 44, 44));
  connect(torchButton_, &ImageButton::touchUpInside, this, [this] { toggleTorch(); });
  root->addSubview(torchButton_);
}

void LiveVideoViewController::viewDidLoad() {
  View* root = view();
  openGLController_ = std::make_unique<OpenGLController>();
  openGLController_->setup();
  videoController_ = videoControllerMaker_ ? videoControllerMaker_(openGLController_.get())
                                           : std::make_unique<VideoController>(openGLController_.get());
  videoController_->setDelegate(this);
  if (OpenGLView* live = openGLController_->view())
    tracking_.setViewFrame({live->frame().size, live->contentScaleFactor()});

  recordButton_ = new RecordButton;
  connect(recordButton_, &ImageButton::touchUpInside, this, [this] { toogleRecording(); });
  recordButton_->hideAnimated(false);
  root->addSubview(recordButton_);

  buildScreen();
  checkTorch();

  message_ = new LiveMessageView;
  message_->hideAnimated(false);
  root->addSubview(message_);
  // The guide's picture lies over the whole screen; the buttons stay above it.
  for (QWidget* button : {static_cast<QWidget*>(backButton_), static_cast<QWidget*>(switchButton_),
                          static_cast<QWidget*>(torchButton_), static_cast<QWidget*>(recordButton_)})
    if (button) button->raise();
  startIdleAnimated(true);
}

void LiveVideoViewController::buildScreen() {
  View* root = view();
  const SizeF screen = screenSize();
  const bool tablet = isTablet();

  overlay_ = new ImageView(picture(tablet ? "live-overlay-ipad-out.png" : "live-overlay-out.png"));
  overlay_->hide();
  root->addSubview(overlay_);

  const RectF overlayFrame = overlay_->frame();
  overlayLabelHolder_ = new View(RectF(0, 0, overlayFrame.width(), 50), nullptr);
  overlayLabel_ = new QLabel(overlayLabelHolder_);
  overlayLabel_->setGeometry(0, 0, int(overlayFrame.width()), 50);
  QFont font = overlayLabel_->font();
  font.setPixelSize(15);
  overlayLabel_->setFont(font);
  QPalette palette = overlayLabel_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  overlayLabel_->setPalette(palette);
  overlayLabel_->setWordWrap(true);
  overlayLabel_->setAlignment(Qt::AlignCenter);
  overlayLabel_->setAttribute(Qt::WA_TranslucentBackground);
  auto* shadow = new QGraphicsDropShadowEffect(overlayLabel_);
  shadow->setColor(Qt::black);
  shadow->setBlurRadius(2.0);
  shadow->setOffset(0.0, 0.0);
  overlayLabel_->setGraphicsEffect(shadow);
  overlayLabel_->setText(text("live overlay message idle"));
  overlayLabelHolder_->setAlpha(0.5f);
  overlayLabelHolder_->setCenter(PointF(overlayFrame.midX(), tablet ? 495.0f : 240.0f));
  overlayLabelHolder_->setUserInteractionEnabled(false);
  overlayLabelHolder_->hide();
  root->addSubview(overlayLabelHolder_);

  for (QPointer<ImageView>* marker : {&stabilizeMarkerLeftEye_, &stabilizeMarkerRightEye_, &stabilizeMarkerMouth_}) {
    *marker = new ImageView(picture("live-marker.png"));
    (*marker)->hide();
    root->addSubview(*marker);
  }

  timerView_ = new TimerView;
  timerView_->hide();
  timerView_->setCenter(tablet ? PointF(screen.width - 50.0f, 25.0f)
                               : PointF(screen.width * 0.25f - 15.0f, screen.height - 45.0f));
  root->addSubview(timerView_);
}

void LiveVideoViewController::viewWillAppear(bool) { observeApplication(); }

void LiveVideoViewController::observeApplication() {
  for (const QMetaObject::Connection& c : observers_) disconnect(c);
  observers_.clear();
  ApplicationEvents& events = ApplicationEvents::shared();
  observers_ << connect(&events, &ApplicationEvents::didEnterBackground, this, [this] { applicationDidEnterBackground(); })
             << connect(&events, &ApplicationEvents::willEnterForeground, this, [this] { applicationDidBecomeActive(); })
             << connect(&events, &ApplicationEvents::willTerminate, this, [this] { applicationWillTerminate(); });
}

void LiveVideoViewController::viewDidAppear(bool) {
  scheduleTick();
  OpenGLView* live = openGLController_->view();
  if (live && live->parentWidget() == nullptr) {
    videoView_->addSubview(live);
    live->lower();
  }
  if (!playerImageView_) {
    playerImageView_ = new ImageView;
    playerImageView_->setFrame(RectF(PointF(), screenSize()));
    playerImageView_->setContentMode(ContentMode::ScaleAspectFit);
    playerImageView_->hide();
    videoView_->addSubview(playerImageView_);
  }
  if (!openGLController_->canDraw()) {
    cannotRun(text("live renderer failed title"), text("live renderer failed reason"));
    return;
  }
  videoController_->setupAndStartCaptureSession();
}

void LiveVideoViewController::viewWillDisappear(bool) { videoController_->stopAll(); }

void LiveVideoViewController::viewDidDisappear(bool) {
  stopTick();
  for (const QMetaObject::Connection& c : observers_) disconnect(c);
  observers_.clear();
}

void LiveVideoViewController::scheduleTick() {
  stopTick();
  tickTimer_ = Scheduler::current().callAfter(kTickInterval, [self = QPointer<LiveVideoViewController>(this)] {
    if (!self) return;
    self->tickTimer_ = 0;
    self->updateAffichage();
    self->scheduleTick();
  });
}

void LiveVideoViewController::stopTick() {
  if (tickTimer_ != 0) Scheduler::current().cancel(tickTimer_);
  tickTimer_ = 0;
}

// --- Application ------------------------------------------------------------------

void LiveVideoViewController::applicationDidEnterBackground() {
  if (isRecording_) stopRecording();
}

void LiveVideoViewController::applicationDidBecomeActive() {
  if (status() == LiveTrackingStateMachine::kPlayer) return;
  tracking_.setFaceIsFind(false);
  tracking_.setStatus(LiveTrackingStateMachine::kIdle);
  startIdleAnimated(true);
}

void LiveVideoViewController::applicationWillTerminate() {
  if (isRecording_) stopRecording();
  // The movie is finished and saved before the program lets go of its files.
  if (videoController_) videoController_->finishRecordingBeforeQuit();
}

// --- Tracking -----------------------------------------------------------------------

void LiveVideoViewController::findFaces(const std::vector<FaceFeature>& features, RectF forVideoBox) {
  if (OpenGLView* live = openGLController_ ? openGLController_->view() : nullptr)
    tracking_.setViewFrame({live->frame().size, live->contentScaleFactor()});
  tracking_.findFaces(features, forVideoBox);
}

void LiveVideoViewController::updateAffichage() {
  const std::shared_ptr<FaceInfos> face = tracking_.updateSmoothedFace();
  const int state = status();
  if (state == LiveTrackingStateMachine::kStabilizing && face) {
    const LiveFaceGeometry::ViewFrame frame = tracking_.viewFrame();
    const float s = frame.contentScale;
    const bool mirrored = videoController_->getFrontCamera();
    const auto place = [&](ImageView* marker, PointF p) {
      if (!marker) return;
      const float x = mirrored ? frame.points.width - p.x / s : p.x / s;
      marker->setCenter(PointF(x, p.y / s));
      marker->show();
    };
    place(stabilizeMarkerLeftEye_, face->leftEyePosition());
    place(stabilizeMarkerRightEye_, face->rightEyePosition());
    place(stabilizeMarkerMouth_, face->mouthPosition());
  }
  if (state == LiveTrackingStateMachine::kRecording && timerView_)
    timerView_->setTime(Scheduler::current().now() - timeRecordStart_);
}

// --- States ---------------------------------------------------------------------------

void LiveVideoViewController::setOverlayImage(const char* phoneName, const char* tabletName) {
  overlay_->setImage(picture(isTablet() ? tabletName : phoneName));
}

void LiveVideoViewController::startIdleAnimated(bool animated) {
  overlay_->show();
  overlayLabelHolder_->show();
  for (ImageView* marker : {stabilizeMarkerLeftEye_.data(), stabilizeMarkerRightEye_.data(), stabilizeMarkerMouth_.data()})
    if (marker) marker->hide();
  setOverlayImage("live-overlay-out@2x.png", "live-overlay-ipad-out@2x.png");
  message_->setText(text("live video instruction 1"));
  message_->showAnimated(true);
  recordButton_->hideAnimated(true);
  switchButton_->setVisible(videoController_->canFlipCamera());
  checkTorch();
  if (animated) {
    Animator::removeAllAnimations(overlay_);
    overlay_->setAlpha(0.0f);
    Animator::animate(kIdleFadeDuration, [this] { overlay_->setAlpha(1.0f); });
  } else {
    Animator::removeAllAnimations(overlay_);
    overlay_->setAlpha(1.0f);
  }
  openGLController_->resetFacePosition();
}

void LiveVideoViewController::startStabilizing() {
  overlay_->show();
  overlayLabelHolder_->hide();
  setOverlayImage("live-overlay-in@2x.png", "live-overlay-ipad-in@2x.png");
  message_->setText(text("live video instruction 2"));
  openGLController_->resetFacePosition();
}

void LiveVideoViewController::startValidating() {
  for (ImageView* marker : {stabilizeMarkerLeftEye_.data(), stabilizeMarkerRightEye_.data(), stabilizeMarkerMouth_.data()})
    if (marker) marker->hide();
  blinkOverlay(0, ++validationRun_);
}

void LiveVideoViewController::blinkOverlay(int step, int run) {
  // A screen that left validating in the meantime (back to the guide when the
  // application came back) neither blinks on nor starts the deformation.
  if (run != validationRun_ || status() != LiveTrackingStateMachine::kValidating) return;
  if (step == kBlinkSteps) {
    startTransforming();
    return;
  }
  AnimationOptions options;
  options.delay = kBlink[step].delay;
  options.duration = kBlink[step].duration;
  const float alpha = kBlink[step].alpha;
  Animator::animate(
      options, [this, alpha] { overlay_->setAlpha(alpha); }, [this, step, run](bool) { blinkOverlay(step + 1, run); },
      this);
}

void LiveVideoViewController::startTransforming() {
  tracking_.placeDeformationOnCurrentFace();
  overlay_->hide();
  overlay_->setAlpha(1.0f);
  message_->hideAnimated(true);
  performAfterDelay(kTransformingDelay, [this] { startTransformingDelayed(); });
}

void LiveVideoViewController::startTransformingDelayed() {
  if (status() != LiveTrackingStateMachine::kValidating) return;
  tracking_.setStatus(LiveTrackingStateMachine::kTransforming);
  recordButton_->setEnabled(true);
  recordButton_->showAnimated(true);
}

void LiveVideoViewController::showFaceLostMessage() { overlayLabel_->setText(text("live overlay message lost")); }

// --- Buttons ----------------------------------------------------------------------------

void LiveVideoViewController::toggleTorch() {
  torch_ = !torch_;
  videoController_->setTorch(torch_);
}

void LiveVideoViewController::checkTorch() {
  if (torchButton_) torchButton_->setVisible(videoController_->hasTorch());
}

void LiveVideoViewController::switchCamera() {
  videoController_->flipCamera();
  checkTorch();
}

void LiveVideoViewController::back() {
  if (status() == LiveTrackingStateMachine::kPlayer) {
    returnToLive();
    return;
  }
  if (NavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LiveVideoViewController::returnToLive() {
  if (saveAgainButton_) {
    saveAgainButton_->removeFromSuperview();
    saveAgainButton_->deleteLater();
    saveAgainButton_ = nullptr;
  }
  backButton_->setImage(picture("live-bt-back-home.png"));
  backButton_->show();
  if (videoController_->isFreezed()) videoController_->unfreeze();
  isRecording_ = false;
  recordButton_->stopRecord();
  recordButton_->setEnabled(true);
  timerView_->hide();
  tracking_.setFaceIsFind(false);
  overlayLabel_->setText(text("live overlay message idle"));
  tracking_.setStatus(LiveTrackingStateMachine::kIdle);
  startIdleAnimated(true);
  playerImageView_->setImage(Image());
  playerImageView_->hide();
  if (playButton_) {
    playButton_->removeFromSuperview();
    playButton_->deleteLater();
    playButton_ = nullptr;
  }
}

// --- Recording --------------------------------------------------------------------------

void LiveVideoViewController::toogleRecording() {
  if (!isRecording_ && videoController_->status() != VideoController::kIdle) {
    // The last recording is still being finished. The button is off from the stop
    // until the controller is idle again (the player, or the guide after a failure),
    // so no press reaches here then; one that did would start nothing.
    Log::write(QStringLiteral("live video: the previous recording is not finished yet"));
    return;
  }
  isRecording_ = !isRecording_;
  if (isRecording_) {
    startRecording();
  } else {
    stopRecording();
  }
}

void LiveVideoViewController::startRecording() {
  isRecording_ = true;
  timeRecordStart_ = Scheduler::current().now();
  timerView_->setTime(0);
  timerView_->show();
  tracking_.setStatus(LiveTrackingStateMachine::kRecording);
  videoController_->startRecord();
  backButton_->hide();
  switchButton_->hide();
}

void LiveVideoViewController::stopRecording() {
  torchButton_->hide();
  isRecording_ = false;
  // A stop during the start is kept by the capture controller until the recording
  // runs; no new recording may start before this one has ended.
  recordButton_->setEnabled(false);
  videoController_->stopRecord();
}

void LiveVideoViewController::recordingDidStart() {
  Log::write(QStringLiteral("recordingDidStart"));
  recordButton_->startRecord();
}

void LiveVideoViewController::recordingWillStop() {
  Log::write(QStringLiteral("recordingWillStop"));
  videoController_->freeze();
  recordButton_->stopRecord();
  recordButton_->setEnabled(false);
}

void LiveVideoViewController::videoDidFreezeWithImage(const QImage& image) {
  if (!playerImageView_) return;
  playerImageView_->setImage(Image(image));
  playerImageView_->setBackgroundColor(Qt::red);
  playerImageView_->show();
}

void LiveVideoViewController::recordingDidStop() {
  displayPlayerWithMessage(text("movie saved"));
  Log::write(QStringLiteral("recordingDidStop"));
}

void LiveVideoViewController::recordingDidFailWithError(const ErrorInfo& error) {
  if (error.code == VideoController::kPhotoLibraryAccessDeniedError) {
    isRecording_ = false;
    recordButton_->stopRecord();
    displayPlayerWithMessage(std::nullopt);
  } else {
    returnToLive();
  }
  FailureAlert::show(error.localizedDescription, error.localizedFailureReason);
  Log::write(QStringLiteral("recordingDidFailWithError %1")
                 .arg(QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
                          .arg(error.domain)
                          .arg(error.code)
                          .arg(error.localizedDescription)));
}

// --- Player -------------------------------------------------------------------------------

void LiveVideoViewController::displayPlayerWithMessage(const std::optional<QString>& text) {
  timerView_->hide();
  recordButton_->hideAnimated(true);
  if (text) {
    message_->setText(*text);
    message_->showAnimated(true);
  }
  backButton_->setImage(picture("live-bt-back-video.png"));
  backButton_->show();
  if (playButton_) playButton_->deleteLater();
  playButton_ = new ImageButton;
  playButton_->setImage(picture("live-bt-play.png"));
  playButton_->sizeToFit();
  const SizeF screen = screenSize();
  playButton_->setCenter(PointF(screen.width / 2.0f, screen.height / 2.0f));
  connect(playButton_, &ImageButton::touchUpInside, this, [this] { playCurrentMovie(); });
  view()->addSubview(playButton_);
  if (videoController_->hasUnsavedMovie() && !saveAgainButton_) {
    saveAgainButton_ = new ImageButton;
    saveAgainButton_->setBackgroundImage(picture("live-bt-save.png"));
    saveAgainButton_->setTitle(LocalizedTexts::text(QStringLiteral("live save again button")));
    saveAgainButton_->setTitleColor(HousePalette::liveText());
    QFont font = saveAgainButton_->font();
    font.setPixelSize(15);
    font.setBold(true);
    saveAgainButton_->setFont(font);
    saveAgainButton_->sizeToFit();
    const float margin = isTablet() ? 16.0f : 8.0f;
    saveAgainButton_->setFrame(RectF(screen.width - margin - saveAgainButton_->frame().width(), margin,
                                     saveAgainButton_->frame().width(), saveAgainButton_->frame().height()));
    connect(saveAgainButton_, &ImageButton::touchUpInside, this, [this] { saveMovieAgain(); });
    view()->addSubview(saveAgainButton_);
  }
  tracking_.setStatus(LiveTrackingStateMachine::kPlayer);
}

void LiveVideoViewController::captureDidFailWithError(const ErrorInfo& error) {
  if (error.code == VideoController::kNoCameraError) {
    cannotRun(error.localizedDescription, error.localizedFailureReason);
    return;
  }
  if (error.code == VideoController::kNoMicrophoneError) {
    if (toldNoMicrophone_) return;
    toldNoMicrophone_ = true;
  }
  FailureAlert::show(error.localizedDescription, error.localizedFailureReason);
}

void LiveVideoViewController::cannotRun(const QString& title, const QString& reason) {
  videoController_->stopAll();
  // Neither the guide nor its bubble: they would ask for a face no camera can see.
  overlay_->hide();
  overlayLabelHolder_->hide();
  message_->hideAnimated(false);
  if (cannotRunAlert_) return;
  cannotRunAlert_ = FailureAlert::show(title, reason, this);
}

void LiveVideoViewController::alertViewDidDismissWithButtonIndex(AlertView* alertView, int) {
  if (alertView != cannotRunAlert_) return;
  cannotRunAlert_ = nullptr;
  if (NavigationController* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void LiveVideoViewController::saveMovieAgain() {
  if (!saveAgainButton_) return;
  // One save at a time: the button waits for the outcome.
  saveAgainButton_->setEnabled(false);
  videoController_->saveMovieAgain();
}

void LiveVideoViewController::movieSaveDidFinish(const std::optional<ErrorInfo>& error) {
  if (error) {
    if (saveAgainButton_) saveAgainButton_->setEnabled(true);
    FailureAlert::show(error->localizedDescription, error->localizedFailureReason);
    return;
  }
  if (saveAgainButton_) {
    saveAgainButton_->removeFromSuperview();
    saveAgainButton_->deleteLater();
    saveAgainButton_ = nullptr;
  }
  if (status() == LiveTrackingStateMachine::kPlayer) {
    message_->setText(text("movie saved"));
    message_->showAnimated(true);
  }
}

void LiveVideoViewController::playCurrentMovie() {
  auto player = std::make_shared<MoviePlayerViewController>(videoController_->getNSURL());
  player->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
  presentModalViewController(player, true);
}

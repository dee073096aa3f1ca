#include "core/LiveVideo/VideoController.h"

#include <QFileInfo>
#include <chrono>
#include <stdexcept>

#include "core/LiveVideo/OpenGLController.h"
#include "platform/DeviceProfile.h"
#include "platform/DlibFaceFinder.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/camera/CameraDevices.h"
#include "platform/camera/CaptureSession.h"
#include "platform/media/MediaClock.h"
#include "platform/media/MicrophoneDevices.h"
#include "platform/share/PhotoAlbum.h"

namespace {
std::shared_ptr<FaceFinder> platformFinder() {
  std::shared_ptr<DlibFaceFinder> finder = DlibFaceFinder::shared();
  finder->startLoading();
  return finder;
}

QString text(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

bool isWriterError(const ErrorInfo& error) { return error.domain == QLatin1String("MovieWriter"); }
}  // namespace

VideoController::VideoController(OpenGLController* openGLController, std::shared_ptr<FaceFinder> faceDetector)
    : openGLController_(openGLController),
      faceDetector_(faceDetector ? std::move(faceDetector) : platformFinder()),
      albumQueue_(std::make_unique<SerialQueue>()) {
  const DeviceProfile profile = DeviceProfile::current();
  if (openGLController_) {
    openGLController_->setFrontCamera(true);
    // One rendered (and recorded) pixel per point on phones, half that on tablets.
    if (openGLController_->view()) openGLController_->view()->setContentScaleFactor(profile.isTablet() ? 0.5f : 1.0f);
  }
}

VideoController::~VideoController() {
  VideoController::finishRecordingBeforeQuit();
  std::shared_ptr<MovieRecorder> recorder;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    recorder = recorder_;
  }
  if (recorder) recorder->setDelegate(nullptr, nullptr);
  // A callback already under way still reaches this controller: let it end.
  if (auto queue = recorderCallbackQueue_.lock()) queue->waitUntilEmpty();
  albumQueue_.reset();
}

void VideoController::onMainThread(std::function<void()> call) {
  MainThread::post([alive = std::weak_ptr<char>(alive_), call = std::move(call)] {
    if (alive.lock()) call();
  });
}

// --- Capture session ------------------------------------------------------------

std::optional<CameraSource> VideoController::videoDeviceWithPosition(int position) const {
  return CameraDevices::sourceForDevice(position == kPositionFront ? CameraSource::kFront : CameraSource::kRear);
}

bool VideoController::canFlipCamera() const { return CameraDevices::list().size() >= 2; }

bool VideoController::setupSessionVideo() {
  const QList<CameraSource> cameras = CameraDevices::list();
  if (cameras.isEmpty()) {
    Log::write(QStringLiteral("KO : Aucune camera trouvées sur le device utilise !"));
    captureDidFail(kNoCameraError, text("no camera message"));
    return false;
  }
  std::optional<CameraSource> camera = videoDeviceWithPosition(frontCamera_ ? kPositionFront : kPositionBack);
  if (!camera) camera = cameras.first();

  // The old session lets go of its devices before the new one opens them.
  endSession();
  faceDetectionQueue_ = std::make_shared<SerialQueue>();
  isFreezed_ = false;

  auto session = std::make_unique<CaptureSession>();
  QString error;
  const QSize preset = DeviceProfile::current().processorCount == 1 ? QSize(352, 288) : QSize(640, 480);
  if (!session->addCameraInput(*camera, preset, kFrameRate, &error)) {
    Log::write(QStringLiteral("live video: %1").arg(error));
    captureDidFail(kNoCameraError, text("camera unavailable message"));
    return false;
  }
  if (!session->addMicrophoneInput(MicrophoneDevices::candidates(), &error)) {
    Log::write(QStringLiteral("live video: no microphone, movies will have no sound (%1)").arg(error));
    captureDidFail(kNoMicrophoneError, text("live no microphone reason"));
  }
  session->setVideoOutput([this](const VideoSampleBuffer& frame) { captureOutput(frame); });
  session->setAudioOutput([this](const AudioSampleBuffer& sound) { captureOutput(sound); });
  // Bumped by every stop and set-up: a failure of this session after it tells nothing.
  const int generation = generation_;
  session->setFailureOutput([this, generation](CaptureSession::Device device, const QString& why) {
    onMainThread([this, generation, device, why] {
      // A session replaced or stopped since is old news.
      if (generation != generation_) return;
      if (device == CaptureSession::Device::Microphone) {
        captureDidFail(kMicrophoneStoppedError, text("live microphone stopped reason").arg(why));
        return;
      }
      capturing_ = false;
      captureDidFail(kCameraStoppedError, why);
      // What was recorded up to then is finished and saved.
      stopRecord();
    });
  });
  captureSession_ = std::move(session);
  return true;
}

void VideoController::captureDidFail(int code, const QString& reason) {
  const char* title = code == kNoCameraError            ? "no camera title"
                      : code == kCameraStoppedError     ? "live camera stopped title"
                                                        : "live no sound title";
  const ErrorInfo error{QStringLiteral("Capture"), code, text(title), reason};
  onMainThread([this, error] {
    if (auto* d = delegate_.get()) d->captureDidFailWithError(error);
  });
}

void VideoController::setupAndStartCaptureSession() {
  const bool ok = setupSessionVideo();
  Log::write(ok ? QStringLiteral("OK : Initialisation de la session video !")
                : QStringLiteral("KO : Initialisation de la session video !"));
  if (!captureSession_) return;
  if (captureSession_->isRunning()) {
    Log::write(QStringLiteral("OK : La session video est deja lancee !"));
  } else {
    captureSession_->startRunning();
    capturing_ = true;
    Log::write(QStringLiteral("OK : Lancement de la session video !"));
  }
}

void VideoController::restartCaptureSession() { setupAndStartCaptureSession(); }

void VideoController::endSession() {
  capturing_ = false;
  if (captureSession_) captureSession_->stopRunning();
  captureSession_.reset();
  ++generation_;
  // Detections under way end here; what they post finds a newer generation.
  faceDetectionQueue_.reset();
  previewBufferQueue_.reset();
  faceDetectionBufferQueue_.reset();
}

void VideoController::stopAll() {
  endSession();
  videoFormatDescription_.reset();
}

bool VideoController::isCapturing() const { return capturing_; }

bool VideoController::hasMicrophone() const { return captureSession_ && captureSession_->hasMicrophone(); }

void VideoController::flipCamera() {
  if (!canFlipCamera()) {
    Log::write(QStringLiteral("live video: one camera only, nothing to switch to"));
    return;
  }
  frontCamera_ = !frontCamera_;
  if (openGLController_) openGLController_->setFrontCamera(frontCamera_);
  setupAndStartCaptureSession();
}

bool VideoController::hasTorch() const { return false; }

void VideoController::setTorch(bool on) {
  if (!hasTorch()) {
    Log::write(QStringLiteral("live video: this camera has no torch"));
    return;
  }
  (void)on;
}

void VideoController::freeze() {
  if (auto* d = delegate_.get()) d->videoDidFreezeWithImage(snapshot_);
  isFreezed_ = true;
  stopAll();
}

void VideoController::unfreeze() {
  isFreezed_ = false;
  restartCaptureSession();
}

// --- Frames -----------------------------------------------------------------------

void VideoController::captureOutput(const VideoSampleBuffer& didOutputSampleBuffer) {
  if (isFreezed_) return;
  {
    std::lock_guard<std::mutex> guard(statisticsMutex_);
    ++statistics_.framesCaptured;
  }
  const int generation = generation_;
  if (previewBufferQueue_.enqueue(didOutputSampleBuffer))
    onMainThread([this, generation] { displayStep(generation); });
  if (faceDetectionBufferQueue_.enqueue(didOutputSampleBuffer)) {
    // The session runs only while the queue exists: set-up and stopAll() stop the
    // session before they replace or release it.
    faceDetectionQueue_->async([this, generation, alive = std::weak_ptr<char>(alive_)] {
      if (alive.lock()) detectionStep(generation);
    });
  }
}

void VideoController::displayStep(int generation) {
  if (generation != generation_ || isFreezed_) return;
  const std::optional<VideoSampleBuffer> frame = previewBufferQueue_.dequeue();
  if (!frame || !openGLController_) return;
  openGLController_->displayVideo(*frame);
  if (!videoFormatDescription_) {
    snapshot_ = openGLController_->snapshot();
    setVideoFormatDescriptionWithImage(snapshot_);
  }
  const std::shared_ptr<MovieRecorder> recording = recorder();
  bool recorded = false;
  if (status_ == kRecording && recording) {
    snapshot_ = openGLController_->snapshot();
    if (!snapshot_.isNull()) {
      recording->appendImage(snapshot_, frame->presentationTimeUs(), outputVideoDimension_);
      videoRecordDidStart_ = true;
      recorded = true;
      std::lock_guard<std::recursive_mutex> guard(lock_);
      if (stopRequested_) stopRecord();
    }
  }
  const long long latency = MediaClock::nowUs() - frame->presentationTimeUs();
  std::lock_guard<std::mutex> guard(statisticsMutex_);
  ++statistics_.framesDisplayed;
  statistics_.picturesRecorded += recorded;
  statistics_.displayLatencyUsTotal += latency;
  statistics_.displayLatencyUsMax = std::max(statistics_.displayLatencyUsMax, latency);
}

void VideoController::detectionStep(int generation) {
  const std::optional<VideoSampleBuffer> frame = faceDetectionBufferQueue_.dequeue();
  if (!frame || generation != generation_) return;
  detectFace(*frame);
}

void VideoController::detectFace(const VideoSampleBuffer& frame) {
  const int generation = generation_;
  const int orientation = LiveFaceDetector::imageOrientationForDeviceOrientation(DeviceOrientation::Unknown);
  std::vector<FaceFeature> features = faceDetector_.featuresInFrame(frame, orientation);
  {
    std::lock_guard<std::mutex> guard(statisticsMutex_);
    ++statistics_.framesAnalysed;
  }
  onMainThread([this, generation, features = std::move(features), box = frame.cleanAperture()] {
    // A frame of a session that has stopped since is old news.
    if (generation != generation_) return;
    if (auto* d = delegate_.get()) d->findFaces(features, box);
  });
}

void VideoController::captureOutput(const AudioSampleBuffer& didOutputSampleBuffer) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  audioFormatDescription_ = didOutputSampleBuffer.format;
  if (status_ == kRecording && videoRecordDidStart_ && recorder_) recorder_->appendAudioSampleBuffer(didOutputSampleBuffer);
}

void VideoController::setVideoFormatDescriptionWithImage(const QImage& image) {
  if (image.isNull()) return;
  outputVideoDimension_ = SizeF(float(image.width()), float(image.height()));
  videoFormatDescription_ = VideoFormatDescription{image.width(), image.height()};
}

// --- Recording --------------------------------------------------------------------

void VideoController::failBeforeStarting(const ErrorInfo& error) {
  Log::write(QStringLiteral("live video: recording cannot start: %1").arg(error.localizedFailureReason));
  onMainThread([this, error] {
    if (auto* d = delegate_.get()) d->recordingDidFailWithError(error);
  });
}

void VideoController::startRecord() {
  std::optional<AudioFormatDescription> audioFormat;
  std::shared_ptr<MovieRecorder> recording;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (status_ != kIdle) throw std::logic_error("Already recording");
    // Cleared only once the start is sure: a refused start leaves the recording under
    // way taking sound.
    videoRecordDidStart_ = false;
    // Checked before leaving idle: a start that cannot go on never stays "starting".
    if (!videoFormatDescription_) return failBeforeStarting(MovieRecorder::cannotSetupInputError());
    QString why;
    std::shared_ptr<RecordedMovie> movie = RecordedMovie::create(&why);
    if (!movie) {
      return failBeforeStarting(ErrorInfo{QStringLiteral("MovieWriter"), kRecordingNotWrittenError,
                                          text("recording not written title"), why});
    }
    // The previous recording's folder is let go: a movie the album refused is offered
    // again at the next start.
    movie_ = std::move(movie);
    movieURL_ = movie_->moviePath();
    audioFormat = audioFormatDescription_;
    transitionToStatus(kStartingRecording, std::nullopt);
    recorder_ = MovieRecorder::create();
    recording = recorder_;
  }
  // Only tracks whose format exists: without a microphone the movie is picture only.
  if (audioFormat) recording->addAudioTrackWithSourceFormatDescription(*audioFormat);
  recording->addVideoTrackWithSourceFormatDescription(*videoFormatDescription_, AffineTransform::identity());
  auto callbackQueue = std::make_shared<SerialQueue>();
  recorderCallbackQueue_ = callbackQueue;
  recording->setDelegate(this, std::move(callbackQueue));
  recording->prepareToRecordToURL(movie_->moviePath(), movie_->journalPath());
}

void VideoController::stopRecord() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (status_ == kRecording) {
    transitionToStatus(kStoppingRecording, std::nullopt);
    recorder_->finishRecording();
  } else if (status_ == kStartingRecording) {
    // Kept until the recorder is ready, so that a quick stop is not lost.
    stopRequested_ = true;
  }
}

void VideoController::recorderDidFinishPreparingToRecord(MovieRecorder*) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (status_ != kStartingRecording) throw std::logic_error("Expected to be in StartingRecording state");
  transitionToStatus(kRecording, std::nullopt);
  // A stop that came while starting waits for the first picture, unless none can come.
  if (stopRequested_ && !capturing_) stopRecord();
}

void VideoController::recorderDidFailWithError(MovieRecorder*, const ErrorInfo& error) {
  std::shared_ptr<RecordedMovie> movie;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    movie = movie_;
  }
  if (!movie || !isWriterError(error)) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (movie) movie->discard();
    transitionToStatus(kIdle, error);
    return;
  }
  ErrorInfo told{error.domain, kRecordingNotWrittenError, text("recording not written title"),
                 error.localizedDescription};
  keepWhatWasWritten(std::move(movie), std::move(told));
}

void VideoController::keepWhatWasWritten(std::shared_ptr<RecordedMovie> movie, ErrorInfo error) {
  QString why;
  if (!movie->recoverFromJournal(&why)) {
    Log::write(QStringLiteral("live video: nothing of the recording can be kept: %1").arg(why));
    std::lock_guard<std::recursive_mutex> guard(lock_);
    movie->discard();
    transitionToStatus(kIdle, error);
    return;
  }
  saveToAlbum(std::move(movie), [this, error](const AlbumSaveResult& saved) mutable {
    error.localizedFailureReason += QStringLiteral("\n") + text(saved.ok ? "recording part saved" : "recording part kept");
    transitionToStatus(kIdle, error);
  });
}

void VideoController::recorderDidFinishRecording(MovieRecorder*) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (status_ != kStoppingRecording) throw std::logic_error("Expected to be in StoppingRecording state");
  if (!videoRecordDidStart_) {
    // Stopped before its first picture: a movie of nothing does not go to the album.
    Log::write(QStringLiteral("live video: the recording stopped before its first picture"));
    movie_->discard();
    transitionToStatus(kIdle, MovieRecorder::cannotSetupInputError());
    return;
  }
  saveToAlbum(movie_, [this](const AlbumSaveResult& saved) {
    if (status_ != kStoppingRecording) throw std::logic_error("Expected to be in StoppingRecording state");
    transitionToStatus(kIdle, saved.ok ? std::nullopt : std::optional<ErrorInfo>(albumRefusedError(saved.reason)));
    Log::write(QStringLiteral("complete"));
  });
}

void VideoController::saveToAlbum(std::shared_ptr<RecordedMovie> movie,
                                  std::function<void(const AlbumSaveResult&)> done) {
  // Copying the movie is file work: off the main thread and the recorder's queue.
  albumQueue_->async([this, movie = std::move(movie), done = std::move(done)] {
    const AlbumSaveResult saved = movie->saveToAlbum();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (saved.ok) {
      lastSavedMoviePath_ = saved.path;
      if (movie == movie_) movieURL_ = saved.path;
    }
    done(saved);
  });
}

ErrorInfo VideoController::albumRefusedError(const QString& reason) {
  return ErrorInfo{QStringLiteral("PhotoAlbum"), kPhotoLibraryAccessDeniedError, text("save failed title"),
                   text("movie not saved text").arg(reason)};
}

QString VideoController::getNSURL() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return movieURL_;
}

bool VideoController::hasUnsavedMovie() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return status_ == kIdle && movie_ && movie_->savedPath().isEmpty() && QFile::exists(movie_->moviePath());
}

void VideoController::saveMovieAgain() {
  std::shared_ptr<RecordedMovie> movie;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!hasUnsavedMovie()) return;
    movie = movie_;
  }
  saveToAlbum(std::move(movie), [this](const AlbumSaveResult& saved) {
    std::optional<ErrorInfo> failure;
    if (!saved.ok) failure = albumRefusedError(saved.reason);
    onMainThread([this, failure] {
      if (auto* d = delegate_.get()) d->movieSaveDidFinish(failure);
    });
  });
}

bool VideoController::finishRecordingBeforeQuit(int timeoutMs) {
  // No more pictures: a recording still starting then ends at once.
  stopAll();
  std::shared_ptr<MovieRecorder> recording;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (status_ == kIdle) return true;
    stopRecord();
    recording = recorder_;
  }
  if (!recording || !recording->waitUntilDone(timeoutMs)) {
    Log::write(QStringLiteral("live video: the movie could not be finished in time"));
    return false;
  }
  // The recorder's last callback starts the save; the save then runs to its end.
  if (auto queue = recorderCallbackQueue_.lock()) queue->waitUntilEmpty();
  albumQueue_->waitUntilEmpty();
  return true;
}

// Called with the lock held.
void VideoController::transitionToStatus(int newStatus, const std::optional<ErrorInfo>& error) {
  const int oldStatus = status_;
  if (oldStatus == newStatus) return;
  status_ = newStatus;
  if (newStatus == kIdle) {
    recorder_.reset();
    stopRequested_ = false;
  }
  std::function<void(VideoControllerDelegate*)> callback;
  if (oldStatus == kStartingRecording && newStatus == kRecording) {
    callback = [](VideoControllerDelegate* d) { d->recordingDidStart(); };
  } else if (oldStatus == kRecording && newStatus == kStoppingRecording) {
    callback = [](VideoControllerDelegate* d) { d->recordingWillStop(); };
  } else if (newStatus == kIdle && error) {
    callback = [error = *error](VideoControllerDelegate* d) { d->recordingDidFailWithError(error); };
  } else if (oldStatus == kStoppingRecording && newStatus == kIdle) {
    callback = [](VideoControllerDelegate* d) { d->recordingDidStop(); };
  }
  if (!callback) return;
  onMainThread([this, callback] {
    if (auto* d = delegate_.get()) callback(d);
  });
}

// --- Accessors ----------------------------------------------------------------------

std::optional<VideoFormatDescription> VideoController::videoFormatDescription() const {
  return videoFormatDescription_;
}

std::optional<AudioFormatDescription> VideoController::audioFormatDescription() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return audioFormatDescription_;
}

std::shared_ptr<MovieRecorder> VideoController::recorder() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return recorder_;
}

QString VideoController::lastSavedMoviePath() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return lastSavedMoviePath_;
}

VideoController::Statistics VideoController::statistics() const {
  std::lock_guard<std::mutex> guard(statisticsMutex_);
  return statistics_;
}

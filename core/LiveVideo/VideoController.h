// Runs the camera and the microphone for the live screen. Every camera frame goes to
// the live renderer for display (main thread) and to the face detector (its own
// queue), through one-slot queues that drop a frame rather than let one wait behind
// another; the faces found go to the delegate. A recording feeds one MovieRecorder
// with the rendered view's pictures and the microphone's sound, then saves the movie
// into the album "Tarvek Video"; the delegate hears how it goes. Each recording is
// written into a RecordedMovie folder of its own, with a journal, and stays there
// until the album has it: a movie the album refuses is kept (and can be saved again),
// and what a recording whose writing failed had written goes to the album all the
// same. A camera or microphone that is missing or stops is told to the delegate; a
// camera that stops ends the recording under way.
// Main thread for every call but the capture callbacks. The renderer given at
// creation must outlive the controller. startRecord() outside the idle state raises
// "Already recording"; the recorder's callbacks raise on an inconsistent state.
// Destroying the controller while recording finishes the movie (within a time limit)
// and saves it, so that quitting loses no recording. The operations the live screen
// calls are virtual, so that its tests can script the capture.
#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/LiveVideo/LiveFaceDetector.h"
#include "core/LiveVideo/MovieRecorder.h"
#include "core/LiveVideo/MovieRecorderDelegate.h"
#include "core/LiveVideo/RecordedMovie.h"
#include "core/LiveVideo/VideoControllerDelegate.h"
#include "platform/FaceFinder.h"
#include "platform/SerialQueue.h"
#include "platform/camera/CameraSource.h"
#include "platform/camera/SampleBufferQueue.h"
#include "platform/camera/VideoSampleBuffer.h"
#include "platform/media/AudioFormatDescription.h"
#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/VideoFormatDescription.h"
#include "platform/ui/WeakDelegate.h"

class CaptureSession;
class OpenGLController;

class VideoController : public MovieRecorderDelegate {
 public:
  enum Status { kIdle = 0, kStartingRecording = 1, kRecording = 2, kStoppingRecording = 3 };
  // Camera positions as videoDeviceWithPosition() takes them.
  static constexpr int kPositionBack = 1;
  static constexpr int kPositionFront = 2;
  static constexpr double kFrameRate = 15;
  static constexpr const char* kAlbumName = RecordedMovie::kAlbumName;
  static constexpr const char* kMovieFileName = RecordedMovie::kMovieFileName;
  // The photo library's code for a refused write (the user denied access), which
  // the live screen recognises; a save the album refuses carries it.
  static constexpr int kPhotoLibraryAccessDeniedError = -3311;
  // Errors of the domain "MovieWriter": the movie could not be written.
  static constexpr int kRecordingNotWrittenError = 1;
  // Errors of the domain "Capture", told through captureDidFailWithError().
  enum CaptureError { kNoCameraError = 1, kCameraStoppedError = 2, kNoMicrophoneError = 3, kMicrophoneStoppedError = 4 };
  // How long a quit waits for a recording to be finished and saved.
  static constexpr int kQuitFinishLimitMs = 5000;

  // What the live pipeline did since the controller was made, for measurements.
  struct Statistics {
    long long framesCaptured = 0;
    long long framesDisplayed = 0;
    long long framesAnalysed = 0;
    long long picturesRecorded = 0;
    // From a frame's capture to the end of its display, summed over displayed frames.
    long long displayLatencyUsTotal = 0;
    long long displayLatencyUsMax = 0;
  };

  // A null finder means the platform's (dlib, models loaded once per process).
  explicit VideoController(OpenGLController* openGLController, std::shared_ptr<FaceFinder> faceDetector = nullptr);
  ~VideoController() override;
  VideoController(const VideoController&) = delete;
  VideoController& operator=(const VideoController&) = delete;

  virtual void setupAndStartCaptureSession();
  bool setupSessionVideo();
  // The camera at that position (kPositionBack, kPositionFront), if the machine has it.
  std::optional<CameraSource> videoDeviceWithPosition(int position) const;

  // Capture callbacks, on the video and audio capture threads.
  void captureOutput(const VideoSampleBuffer& didOutputSampleBuffer);
  void captureOutput(const AudioSampleBuffer& didOutputSampleBuffer);
  // Runs the detector on one frame and posts the faces to the delegate.
  void detectFace(const VideoSampleBuffer& frame);

  virtual void startRecord();
  virtual void stopRecord();
  void setVideoFormatDescriptionWithImage(const QImage& image);

  // Switches between the front and back cameras; nothing with one camera.
  virtual void flipCamera();
  // Whether the machine has two cameras to switch between.
  virtual bool canFlipCamera() const;
  void restartCaptureSession();
  virtual bool getFrontCamera() const { return frontCamera_; }
  // The last recording's movie: in the album once it is saved, else where it is kept.
  virtual QString getNSURL() const;
  // Desktop cameras have no torch: always false, and setTorch() does nothing.
  virtual bool hasTorch() const;
  virtual void setTorch(bool on);
  virtual void freeze();
  virtual void unfreeze();
  virtual void stopAll();

  // Whether the last recording's movie is kept but not yet in the album.
  virtual bool hasUnsavedMovie() const;
  // Tries the album again with that movie; the delegate hears movieSaveDidFinish().
  virtual void saveMovieAgain();

  // For a quit: stops the capture, finishes a recording under way and saves it,
  // waiting at most `timeoutMs` for the movie to be finished; false when it was not.
  virtual bool finishRecordingBeforeQuit(int timeoutMs = kQuitFinishLimitMs);

  // MovieRecorderDelegate, on the recording's callback queue.
  void recorderDidFinishPreparingToRecord(MovieRecorder* recorder) override;
  void recorderDidFailWithError(MovieRecorder* recorder, const ErrorInfo& error) override;
  void recorderDidFinishRecording(MovieRecorder* recorder) override;

  VideoControllerDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(VideoControllerDelegate* delegate) { delegate_.reset(delegate); }
  std::optional<VideoFormatDescription> videoFormatDescription() const;
  std::optional<AudioFormatDescription> audioFormatDescription() const;
  SizeF outputVideoDimension() const { return outputVideoDimension_; }
  std::shared_ptr<MovieRecorder> recorder() const;
  virtual int status() const { return status_.load(); }
  virtual bool isFreezed() const { return isFreezed_.load(); }
  bool isCapturing() const;
  bool hasMicrophone() const;
  // The album file of the last movie saved; empty before the first.
  QString lastSavedMoviePath() const;
  Statistics statistics() const;

 private:
  void transitionToStatus(int newStatus, const std::optional<ErrorInfo>& error);
  // Stops the capture (joining its threads) and lets go of its queues.
  void endSession();
  void displayStep(int generation);
  void detectionStep(int generation);
  void failBeforeStarting(const ErrorInfo& error);
  void captureDidFail(int code, const QString& reason);
  // Saves the movie into the album on the album queue; then `done` with the outcome,
  // under the lock.
  void saveToAlbum(std::shared_ptr<RecordedMovie> movie, std::function<void(const AlbumSaveResult&)> done);
  // What a recording whose writing failed had written, kept; `error` told afterwards.
  void keepWhatWasWritten(std::shared_ptr<RecordedMovie> movie, ErrorInfo error);
  static ErrorInfo albumRefusedError(const QString& reason);
  // Posts `call` to the main thread; dropped if the controller is gone by then.
  void onMainThread(std::function<void()> call);

  OpenGLController* openGLController_;
  LiveFaceDetector faceDetector_;
  std::unique_ptr<CaptureSession> captureSession_;
  std::shared_ptr<SerialQueue> faceDetectionQueue_;
  std::unique_ptr<SerialQueue> albumQueue_;
  SampleBufferQueue previewBufferQueue_{1};
  SampleBufferQueue faceDetectionBufferQueue_{1};
  WeakDelegate<VideoControllerDelegate> delegate_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();

  bool frontCamera_ = true;
  std::atomic<bool> isFreezed_{false};
  std::atomic<bool> capturing_{false};
  // Bumped by every set-up and stop: steps posted by an earlier session do nothing.
  std::atomic<int> generation_{0};
  QImage snapshot_;
  std::optional<VideoFormatDescription> videoFormatDescription_;
  SizeF outputVideoDimension_;

  // The recording state, under lock_ (recursive: the lock order is this controller,
  // then its recorder). status_ is also read without the lock on the main thread.
  mutable std::recursive_mutex lock_;
  std::atomic<int> status_{kIdle};
  std::atomic<bool> videoRecordDidStart_{false};
  bool stopRequested_ = false;
  std::shared_ptr<MovieRecorder> recorder_;
  std::weak_ptr<SerialQueue> recorderCallbackQueue_;
  std::optional<AudioFormatDescription> audioFormatDescription_;
  QString lastSavedMoviePath_;
  // The last recording's folder, claimed until the next recording or the end of the
  // controller; its movie stays there while the album refuses it.
  std::shared_ptr<RecordedMovie> movie_;
  QString movieURL_;

  mutable std::mutex statisticsMutex_;
  Statistics statistics_;
};

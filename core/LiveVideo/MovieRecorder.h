// Writes one QuickTime movie (H.264 picture, AAC sound) from pictures of the live
// view and microphone sound. Declare the tracks, set the delegate and its callback
// queue, prepareToRecordToURL(), append while Recording, finishRecording(). A
// recorder records once. All file work runs off the caller's threads: appends on the
// recorder's serial writing queue (bounded: a full queue drops with a log line, so
// capture never waits for the encoder), preparing and finishing on threads of their
// own. The outcome reaches the delegate on its callback queue; Finished and Failed
// reach it once the writer has let go of its files.
// Misuse raises std::invalid_argument or std::logic_error with fixed texts
// ("Not ready to record yet", "Already finishing or finished recording"...). Callers
// may hold their own lock while calling in: the recorder's lock comes second.
// Create it with create(): queued work holds the recorder until it has run.
#pragma once

#include <QImage>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "core/LiveVideo/MovieRecorderDelegate.h"
#include "platform/AffineTransform.h"
#include "platform/ErrorInfo.h"
#include "platform/Geometry.h"
#include "platform/SerialQueue.h"
#include "platform/media/AudioFormatDescription.h"
#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/VideoFormatDescription.h"
#include "platform/ui/WeakDelegate.h"

class MovieWriter;

class MovieRecorder : public std::enable_shared_from_this<MovieRecorder> {
 public:
  enum Status {
    MovieRecorderStatusIdle = 0,
    MovieRecorderStatusPreparingToRecord = 1,
    MovieRecorderStatusRecording = 2,
    MovieRecorderStatusFinishingRecording = 3,
    MovieRecorderStatusFinished = 4,
    MovieRecorderStatusFailed = 5,
  };

  // Media types as the log lines name them.
  static constexpr const char* kMediaTypeVideo = "vide";
  static constexpr const char* kMediaTypeAudio = "soun";
  // Appends waiting on the writing queue beyond which a new one is dropped: about
  // half a second of pictures at the camera's 15 per second, and of sound.
  static constexpr int kMaxPendingPictures = 8;
  static constexpr int kMaxPendingSounds = 32;
  static constexpr int kMaxKeyFrameInterval = 30;
  // AAC bits per second for each channel.
  static constexpr int kAudioBitRatePerChannel = 64000;

  static std::shared_ptr<MovieRecorder> create();
  ~MovieRecorder();
  MovieRecorder(const MovieRecorder&) = delete;
  MovieRecorder& operator=(const MovieRecorder&) = delete;

  // Declaring a track: only while Idle, once per kind; an invalid format is refused.
  void addVideoTrackWithSourceFormatDescription(const VideoFormatDescription& videoFormat,
                                                const AffineTransform& transform);
  void addAudioTrackWithSourceFormatDescription(const AudioFormatDescription& audioFormat);
  // The delegate is not owned; a delegate needs a queue.
  void setDelegate(MovieRecorderDelegate* delegate, std::shared_ptr<SerialQueue> callbackQueue);
  // Replaces any file at `url` (a local path) and prepares the writer in the background.
  // With a `journalURL`, the movie is also written there as it goes, in fragments
  // that stay playable if the recording never finishes (see MovieWriter); a finished
  // recording removes it.
  void prepareToRecordToURL(const QString& url, const QString& journalURL = QString());

  // Only while Recording (else "Not ready to record yet"); an empty buffer is refused.
  void appendAudioSampleBuffer(const AudioSampleBuffer& sampleBuffer);
  // A picture for the movie at `withPresentationTimeUs` (MediaClock), drawn into a
  // picture of `size` pixels. Taken only while Recording; dropped otherwise, also
  // when the recorder failed or finished meanwhile. A null image or an empty size is
  // refused ("NULL image buffer").
  void appendImage(const QImage& image, std::int64_t withPresentationTimeUs, SizeF size);

  // A new opaque 32-bit picture of `andSize` holding `image` at its bottom-left
  // corner (as a bitmap context with the origin there draws it); null for an empty size.
  static QImage pixelBufferFromCGImage(const QImage& image, SizeF andSize);

  void finishRecording();

  // True while both writing queues have room, so that the next picture and sound are
  // taken rather than dropped; a feeder that must lose nothing waits on it.
  bool isReadyForMoreMediaData() const;

  Status status() const;
  // Blocks until the recorder is Finished or Failed, its files closed and the outcome
  // on its way to the delegate's queue, at most `timeoutMs`; true when it is.
  bool waitUntilDone(int timeoutMs) const;

  // The movie's average bit rate for pictures of w × h pixels.
  static std::int64_t averageBitRateForDimensions(int width, int height);
  // The recorder's own error when the writer cannot take a track.
  static ErrorInfo cannotSetupInputError();

 private:
  MovieRecorder();
  void appendSampleBuffer(const AudioSampleBuffer& sampleBuffer, const char* ofMediaType);
  // On the writing queue: counts a queued append off; true when it is still to be written.
  bool takePending(int* pending);
  void transitionToStatus(Status newStatus, const std::optional<ErrorInfo>& error);
  bool setupAssetWriterVideoInput(const VideoFormatDescription& videoFormat, const AffineTransform& transform,
                                  ErrorInfo* error);
  bool setupAssetWriterAudioInput(const AudioFormatDescription& audioFormat, ErrorInfo* error);
  void teardownAssetWriterAndInputs();
  void prepareInBackground(const QString& path, const QString& journalPath);
  void finishInBackground();
  MovieRecorderDelegate* delegate() const;

  mutable std::recursive_mutex lock_;
  mutable std::condition_variable_any statusChanged_;
  Status status_ = MovieRecorderStatusIdle;
  bool outcomePosted_ = false;
  WeakDelegate<MovieRecorderDelegate> delegate_;
  std::shared_ptr<SerialQueue> delegateCallbackQueue_;
  std::shared_ptr<SerialQueue> writingQueue_;
  int pendingPictures_ = 0;
  int pendingSounds_ = 0;

  // Touched on one thread at a time, in turn: the preparing thread, then the writing
  // queue, then the finishing thread, then the writing queue's teardown.
  std::unique_ptr<MovieWriter> assetWriter_;

  bool addedVideoTrack_ = false;
  bool addedAudioTrack_ = false;
  std::optional<VideoFormatDescription> videoTrackSourceFormatDescription_;
  std::optional<AudioFormatDescription> audioTrackSourceFormatDescription_;
  AffineTransform videoTrackTransform_;
};

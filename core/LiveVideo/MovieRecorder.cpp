#include "core/LiveVideo/MovieRecorder.h"

#include <QFile>
#include <QPainter>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/media/MovieWriter.h"

namespace {
ErrorInfo writerError(const QString& text) {
  return ErrorInfo{QStringLiteral("MovieWriter"), 1, text, QString()};
}

const char* statusLogLine(MovieRecorder::Status status) {
  switch (status) {
    case MovieRecorder::MovieRecorderStatusRecording:
      return "MovieRecorderStatusRecording";
    case MovieRecorder::MovieRecorderStatusFinished:
      return "MovieRecorderStatusFinished";
    case MovieRecorder::MovieRecorderStatusFailed:
      return "MovieRecorderStatusFailed";
    default:
      return nullptr;
  }
}
}  // namespace

std::shared_ptr<MovieRecorder> MovieRecorder::create() { return std::shared_ptr<MovieRecorder>(new MovieRecorder()); }

MovieRecorder::MovieRecorder() : writingQueue_(std::make_shared<SerialQueue>()) {}

MovieRecorder::~MovieRecorder() {
  // Nothing queued can still run: every queued task holds the recorder.
  assetWriter_.reset();
  SerialQueue::release(delegateCallbackQueue_);
  SerialQueue::release(writingQueue_);
}

ErrorInfo MovieRecorder::cannotSetupInputError() {
  return ErrorInfo{QStringLiteral("VideoSnake"), 0, LocalizedTexts::text(QStringLiteral("Recording cannot be started")),
                   LocalizedTexts::text(QStringLiteral("Cannot setup asset writer input."))};
}

std::int64_t MovieRecorder::averageBitRateForDimensions(int width, int height) {
  const int numPixels = width * height;
  const float bitsPerPixel = numPixels < 640 * 480 ? 4.05f : 11.4f;
  const float bitsPerSecond = static_cast<float>(numPixels) * bitsPerPixel;
  return static_cast<std::int64_t>(bitsPerSecond);
}

void MovieRecorder::addVideoTrackWithSourceFormatDescription(const VideoFormatDescription& videoFormat,
                                                             const AffineTransform& transform) {
  if (!videoFormat.isValid()) throw std::invalid_argument("NULL format description");
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (status_ != MovieRecorderStatusIdle) throw std::logic_error("Cannot add tracks while not idle");
  if (addedVideoTrack_) throw std::logic_error("Cannot add more than one video track");
  addedVideoTrack_ = true;
  videoTrackSourceFormatDescription_ = videoFormat;
  videoTrackTransform_ = transform;
}

void MovieRecorder::addAudioTrackWithSourceFormatDescription(const AudioFormatDescription& audioFormat) {
  if (!audioFormat.isValid()) throw std::invalid_argument("NULL format description");
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (status_ != MovieRecorderStatusIdle) throw std::logic_error("Cannot add tracks while not idle");
  if (addedAudioTrack_) throw std::logic_error("Cannot add more than one audio track");
  addedAudioTrack_ = true;
  audioTrackSourceFormatDescription_ = audioFormat;
}

void MovieRecorder::setDelegate(MovieRecorderDelegate* delegate, std::shared_ptr<SerialQueue> callbackQueue) {
  if (delegate && !callbackQueue) throw std::invalid_argument("Caller must provide a delegateCallbackQueue");
  std::shared_ptr<SerialQueue> previous;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    delegate_.reset(delegate);
    previous = std::exchange(delegateCallbackQueue_, std::move(callbackQueue));
  }
  // Outside the lock: a last reference ends the queue, whose callbacks take the lock.
  SerialQueue::release(previous);
}

MovieRecorderDelegate* MovieRecorder::delegate() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return delegate_.get();
}

MovieRecorder::Status MovieRecorder::status() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return status_;
}

bool MovieRecorder::waitUntilDone(int timeoutMs) const {
  std::unique_lock<std::recursive_mutex> guard(lock_);
  return statusChanged_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return outcomePosted_; });
}

void MovieRecorder::prepareToRecordToURL(const QString& url, const QString& journalURL) {
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (status_ != MovieRecorderStatusIdle) throw std::logic_error("Already prepared, cannot prepare again");
    transitionToStatus(MovieRecorderStatusPreparingToRecord, std::nullopt);
  }
  std::thread([self = shared_from_this(), url, journalURL] { self->prepareInBackground(url, journalURL); }).detach();
}

void MovieRecorder::prepareInBackground(const QString& path, const QString& journalPath) {
  std::optional<ErrorInfo> error;
  QFile::remove(path);
  auto writer = std::make_unique<MovieWriter>();
  QString text;
  if (!writer->open(path, &text)) error = writerError(text);
  else if (!journalPath.isEmpty()) writer->setJournalPath(journalPath);
  assetWriter_ = std::move(writer);

  // The declared formats are only read here, once the tracks can no longer change.
  std::optional<VideoFormatDescription> videoFormat;
  std::optional<AudioFormatDescription> audioFormat;
  AffineTransform transform;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    videoFormat = videoTrackSourceFormatDescription_;
    audioFormat = audioTrackSourceFormatDescription_;
    transform = videoTrackTransform_;
  }
  if (!error && videoFormat) {
    ErrorInfo inputError;
    if (!setupAssetWriterVideoInput(*videoFormat, transform, &inputError)) error = inputError;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    videoTrackSourceFormatDescription_.reset();
  }
  if (!error && audioFormat) {
    ErrorInfo inputError;
    if (!setupAssetWriterAudioInput(*audioFormat, &inputError)) error = inputError;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    audioTrackSourceFormatDescription_.reset();
  }
  if (!error && !assetWriter_->startWriting(&text)) error = writerError(text);

  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (error) transitionToStatus(MovieRecorderStatusFailed, error);
  else transitionToStatus(MovieRecorderStatusRecording, std::nullopt);
}

bool MovieRecorder::setupAssetWriterVideoInput(const VideoFormatDescription& videoFormat,
                                               const AffineTransform& transform, ErrorInfo* error) {
  MovieWriter::VideoSettings settings;
  settings.width = videoFormat.width;
  settings.height = videoFormat.height;
  settings.averageBitRate = averageBitRateForDimensions(videoFormat.width, videoFormat.height);
  settings.maxKeyFrameInterval = kMaxKeyFrameInterval;
  settings.transform = transform;
  QString why;
  if (assetWriter_->canApplyVideoSettings(settings) && assetWriter_->addVideoInput(settings, &why)) return true;
  if (!why.isEmpty()) Log::write(QStringLiteral("MovieRecorder: %1").arg(why));
  *error = cannotSetupInputError();
  return false;
}

bool MovieRecorder::setupAssetWriterAudioInput(const AudioFormatDescription& audioFormat, ErrorInfo* error) {
  MovieWriter::AudioSettings settings;
  settings.sampleRate = audioFormat.sampleRate;
  settings.channels = audioFormat.channels;
  settings.channelLayout = audioFormat.channelLayout;
  settings.bitRate = std::int64_t(kAudioBitRatePerChannel) * audioFormat.channels;
  QString why;
  if (assetWriter_->canApplyAudioSettings(settings) && assetWriter_->addAudioInput(settings, audioFormat, &why))
    return true;
  if (!why.isEmpty()) Log::write(QStringLiteral("MovieRecorder: %1").arg(why));
  *error = cannotSetupInputError();
  return false;
}

void MovieRecorder::appendAudioSampleBuffer(const AudioSampleBuffer& sampleBuffer) {
  appendSampleBuffer(sampleBuffer, kMediaTypeAudio);
}

void MovieRecorder::appendSampleBuffer(const AudioSampleBuffer& sampleBuffer, const char* ofMediaType) {
  if (!sampleBuffer.isValid()) throw std::invalid_argument("NULL sample buffer");
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (status_ < MovieRecorderStatusRecording) throw std::logic_error("Not ready to record yet");
  // Buffers that arrive after finishing began are dropped.
  if (status_ != MovieRecorderStatusRecording) return;
  if (pendingSounds_ >= kMaxPendingSounds) {
    Log::writef("%s input not ready for more media data, dropping buffer", ofMediaType);
    return;
  }
  ++pendingSounds_;
  // Posted under the lock, so it is queued before finishing's drain if it was taken.
  writingQueue_->async([self = shared_from_this(), sampleBuffer, ofMediaType] {
    if (!self->takePending(&self->pendingSounds_)) return;
    MovieWriter& writer = *self->assetWriter_;
    if (!writer.hasAudioInput()) {
      Log::writef("no input of type %s, ignoring", ofMediaType);
      return;
    }
    if (!writer.hasStartedSession()) {
      // The movie starts with its first picture: earlier sound has nothing to go with.
      if (writer.hasVideoInput()) return;
      writer.startSessionAtSourceTime(sampleBuffer.presentationTimeUs);
    }
    QString text;
    if (!writer.appendSound(sampleBuffer, &text)) {
      std::lock_guard<std::recursive_mutex> guard(self->lock_);
      self->transitionToStatus(MovieRecorderStatusFailed, writerError(text));
    }
  });
}

bool MovieRecorder::isReadyForMoreMediaData() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return pendingPictures_ < kMaxPendingPictures && pendingSounds_ < kMaxPendingSounds;
}

bool MovieRecorder::takePending(int* pending) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  --*pending;
  // Taken while Recording, so queued before finishing's drain: the writer is still
  // there unless the recording failed meanwhile.
  return status_ == MovieRecorderStatusRecording || status_ == MovieRecorderStatusFinishingRecording;
}

void MovieRecorder::appendImage(const QImage& image, std::int64_t withPresentationTimeUs, SizeF size) {
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  if (image.isNull() || !(size.width >= 1.0f) || !(size.height >= 1.0f) || width > 16384 || height > 16384)
    throw std::invalid_argument("NULL image buffer");
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (status_ != MovieRecorderStatusRecording) return;
  if (pendingPictures_ >= kMaxPendingPictures) {
    Log::write(QStringLiteral("image input not ready for more media data, dropping buffer"));
    return;
  }
  ++pendingPictures_;
  writingQueue_->async([self = shared_from_this(), image, withPresentationTimeUs, size] {
    // Unlike the platform's adaptor, the writer must not see a picture once it failed.
    if (!self->takePending(&self->pendingPictures_)) return;
    MovieWriter& writer = *self->assetWriter_;
    if (!writer.hasVideoInput()) {
      Log::writef("no input of type %s, ignoring", kMediaTypeVideo);
      return;
    }
    const QImage pixelBuffer = pixelBufferFromCGImage(image, size);
    if (!writer.hasStartedSession()) writer.startSessionAtSourceTime(withPresentationTimeUs);
    QString text;
    if (!writer.appendPicture(pixelBuffer, withPresentationTimeUs, &text)) {
      std::lock_guard<std::recursive_mutex> guard(self->lock_);
      self->transitionToStatus(MovieRecorderStatusFailed, writerError(text));
    }
  });
}

QImage MovieRecorder::pixelBufferFromCGImage(const QImage& image, SizeF andSize) {
  const int width = static_cast<int>(andSize.width);
  const int height = static_cast<int>(andSize.height);
  if (width <= 0 || height <= 0) return QImage();
  // The common case, an opaque snapshot of exactly the movie's size, needs no drawing:
  // its bytes already are those of a picture whose alpha byte is ignored.
  if (image.size() == QSize(width, height) &&
      (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied))
    return image;
  QImage buffer(width, height, QImage::Format_RGB32);
  if (buffer.isNull()) return QImage();
  buffer.fill(Qt::black);
  QPainter painter(&buffer);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, height - image.height(), image);
  return buffer;
}

void MovieRecorder::finishRecording() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  switch (status_) {
    case MovieRecorderStatusIdle:
    case MovieRecorderStatusPreparingToRecord:
      throw std::logic_error("Not yet recording");
    case MovieRecorderStatusFailed:
      Log::write(QStringLiteral("Alread failed, nothing to do"));
      return;
    case MovieRecorderStatusFinishingRecording:
    case MovieRecorderStatusFinished:
      throw std::logic_error("Already finishing or finished recording");
    case MovieRecorderStatusRecording:
      break;
  }
  transitionToStatus(MovieRecorderStatusFinishingRecording, std::nullopt);
  std::thread([self = shared_from_this()] { self->finishInBackground(); }).detach();
}

void MovieRecorder::finishInBackground() {
  // Every append posted before finishing reaches the file.
  std::promise<void> drained;
  writingQueue_->async([&drained] { drained.set_value(); });
  drained.get_future().wait();
  {
    // A picture or sound queued before finishing may have failed the recording; the
    // writer's teardown is then on its way.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (status_ != MovieRecorderStatusFinishingRecording) return;
  }

  QString text;
  const bool ok = assetWriter_->finishWriting(&text);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (ok) transitionToStatus(MovieRecorderStatusFinished, std::nullopt);
  else transitionToStatus(MovieRecorderStatusFailed, writerError(text));
}

void MovieRecorder::teardownAssetWriterAndInputs() { assetWriter_.reset(); }

// Called with the lock held.
void MovieRecorder::transitionToStatus(Status newStatus, const std::optional<ErrorInfo>& error) {
  if (newStatus == status_) return;
  const bool final = newStatus == MovieRecorderStatusFinished || newStatus == MovieRecorderStatusFailed;
  status_ = newStatus;
  statusChanged_.notify_all();

  const char* line = statusLogLine(newStatus);
  MovieRecorderDelegate* target = delegate_.get();
  std::function<void()> report;
  if (line && target && delegateCallbackQueue_) {
    report = [self = shared_from_this(), queue = delegateCallbackQueue_, line, newStatus, error] {
      queue->async([self, line, newStatus, error] {
        MovieRecorderDelegate* receiver = self->delegate();
        if (!receiver) return;
        Log::write(QString::fromLatin1(line));
        if (newStatus == MovieRecorderStatusRecording) receiver->recorderDidFinishPreparingToRecord(self.get());
        else if (newStatus == MovieRecorderStatusFinished) receiver->recorderDidFinishRecording(self.get());
        else receiver->recorderDidFailWithError(self.get(), error.value_or(ErrorInfo()));
      });
    };
  }
  if (final) {
    // The outcome is told once the writer has closed its files, so that the
    // receiver may copy, cut or remove them.
    writingQueue_->async([self = shared_from_this(), report] {
      self->teardownAssetWriterAndInputs();
      // Posted and marked in one step: whoever hears the outcome finds the recorder
      // done (waitUntilDone), however late this thread runs.
      std::lock_guard<std::recursive_mutex> guard(self->lock_);
      if (report) report();
      self->outcomePosted_ = true;
      self->statusChanged_.notify_all();
    });
  } else if (report) {
    report();
  }
}

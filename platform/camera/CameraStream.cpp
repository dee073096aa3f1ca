#include "platform/camera/CameraStream.h"

#include "platform/MainThread.h"
#include "platform/camera/CameraCapture.h"

// What the reader thread and the main thread share. The main thread's hand-offs hold
// it by a weak reference, so a hand-off that lands after stop() finds nothing.
struct CameraStream::Shared {
  std::mutex mutex;
  QImage pending;
  bool handOffQueued = false;
  QString error;
  CameraStream* owner = nullptr;
};

CameraStream::CameraStream() = default;

CameraStream::~CameraStream() { stop(); }

bool CameraStream::start(const CameraSource& source, FrameCallback onFrame, ErrorCallback onError, QString* error) {
  stop();
  auto opened = std::make_unique<CameraCapture>();
  if (!opened->open(source, error)) return false;
  source_ = source;
  capture_ = std::move(opened);
  onFrame_ = std::move(onFrame);
  onError_ = std::move(onError);
  shared_ = std::make_shared<Shared>();
  shared_->owner = this;

  CameraCapture* capture = capture_.get();
  std::weak_ptr<Shared> weak = shared_;
  thread_ = std::thread([capture, weak] {
    for (;;) {
      QString readError;
      QImage picture = capture->readFrame(&readError);
      const bool ended = picture.isNull();
      auto shared = weak.lock();
      if (!shared) return;
      bool queue = false;
      {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (ended) shared->error = readError;
        else shared->pending = std::move(picture);
        queue = !shared->handOffQueued;
        shared->handOffQueued = true;
      }
      if (queue) {
        MainThread::post([weak] {
          if (auto s = weak.lock(); s && s->owner) s->owner->deliver();
        });
      }
      if (ended) return;
    }
  });
  return true;
}

void CameraStream::deliver() {
  QImage picture;
  QString error;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    picture = std::move(shared_->pending);
    shared_->pending = QImage();
    shared_->handOffQueued = false;
    error = shared_->error;
  }
  if (!picture.isNull()) {
    latest_ = picture;
    if (onFrame_) onFrame_(picture);
  }
  if (!error.isEmpty() && isRunning()) {
    const ErrorCallback onError = onError_;
    stop();
    if (onError) onError(error);
  }
}

void CameraStream::stop() {
  if (capture_) capture_->interrupt();
  if (shared_) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->owner = nullptr;
  }
  if (thread_.joinable()) thread_.join();
  shared_.reset();
  capture_.reset();
}

// A live camera for a preview: reads a CameraCapture on a thread of its own and hands
// each new picture to the main thread (onFrame), dropping pictures the main thread has
// not taken yet, so a slow screen never queues them. stop() (and the destructor) ends
// the thread; no callback runs after it returns. Start, stop and callbacks: main thread.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/camera/CameraSource.h"

class CameraCapture;

class CameraStream {
 public:
  using FrameCallback = std::function<void(const QImage& frame)>;
  using ErrorCallback = std::function<void(const QString& error)>;

  CameraStream();
  ~CameraStream();
  CameraStream(const CameraStream&) = delete;
  CameraStream& operator=(const CameraStream&) = delete;

  // Opens the camera (false with *error when it cannot) and starts reading.
  bool start(const CameraSource& source, FrameCallback onFrame, ErrorCallback onError = {}, QString* error = nullptr);
  void stop();
  bool isRunning() const { return thread_.joinable(); }
  const CameraSource& source() const { return source_; }
  // The last picture handed to the main thread.
  QImage latestFrame() const { return latest_; }

 private:
  struct Shared;
  void deliver();

  CameraSource source_;
  std::unique_ptr<CameraCapture> capture_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  FrameCallback onFrame_;
  ErrorCallback onError_;
  QImage latest_;
};

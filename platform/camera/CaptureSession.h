// A running camera and, when one opens, a microphone, each read on a thread of its
// own (the video and audio capture queues). Camera pictures go to the video output
// as NV12 sample buffers, at most `frameRate` a second (a faster camera's extra
// pictures are dropped); sound goes to the audio output as it comes. A device that
// stops giving (unplugged, its source at an end, a read error) is told once to the
// failure output. Outputs run on those threads. stopRunning() returns once both
// threads have ended: no output runs after it. Set up on one thread (the main one), then start and stop;
// a session runs once.
#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/camera/CameraSource.h"
#include "platform/camera/VideoSampleBuffer.h"
#include "platform/media/AudioFormatDescription.h"
#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/MicrophoneSource.h"

class CameraCapture;
class MicrophoneCapture;

class CaptureSession {
 public:
  using VideoOutput = std::function<void(const VideoSampleBuffer& frame)>;
  using AudioOutput = std::function<void(const AudioSampleBuffer& sound)>;
  enum class Device { Camera, Microphone };
  using FailureOutput = std::function<void(Device device, const QString& error)>;

  CaptureSession();
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Opens the camera, asking a device that takes such settings (V4L2) for `preset`
  // pictures at `frameRate`, and taking it as it comes when it refuses them.
  bool addCameraInput(const CameraSource& camera, QSize preset, double frameRate, QString* error = nullptr);
  // Opens the first microphone of `candidates` that opens; false when none does.
  bool addMicrophoneInput(const QList<MicrophoneSource>& candidates, QString* error = nullptr);
  bool hasCamera() const { return camera_ != nullptr; }
  bool hasMicrophone() const { return microphone_ != nullptr; }
  QString microphoneName() const { return microphoneName_; }

  void setVideoOutput(VideoOutput output) { videoOutput_ = std::move(output); }
  void setAudioOutput(AudioOutput output) { audioOutput_ = std::move(output); }
  void setFailureOutput(FailureOutput output) { failureOutput_ = std::move(output); }

  void startRunning();
  bool isRunning() const { return running_; }
  void stopRunning();

  // Whether a picture stamped `timeUs` is kept by a limit of `frameRate` a second,
  // given when the next one was due; advances *nextDueUs when it is.
  static bool takesFrame(std::int64_t timeUs, double frameRate, std::int64_t* nextDueUs);

 private:
  std::unique_ptr<CameraCapture> camera_;
  std::unique_ptr<MicrophoneCapture> microphone_;
  QString microphoneName_;
  double frameRate_ = 15;
  VideoOutput videoOutput_;
  AudioOutput audioOutput_;
  FailureOutput failureOutput_;
  bool running_ = false;
  std::atomic<bool> stopping_{false};
  std::thread videoThread_;
  std::thread audioThread_;
};

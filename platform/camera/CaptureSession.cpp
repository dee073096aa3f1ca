#include "platform/camera/CaptureSession.h"

#include <pthread.h>

#include "platform/Log.h"
#include "platform/camera/CameraCapture.h"
#include "platform/media/MicrophoneCapture.h"

CaptureSession::CaptureSession() = default;

CaptureSession::~CaptureSession() { stopRunning(); }

bool CaptureSession::addCameraInput(const CameraSource& camera, QSize preset, double frameRate, QString* error) {
  auto capture = std::make_unique<CameraCapture>();
  const MediaInput::Options asked = {
      {QStringLiteral("video_size"), QStringLiteral("%1x%2").arg(preset.width()).arg(preset.height())},
      {QStringLiteral("framerate"), QString::number(frameRate)}};
  if (camera.format != QLatin1String("video4linux2") || !capture->open(camera, nullptr, asked)) {
    if (!capture->open(camera, error)) return false;
  }
  camera_ = std::move(capture);
  frameRate_ = frameRate;
  return true;
}

bool CaptureSession::addMicrophoneInput(const QList<MicrophoneSource>& candidates, QString* error) {
  QStringList reasons;
  for (const MicrophoneSource& source : candidates) {
    auto capture = std::make_unique<MicrophoneCapture>();
    QString reason;
    if (capture->open(source, &reason)) {
      microphone_ = std::move(capture);
      microphoneName_ = source.name;
      return true;
    }
    reasons << reason;
  }
  if (error) *error = reasons.isEmpty() ? QStringLiteral("No microphone.") : reasons.join(QLatin1Char(' '));
  return false;
}

bool CaptureSession::takesFrame(std::int64_t timeUs, double frameRate, std::int64_t* nextDueUs) {
  const std::int64_t interval = std::int64_t(1e6 / frameRate);
  // A picture a little early still counts: cameras jitter around their rate.
  if (timeUs + interval / 4 < *nextDueUs) return false;
  *nextDueUs = timeUs > *nextDueUs + interval ? timeUs + interval : *nextDueUs + interval;
  return true;
}

void CaptureSession::startRunning() {
  if (running_) return;
  running_ = true;
  stopping_ = false;
  if (camera_) {
    videoThread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "Video Capture");
      std::int64_t nextDue = 0;
      while (!stopping_) {
        QString error;
        const VideoSampleBuffer frame = camera_->readSampleBuffer(&error);
        if (frame.isNull()) {
          if (stopping_) return;
          Log::write(QStringLiteral("capture: %1").arg(error));
          if (failureOutput_) failureOutput_(Device::Camera, error);
          return;
        }
        if (takesFrame(frame.presentationTimeUs(), frameRate_, &nextDue) && videoOutput_) videoOutput_(frame);
      }
    });
  }
  if (microphone_) {
    audioThread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "Audio Capture");
      while (!stopping_) {
        QString error;
        const AudioSampleBuffer sound = microphone_->readBuffer(&error);
        if (!sound.isValid()) {
          if (stopping_) return;
          Log::write(QStringLiteral("capture: %1").arg(error));
          if (failureOutput_) failureOutput_(Device::Microphone, error);
          return;
        }
        if (audioOutput_) audioOutput_(sound);
      }
    });
  }
}

void CaptureSession::stopRunning() {
  if (!running_) return;
  stopping_ = true;
  if (camera_) camera_->interrupt();
  if (microphone_) microphone_->interrupt();
  if (videoThread_.joinable()) videoThread_.join();
  if (audioThread_.joinable()) audioThread_.join();
  running_ = false;
}

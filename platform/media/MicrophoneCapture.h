// Reads sound from one microphone through FFmpeg (libavdevice, by way of MediaInput):
// open(), then readBuffer() for each stretch of sound, then close(). Each buffer is
// stamped on MediaClock by a DeviceClockAnchor: the device's own times carry the
// stamps from one buffer to the next, re-anchored on arrival times when they stray, so
// stamps neither jitter with scheduling nor drift from the picture's clock. Blocking
// calls for one thread at a time; interrupt() may come from any thread.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/media/AudioFormatDescription.h"
#include "platform/media/AudioSampleBuffer.h"
#include "platform/media/DeviceClockAnchor.h"
#include "platform/media/MediaInput.h"
#include "platform/media/MicrophoneSource.h"

struct SwrContext;

class MicrophoneCapture {
 public:
  // Stamps further than this from the arrival times are re-anchored.
  static constexpr std::int64_t kMaxStampDriftUs = DeviceClockAnchor::kMaxDriftUs;

  MicrophoneCapture() = default;
  ~MicrophoneCapture();
  MicrophoneCapture(const MicrophoneCapture&) = delete;
  MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

  bool open(const MicrophoneSource& source, QString* error = nullptr);
  bool isOpen() const { return input_.isOpen(); }
  // The next buffer, packed samples; an invalid buffer (and *error) at the end of the
  // source, on a failure, or after interrupt().
  AudioSampleBuffer readBuffer(QString* error = nullptr);
  void interrupt() { input_.interrupt(); }
  void close();

 private:
  MediaInput input_{MediaInput::Kind::Audio, QStringLiteral("microphone")};
  SwrContext* packer_ = nullptr;  // for devices that give planar samples
  AudioFormatDescription packerInput_;
  DeviceClockAnchor clock_;
};

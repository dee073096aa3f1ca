// Plays sound through the machine's speakers with FFmpeg's output devices: PulseAudio's
// default sink, else ALSA's default device, or what TARVEK_SOUND_OUTPUT names
// ("pulse:SINK", "alsa:DEVICE", "none" for silence, or any FFmpeg muxer and target,
// such as "wav:/tmp/out.wav"). Opening and writing happen on a thread of the output's
// own, so a slow or blocking device never holds up the caller; where no device can be
// opened the sound is dropped (logged once) and the caller plays on in silence.
// Call from one thread; the destructor drops what waits and closes the device.
#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/SerialQueue.h"
#include "platform/media/AudioFormatDescription.h"
#include "platform/media/AudioSampleBuffer.h"

struct AVFormatContext;

class SoundOutput {
 public:
  struct Device {
    QString format;  // FFmpeg's output format: "pulse", "alsa", "wav"...
    QString target;  // the sink, device or file
    QString name;    // for people
  };
  // The outputs to try, in order; empty for a machine that is to stay silent.
  static QList<Device> candidates();
  // Parses "format:target"; nullopt without a colon.
  static std::optional<Device> parseDevice(const QString& text);
  // Tests fix the list; nullopt goes back to the machine's.
  static void setCandidatesForTesting(std::optional<QList<Device>> devices);

  SoundOutput();
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Starts opening the first candidate that takes sound of this format (packed 16-bit).
  void start(const AudioFormatDescription& format);
  // Queues sound for playing, in order; dropped when no device could be opened.
  void play(const AudioSampleBuffer& sound);
  // Blocks until every queued buffer has been written and the device is closed.
  void finish();
  // Drops the sound still waiting and closes the device.
  void stop();

  // The device in use once opening has ended; empty when silent.
  QString deviceName() const;

 private:
  void openDevice(const AudioFormatDescription& format);
  void write(const AudioSampleBuffer& sound);
  void closeDevice();

  std::unique_ptr<SerialQueue> queue_;
  std::atomic<bool> dropping_{false};
  // Touched only on the queue's thread.
  AVFormatContext* device_ = nullptr;
  long long samplesWritten_ = 0;
  AudioFormatDescription format_;
  mutable std::mutex nameMutex_;
  QString deviceName_;
};

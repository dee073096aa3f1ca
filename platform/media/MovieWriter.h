// Writes one QuickTime movie (.MOV) through FFmpeg: pictures as H.264 (libx264),
// sound as AAC (FFmpeg's own encoder), resampled from the microphone's format through
// a sample FIFO. Use: open(), the inputs, startWriting(), startSessionAtSourceTime(),
// appends, finishWriting(). One thread at a time.
// Times are MediaClock microseconds; the session's start time is the movie's time
// zero: pictures before it are dropped and sound is trimmed to it. Sound is kept on
// one continuous sample clock and re-aligned with its stamps when it drifts, so a
// lost buffer becomes silence instead of shifting the rest against the picture.
// With a journal, every packet also goes to a fragmented copy of the movie that is
// written out a fragment (about a second) at a time and flushed to the disk once a
// fragment's time, so that a program killed, a power cut or a disk that fills
// mid-way leaves a movie players open up to about that moment (QuickTimeRecovery
// cuts it to its whole fragments). A finished movie is a normal, indexed one and
// removes its journal; a failed one keeps it.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/AffineTransform.h"
#include "platform/media/AudioFormatDescription.h"
#include "platform/media/AudioSampleBuffer.h"

class MovieWriter {
 public:
  struct VideoSettings {
    int width = 0;
    int height = 0;
    std::int64_t averageBitRate = 0;  // bits per second
    int maxKeyFrameInterval = 0;      // pictures
    AffineTransform transform;
  };
  struct AudioSettings {
    int sampleRate = 0;
    int channels = 0;
    std::uint64_t channelLayout = 0;  // FFmpeg AV_CH_* mask; 0: the usual one for the count
    std::int64_t bitRate = 0;         // bits per second, all channels
  };

  // Sound that strays further than this from its stamp is re-aligned.
  static constexpr std::int64_t kSoundDriftToleranceUs = 60000;
  // Longest stretch of a journal that is still only in memory.
  static constexpr std::int64_t kJournalFragmentUs = 500000;

  MovieWriter();
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // A writer for a QuickTime movie at `path`; the file is made by startWriting().
  bool open(const QString& path, QString* error);

  bool canApplyVideoSettings(const VideoSettings& settings) const;
  // Odd sizes lose their last column or row: H.264 4:2:0 needs even ones.
  bool addVideoInput(const VideoSettings& settings, QString* error);
  bool canApplyAudioSettings(const AudioSettings& settings) const;
  bool addAudioInput(const AudioSettings& settings, const AudioFormatDescription& source, QString* error);
  bool hasVideoInput() const;
  bool hasAudioInput() const;
  // Before startWriting(): also writes the journal at `path` (replaced if it exists).
  void setJournalPath(const QString& path);

  // Creates the file and writes its header.
  bool startWriting(QString* error);
  void startSessionAtSourceTime(std::int64_t timeUs);
  bool hasStartedSession() const;

  // A picture of any size and 32-bit format; scaled to the track's size. Pictures
  // that are not later than the previous one are dropped (true).
  bool appendPicture(const QImage& picture, std::int64_t timeUs, QString* error);
  bool appendSound(const AudioSampleBuffer& sound, QString* error);

  // Flushes the encoders and writes the trailer; the movie opens only after this.
  // The journal is removed once the movie is whole, and kept otherwise.
  bool finishWriting(QString* error);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

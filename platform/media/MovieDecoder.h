// Reads a movie file for playing it: its pictures one after the other as upright
// 32-bit pictures, and the sound stored between them as packed 16-bit samples (at
// most two channels, the movie's own rate), each stamped in seconds from the movie's
// start. Damaged or unreadable files give a readable error, never a crash: what was
// decoded before a damaged part stays usable. One thread at a time.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "platform/media/AudioFormatDescription.h"
#include "platform/media/AudioSampleBuffer.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

class MovieDecoder {
 public:
  struct Picture {
    QImage image;     // Format_RGB32, the movie's picture size
    double time = 0;  // seconds from the movie's start
  };

  MovieDecoder() = default;
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // False with a readable *error when the file is missing, is no movie, or has no
  // picture that can be decoded. A sound track that cannot be decoded is left out.
  bool open(const QString& path, QString* error = nullptr);
  bool isOpen() const { return format_ != nullptr; }
  // The next picture; the sound found before it is appended to *sound. Nothing at
  // the movie's end, or on a damaged part (with *error set).
  std::optional<Picture> nextPicture(std::vector<AudioSampleBuffer>* sound, QString* error = nullptr);
  bool atEnd() const { return atEnd_; }

  // What nextPicture() gives, once open.
  bool hasSound() const { return audioCodec_ != nullptr; }
  AudioFormatDescription soundFormat() const { return soundFormat_; }
  QSize pictureSize() const;
  // Seconds, or 0 when the file does not say.
  double duration() const;
  void close();

 private:
  bool openSound();
  // Sends one packet of the file to its decoder; false at the end or on failure.
  bool readPacket(QString* error);
  void drainSound(std::vector<AudioSampleBuffer>* sound);
  std::optional<Picture> convertPicture();
  double secondsOf(int stream, long long timestamp) const;

  AVFormatContext* format_ = nullptr;
  AVCodecContext* videoCodec_ = nullptr;
  AVCodecContext* audioCodec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  AudioFormatDescription soundFormat_;
  bool fileEnded_ = false;
  bool atEnd_ = false;
};

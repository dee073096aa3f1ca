// One FFmpeg input (a device through libavdevice, a lavfi graph, a file) with one of
// its streams decoded: open(), readFrame() for each decoded frame, close(). Blocking
// calls for one thread at a time; interrupt() may come from any thread and makes a
// waiting open() or readFrame() give up. Error texts name the device by `noun`
// ("camera", "microphone") and the source's name.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <atomic>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

class MediaInput {
 public:
  enum class Kind { Video, Audio };
  // Input options as FFmpeg names them ("framerate", "video_size"...).
  using Options = QList<QPair<QString, QString>>;

  MediaInput(Kind kind, QString noun);
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  // False with a readable *error when the input cannot be opened, has no stream of
  // the kind, or cannot be decoded.
  bool open(const QString& format, const QString& url, const QString& name, const Options& options = {},
            QString* error = nullptr);
  bool isOpen() const { return format_ != nullptr; }
  // The next decoded frame, owned by the input and valid until the next call; null
  // (and *error) at the end of the source (once the decoder has given out every
  // frame), on a failure, or after interrupt().
  AVFrame* readFrame(QString* error = nullptr);
  // The decoded stream; null while closed.
  const AVStream* stream() const;
  const AVCodecContext* decoder() const { return codec_; }
  void interrupt() { interrupted_.store(true); }
  void close();

 private:
  static int interruptCallback(void* self);

  Kind kind_;
  QString noun_;
  QString name_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  // The source has ended and the decoder is giving out what it still holds.
  bool draining_ = false;
  std::atomic<bool> interrupted_{false};
};

#include "platform/media/MediaInput.h"

#include <mutex>

#include "platform/media/FFmpegError.h"
#include "platform/media/FFmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace {
bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}
}  // namespace

MediaInput::MediaInput(Kind kind, QString noun) : kind_(kind), noun_(std::move(noun)) {}

MediaInput::~MediaInput() { close(); }

int MediaInput::interruptCallback(void* self) {
  return static_cast<MediaInput*>(self)->interrupted_.load() ? 1 : 0;
}

bool MediaInput::open(const QString& format, const QString& url, const QString& name, const Options& options,
                      QString* error) {
  close();
  interrupted_.store(false);
  draining_ = false;
  name_ = name;
  if (!FFmpegLibraries::load(error)) return false;
  static std::once_flag registered;
  std::call_once(registered, [] { avdevice_register_all(); });

  const AVInputFormat* input = nullptr;
  if (!format.isEmpty()) {
    input = av_find_input_format(format.toUtf8().constData());
    if (!input) return fail(error, QStringLiteral("The %1 type \"%2\" is not supported.").arg(noun_, format));
  }
  format_ = avformat_alloc_context();
  if (!format_) return fail(error, QStringLiteral("Out of memory while opening the %1.").arg(noun_));
  format_->interrupt_callback.callback = &MediaInput::interruptCallback;
  format_->interrupt_callback.opaque = this;
  AVDictionary* dictionary = nullptr;
  for (const auto& [key, value] : options) av_dict_set(&dictionary, key.toUtf8().constData(), value.toUtf8().constData(), 0);
  int rc = avformat_open_input(&format_, url.toUtf8().constData(), input, &dictionary);
  av_dict_free(&dictionary);
  if (rc < 0) {
    format_ = nullptr;  // freed by avformat_open_input on failure
    return fail(error, QStringLiteral("The %1 \"%2\" cannot be opened: %3").arg(noun_, name_, ffmpegErrorText(rc)));
  }
  const AVMediaType type = kind_ == Kind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
  rc = avformat_find_stream_info(format_, nullptr);
  if (rc >= 0) rc = av_find_best_stream(format_, type, -1, -1, nullptr, 0);
  if (rc < 0) {
    const QString what = kind_ == Kind::Video ? QStringLiteral("picture") : QStringLiteral("sound");
    fail(error, QStringLiteral("The %1 \"%2\" gives no %3: %4").arg(noun_, name_, what, ffmpegErrorText(rc)));
    close();
    return false;
  }
  stream_ = rc;
  const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  codec_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  if (!codec_ || avcodec_parameters_to_context(codec_, parameters) < 0 ||
      avcodec_open2(codec_, decoder, nullptr) < 0) {
    fail(error, QStringLiteral("What the %1 \"%2\" gives cannot be decoded.").arg(noun_, name_));
    close();
    return false;
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) {
    fail(error, QStringLiteral("Out of memory while opening the %1.").arg(noun_));
    close();
    return false;
  }
  return true;
}

const AVStream* MediaInput::stream() const { return format_ && stream_ >= 0 ? format_->streams[stream_] : nullptr; }

AVFrame* MediaInput::readFrame(QString* error) {
  if (!isOpen()) {
    fail(error, QStringLiteral("The %1 is not open.").arg(noun_));
    return nullptr;
  }
  av_frame_unref(frame_);
  while (!interrupted_.load()) {
    int rc = avcodec_receive_frame(codec_, frame_);
    if (rc == 0) return frame_;
    if (rc == AVERROR_EOF) {
      // FFmpeg's own words for it ("End of file") mean nothing to a person whose
      // camera was unplugged or whose stand-in ended.
      fail(error, QStringLiteral("The %1 sends nothing more.").arg(noun_));
      return nullptr;
    }
    if (rc != AVERROR(EAGAIN)) {
      fail(error, QStringLiteral("The %1 stopped: %2").arg(noun_, ffmpegErrorText(rc)));
      return nullptr;
    }
    rc = av_read_frame(format_, packet_);
    if (rc == AVERROR_EOF && !draining_) {
      // The decoder still holds the last pictures it was given (a video codec keeps
      // a frame or two to reorder): an empty packet asks for them, and the loop
      // takes them before the decoder says it is at its end.
      draining_ = true;
      rc = avcodec_send_packet(codec_, nullptr);
      if (rc < 0) {
        fail(error, QStringLiteral("The %1 stopped: %2").arg(noun_, ffmpegErrorText(rc)));
        return nullptr;
      }
      continue;
    }
    if (rc < 0) {
      fail(error, QStringLiteral("The %1 stopped: %2").arg(noun_, ffmpegErrorText(rc)));
      return nullptr;
    }
    if (packet_->stream_index == stream_) rc = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    if (rc < 0) {
      fail(error, QStringLiteral("What the %1 gives cannot be decoded: %2").arg(noun_, ffmpegErrorText(rc)));
      return nullptr;
    }
  }
  fail(error, QStringLiteral("The %1 was closed.").arg(noun_));
  return nullptr;
}

void MediaInput::close() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  if (format_) avformat_close_input(&format_);
  stream_ = -1;
}

#include "platform/media/MovieDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/media/FFmpegError.h"
#include "platform/media/FFmpegLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

AVCodecContext* openDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context) return nullptr;
  if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0)
    avcodec_free_context(&context);
  return context;
}
}  // namespace

MovieDecoder::~MovieDecoder() { close(); }

bool MovieDecoder::open(const QString& path, QString* error) {
  close();
  const QString name = QFileInfo(path).fileName();
  if (!QFileInfo(path).isFile()) return fail(error, QStringLiteral("The movie \"%1\" does not exist.").arg(name));
  if (!FFmpegLibraries::load(error)) return false;
  int rc = avformat_open_input(&format_, QFile::encodeName(path).constData(), nullptr, nullptr);
  if (rc < 0) {
    format_ = nullptr;
    return fail(error, QStringLiteral("The movie \"%1\" cannot be read: %2").arg(name, ffmpegErrorText(rc)));
  }
  rc = avformat_find_stream_info(format_, nullptr);
  if (rc >= 0) rc = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (rc < 0) {
    close();
    return fail(error, QStringLiteral("The movie \"%1\" has no picture: %2").arg(name, ffmpegErrorText(rc)));
  }
  videoStream_ = rc;
  videoCodec_ = openDecoder(format_->streams[videoStream_]);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!videoCodec_ || !frame_ || !packet_) {
    close();
    return fail(error, QStringLiteral("The pictures of the movie \"%1\" cannot be decoded.").arg(name));
  }
  openSound();
  // Only the streams played are read.
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    if (int(i) != videoStream_ && int(i) != audioStream_) format_->streams[i]->discard = AVDISCARD_ALL;
  return true;
}

bool MovieDecoder::openSound() {
  const int stream = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
  if (stream < 0) return false;
  audioCodec_ = openDecoder(format_->streams[stream]);
  if (!audioCodec_ || audioCodec_->sample_rate <= 0 || audioCodec_->ch_layout.nb_channels <= 0) {
    avcodec_free_context(&audioCodec_);
    return false;
  }
  audioStream_ = stream;
  soundFormat_.sampleRate = audioCodec_->sample_rate;
  soundFormat_.channels = std::min(audioCodec_->ch_layout.nb_channels, 2);
  soundFormat_.channelLayout = soundFormat_.channels == 1 ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_STEREO;
  soundFormat_.sampleFormat = AV_SAMPLE_FMT_S16;
  return true;
}

QSize MovieDecoder::pictureSize() const { return videoCodec_ ? QSize(videoCodec_->width, videoCodec_->height) : QSize(); }

double MovieDecoder::duration() const {
  return format_ && format_->duration > 0 ? double(format_->duration) / AV_TIME_BASE : 0.0;
}

double MovieDecoder::secondsOf(int stream, long long timestamp) const {
  if (timestamp == AV_NOPTS_VALUE) return 0.0;
  const double start = format_->start_time == AV_NOPTS_VALUE ? 0.0 : double(format_->start_time) / AV_TIME_BASE;
  return std::max(0.0, double(timestamp) * av_q2d(format_->streams[stream]->time_base) - start);
}

std::optional<MovieDecoder::Picture> MovieDecoder::nextPicture(std::vector<AudioSampleBuffer>* sound, QString* error) {
  if (!isOpen() || atEnd_) return std::nullopt;
  while (true) {
    const int rc = avcodec_receive_frame(videoCodec_, frame_);
    if (rc == 0) {
      std::optional<Picture> picture = convertPicture();
      av_frame_unref(frame_);
      if (picture) return picture;
      fail(error, QStringLiteral("A picture of the movie cannot be converted."));
      atEnd_ = true;
      return std::nullopt;
    }
    if (rc == AVERROR_EOF || fileEnded_) {
      // The decoder gave its last picture: the sound left over goes too.
      drainSound(sound);
      atEnd_ = true;
      return std::nullopt;
    }
    if (rc != AVERROR(EAGAIN)) {
      fail(error, QStringLiteral("The movie's pictures stopped: %1").arg(ffmpegErrorText(rc)));
      atEnd_ = true;
      return std::nullopt;
    }
    if (!readPacket(error)) {
      atEnd_ = true;
      return std::nullopt;
    }
    drainSound(sound);
  }
}

bool MovieDecoder::readPacket(QString* error) {
  const int rc = av_read_frame(format_, packet_);
  if (rc < 0) {
    if (rc != AVERROR_EOF) return fail(error, QStringLiteral("The movie is damaged: %1").arg(ffmpegErrorText(rc)));
    // The file has ended: both decoders are asked for what they still hold.
    fileEnded_ = true;
    avcodec_send_packet(videoCodec_, nullptr);
    if (audioCodec_) avcodec_send_packet(audioCodec_, nullptr);
    return true;
  }
  if (packet_->stream_index == videoStream_) {
    // A damaged packet is skipped: the decoder goes on with the next one.
    avcodec_send_packet(videoCodec_, packet_);
  } else if (packet_->stream_index == audioStream_ && audioCodec_) {
    avcodec_send_packet(audioCodec_, packet_);
  }
  av_packet_unref(packet_);
  return true;
}

void MovieDecoder::drainSound(std::vector<AudioSampleBuffer>* sound) {
  if (!audioCodec_) return;
  AVFrame* frame = av_frame_alloc();
  if (!frame) return;
  while (avcodec_receive_frame(audioCodec_, frame) == 0) {
    if (!resampler_) {
      AVChannelLayout out;
      av_channel_layout_default(&out, soundFormat_.channels);
      const int made = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, soundFormat_.sampleRate,
                                           &frame->ch_layout, AVSampleFormat(frame->format), frame->sample_rate, 0,
                                           nullptr);
      if (made < 0 || swr_init(resampler_) < 0) {
        // Sound that cannot be converted is left out; the pictures still play.
        swr_free(&resampler_);
        avcodec_free_context(&audioCodec_);
        break;
      }
    }
    AudioSampleBuffer buffer;
    buffer.format = soundFormat_;
    buffer.presentationTimeUs = static_cast<std::int64_t>(secondsOf(audioStream_, frame->best_effort_timestamp) * 1e6);
    const int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
    buffer.data.resize(capacity * soundFormat_.channels * 2);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(buffer.data.data())};
    const int n = swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
    av_frame_unref(frame);
    if (n <= 0) continue;
    buffer.frameCount = n;
    buffer.data.resize(n * soundFormat_.channels * 2);
    if (sound) sound->push_back(std::move(buffer));
  }
  av_frame_free(&frame);
}

std::optional<MovieDecoder::Picture> MovieDecoder::convertPicture() {
  const int w = frame_->width, h = frame_->height;
  if (w <= 0 || h <= 0) return std::nullopt;
  scaler_ = sws_getCachedContext(scaler_, w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_RGB32, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
  if (!scaler_) return std::nullopt;
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  uint8_t* destination[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, destination, strides) != h) return std::nullopt;
  return Picture{std::move(image), secondsOf(videoStream_, frame_->best_effort_timestamp)};
}

void MovieDecoder::close() {
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  swr_free(&resampler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&videoCodec_);
  avcodec_free_context(&audioCodec_);
  if (format_) avformat_close_input(&format_);
  videoStream_ = audioStream_ = -1;
  soundFormat_ = AudioFormatDescription();
  fileEnded_ = atEnd_ = false;
}

// Test helper: opens a written movie with FFmpeg the way a player would and reports
// its streams, decodes its sound, or decodes one of its pictures.
#pragma once

#include <QImage>
#include <QString>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// One stream as probeMovie fills it; `start` and `duration` stay 0 when the container gives no
// time for the stream, so a 0 does not prove the stream starts at zero or is empty.
struct MovieStreamInfo {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  std::string codec;
  double start = 0;     // seconds
  double duration = 0;  // seconds
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int channels = 0;
  // Taken from the stream's nb_frames, which FFmpeg leaves at 0 when the container does not state
  // a frame count.
  long long frames = 0;
  std::string firstPacket;  // bytes of the first packet (H.264: the encoder's settings SEI)
  bool turned = false;      // the track carries a display matrix
  double rotation = 0;      // its turn in degrees, as FFmpeg reads it (counterclockwise)
};

struct MovieInfo {
  bool opened = false;
  std::string formatName;
  std::vector<MovieStreamInfo> streams;

  int count(AVMediaType type) const {
    int n = 0;
    for (const auto& s : streams) n += s.type == type;
    return n;
  }
  // Points into `streams`, so it is valid only while this MovieInfo lives and its vector is not
  // changed; nullptr when no stream has the type.
  const MovieStreamInfo* first(AVMediaType type) const {
    for (const auto& s : streams)
      if (s.type == type) return &s;
    return nullptr;
  }
};

// Returns a default MovieInfo with `opened` false and no streams when the file cannot be opened or
// its streams cannot be read. Otherwise it reads every packet to the end of the file to fill
// `firstPacket`, so probing costs a full read of the movie.
inline MovieInfo probeMovie(const QString& path) {
  MovieInfo info;
  AVFormatContext* format = nullptr;
  // The temporary QByteArray from toUtf8 lives to the end of this full expression, so constData
  // stays valid for the call.
  if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) return info;
  // Once open has succeeded the context is ours and must be closed on this path too.
  if (avformat_find_stream_info(format, nullptr) < 0) {
    avformat_close_input(&format);
    return info;
  }
  info.opened = true;
  info.formatName = format->iformat->name;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* st = format->streams[i];
    MovieStreamInfo s;
    s.type = st->codecpar->codec_type;
    s.codec = avcodec_get_name(st->codecpar->codec_id);
    // Stream ticks to seconds: with a time base of 1/600, a start_time of 300 gives 0.5 s.
    s.start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time * av_q2d(st->time_base);
    s.duration = st->duration == AV_NOPTS_VALUE ? 0 : st->duration * av_q2d(st->time_base);
    s.width = st->codecpar->width;
    s.height = st->codecpar->height;
    s.sampleRate = st->codecpar->sample_rate;
    s.channels = st->codecpar->ch_layout.nb_channels;
    s.frames = st->nb_frames;
    if (const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
      s.turned = true;
      s.rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    }
    info.streams.push_back(s);
  }
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    // One entry was pushed per stream, in index order, so stream_index selects the matching entry.
    auto& s = info.streams[packet->stream_index];
    // Only a stream's first packet is kept; all later packets are read and dropped.
    if (s.firstPacket.empty()) s.firstPacket.assign(reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return info;
}

// Decodes `type`'s stream and hands each frame to `onFrame`; false when it cannot.
template <class OnFrame>
bool decodeMovieStream(const QString& path, AVMediaType type, OnFrame onFrame) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(format, nullptr);
  const AVCodec* codec = nullptr;
  // Picks the stream of `type` and sets `codec` to its decoder; a negative index means no such
  // stream or no decoder for it.
  const int index = av_find_best_stream(format, type, -1, -1, &codec, 0);
  if (index < 0) {
    avformat_close_input(&format);
    return false;
  }
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const AVRational timeBase = format->streams[index]->time_base;
  // Drains every frame the decoder has ready. The frame is unreferenced right after `onFrame`, so
  // the callback must copy anything it keeps.
  auto receive = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      // Frames without a timestamp are reported at 0 s; e.g. 1800 ticks at 1/90000 gives 0.02 s.
      const double t = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp * av_q2d(timeBase);
      onFrame(frame, t);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    // Packets of other streams are skipped; a packet the decoder refuses is dropped with its
    // frames.
    if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) receive();
    av_packet_unref(packet);
  }
  // A null packet flushes the decoder, so frames still held back, such as reordered pictures,
  // reach `onFrame`.
  avcodec_send_packet(decoder, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  // True even when the stream gave no frames.
  return true;
}

// The sound, mixed to mono floats; *rate gets its sample rate.
inline std::vector<float> decodeMovieSound(const QString& path, int* rate) {
  std::vector<float> samples;
  SwrContext* mixer = nullptr;
  decodeMovieStream(path, AVMEDIA_TYPE_AUDIO, [&](AVFrame* frame, double) {
    // The mixer is built from the first frame's rate, layout and sample format and reused for
    // every later frame. Input and output rates match, so it only mixes down and converts to
    // float. `*rate` is left untouched when no frame arrives.
    if (!mixer) {
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      swr_alloc_set_opts2(&mixer, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                          AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
      swr_init(mixer);
      *rate = frame->sample_rate;
    }
    // Room for the frame's samples plus 64 more that the converter may still hold.
    std::vector<float> out(frame->nb_samples + 64);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    // `n` is the number of mono samples written; a negative value means failure and adds nothing.
    const int n = swr_convert(mixer, dst, int(out.size()), const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
    if (n > 0) samples.insert(samples.end(), out.begin(), out.begin() + n);
  });
  swr_free(&mixer);
  return samples;
}

// The decoded pictures' times, and the picture nearest `at` seconds as RGB32.
inline std::vector<double> decodeMoviePictures(const QString& path, double at = -1, QImage* picture = nullptr) {
  std::vector<double> times;
  // Starts far away, so the first frame is always converted when `picture` is given. The
  // comparison is strict, so on a tie the earlier frame is kept; e.g. at = 1.0 with frames at 0.0
  // and 0.0667 s, the second replaces the first.
  double best = 1e9;
  decodeMovieStream(path, AVMEDIA_TYPE_VIDEO, [&](AVFrame* frame, double t) {
    times.push_back(t);
    if (!picture || std::abs(t - at) >= best) return;
    best = std::abs(t - at);
    // Same size in and out, so only the pixel layout changes; a fresh scaler is made for each
    // frame converted.
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                        frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    // RGB32 is one packed plane, so only the first plane and stride are used.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    *picture = image;
  });
  return times;
}

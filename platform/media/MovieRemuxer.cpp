#include "platform/media/MovieRemuxer.h"

#include <QFile>
#include <algorithm>
#include <vector>

#include "platform/media/FFmpegError.h"
#include "platform/media/FFmpegLibraries.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
struct Contexts {
  AVFormatContext* in = nullptr;
  AVFormatContext* out = nullptr;
  AVPacket* packet = nullptr;
  ~Contexts() {
    av_packet_free(&packet);
    avformat_close_input(&in);
    if (out) {
      if (out->pb) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }
};
}  // namespace

bool MovieRemuxer::rewrite(const QString& from, const QString& to, QString* error) {
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!FFmpegLibraries::load(error)) return false;
  bool ok = false;
  {
    Contexts c;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int rc = avformat_open_input(&c.in, source.constData(), nullptr, nullptr);
    if (rc < 0) return fail(QStringLiteral("the movie cannot be read: %1").arg(ffmpegErrorText(rc)));
    rc = avformat_alloc_output_context2(&c.out, nullptr, "mov", target.constData());
    if (rc < 0 || !c.out) return fail(QStringLiteral("cannot make a movie writer: %1").arg(ffmpegErrorText(rc)));
    // Input stream -> output stream; -1 for what a movie of ours does not hold.
    std::vector<int> copies(c.in->nb_streams, -1);
    for (unsigned i = 0; i < c.in->nb_streams; ++i) {
      const AVStream* original = c.in->streams[i];
      const AVMediaType kind = original->codecpar->codec_type;
      if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
      AVStream* copy = avformat_new_stream(c.out, nullptr);
      if (!copy || avcodec_parameters_copy(copy->codecpar, original->codecpar) < 0)
        return fail(QStringLiteral("out of memory"));
      copy->codecpar->codec_tag = 0;
      copy->time_base = original->time_base;
      size_t size = 0;
      if (const uint8_t* matrix = av_stream_get_side_data(original, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        uint8_t* side = av_stream_new_side_data(copy, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (!side) return fail(QStringLiteral("out of memory"));
        std::copy(matrix, matrix + size, side);
      }
      copies[i] = copy->index;
    }
    if (c.out->nb_streams == 0) return fail(QStringLiteral("the movie holds no picture and no sound"));
    c.packet = av_packet_alloc();
    if (!c.packet) return fail(QStringLiteral("out of memory"));
    rc = avio_open(&c.out->pb, target.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail(QStringLiteral("the movie cannot be written: %1").arg(ffmpegErrorText(rc)));
    rc = avformat_write_header(c.out, nullptr);
    while (rc >= 0) {
      rc = av_read_frame(c.in, c.packet);
      if (rc == AVERROR_EOF) {
        rc = av_write_trailer(c.out);
        break;
      }
      if (rc < 0) break;
      const int index = copies[c.packet->stream_index];
      if (index < 0) {
        av_packet_unref(c.packet);
        continue;
      }
      av_packet_rescale_ts(c.packet, c.in->streams[c.packet->stream_index]->time_base, c.out->streams[index]->time_base);
      c.packet->stream_index = index;
      c.packet->pos = -1;
      rc = av_interleaved_write_frame(c.out, c.packet);
    }
    if (rc >= 0) rc = avio_closep(&c.out->pb);
    ok = rc >= 0;
    if (!ok) fail(QStringLiteral("the movie cannot be rewritten: %1").arg(ffmpegErrorText(rc)));
  }
  if (!ok) QFile::remove(to);
  return ok;
}

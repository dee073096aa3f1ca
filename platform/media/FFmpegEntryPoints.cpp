// The FFmpeg functions the program calls, each handing the call to the real one in
// the library FFmpegLibraries loads on first use, so that no FFmpeg library is linked
// to the programs and none is loaded before it is needed. The declarations come from
// FFmpeg's own headers, so a signature here that differs from them does not compile.
// A function missing here shows as an undefined reference when the programs link.
//
// Freeing something FFmpeg never made needs no FFmpeg: the free functions return at
// once while the libraries are not loaded, so objects that were never opened are
// destroyed without loading them.

#include "platform/media/FFmpegLibraries.h"

// Hidden, so that the FFmpeg libraries, once loaded, keep calling their own functions.
#pragma GCC visibility push(hidden)
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}


// The real function, looked up once per entry point.
#define REAL(library, name)                                                                                          \
  ([] {                                                                                                              \
    static const auto real = FFmpegLibraries::function<decltype(&::name)>(FFmpegLibraries::Library::library, #name); \
    return real;                                                                                                     \
  }())

extern "C" {

// libavutil
AVAudioFifo* av_audio_fifo_alloc(enum AVSampleFormat sample_fmt, int channels, int nb_samples) {
  return REAL(avutil, av_audio_fifo_alloc)(sample_fmt, channels, nb_samples);
}
void av_audio_fifo_free(AVAudioFifo* af) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(avutil, av_audio_fifo_free)(af);
}
int av_audio_fifo_read(AVAudioFifo* af, void** data, int nb_samples) {
  return REAL(avutil, av_audio_fifo_read)(af, data, nb_samples);
}
int av_audio_fifo_size(AVAudioFifo* af) { return REAL(avutil, av_audio_fifo_size)(af); }
int av_audio_fifo_write(AVAudioFifo* af, void** data, int nb_samples) {
  return REAL(avutil, av_audio_fifo_write)(af, data, nb_samples);
}
int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src) {
  return REAL(avutil, av_channel_layout_copy)(dst, src);
}
void av_channel_layout_default(AVChannelLayout* ch_layout, int nb_channels) {
  REAL(avutil, av_channel_layout_default)(ch_layout, nb_channels);
}
int av_channel_layout_from_mask(AVChannelLayout* channel_layout, uint64_t mask) {
  return REAL(avutil, av_channel_layout_from_mask)(channel_layout, mask);
}
void av_dict_free(AVDictionary** m) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(avutil, av_dict_free)(m);
}
int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags) {
  return REAL(avutil, av_dict_set)(pm, key, value, flags);
}
int av_dict_set_int(AVDictionary** pm, const char* key, int64_t value, int flags) {
  return REAL(avutil, av_dict_set_int)(pm, key, value, flags);
}
AVFrame* av_frame_alloc(void) { return REAL(avutil, av_frame_alloc)(); }
void av_frame_free(AVFrame** frame) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(avutil, av_frame_free)(frame);
}
int av_frame_get_buffer(AVFrame* frame, int align) { return REAL(avutil, av_frame_get_buffer)(frame, align); }
int av_frame_make_writable(AVFrame* frame) { return REAL(avutil, av_frame_make_writable)(frame); }
void av_frame_unref(AVFrame* frame) { REAL(avutil, av_frame_unref)(frame); }
int av_get_bytes_per_sample(enum AVSampleFormat sample_fmt) {
  return REAL(avutil, av_get_bytes_per_sample)(sample_fmt);
}
enum AVSampleFormat av_get_packed_sample_fmt(enum AVSampleFormat sample_fmt) {
  return REAL(avutil, av_get_packed_sample_fmt)(sample_fmt);
}
int av_log_get_level(void) { return REAL(avutil, av_log_get_level)(); }
void av_log_set_level(int level) { REAL(avutil, av_log_set_level)(level); }
const AVPixFmtDescriptor* av_pix_fmt_desc_get(enum AVPixelFormat pix_fmt) {
  return REAL(avutil, av_pix_fmt_desc_get)(pix_fmt);
}
int64_t av_rescale(int64_t a, int64_t b, int64_t c) { return REAL(avutil, av_rescale)(a, b, c); }
int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq) { return REAL(avutil, av_rescale_q)(a, bq, cq); }
int av_sample_fmt_is_planar(enum AVSampleFormat sample_fmt) {
  return REAL(avutil, av_sample_fmt_is_planar)(sample_fmt);
}
int av_samples_set_silence(uint8_t** audio_data, int offset, int nb_samples, int nb_channels,
                           enum AVSampleFormat sample_fmt) {
  return REAL(avutil, av_samples_set_silence)(audio_data, offset, nb_samples, nb_channels, sample_fmt);
}
int av_strerror(int errnum, char* errbuf, size_t errbuf_size) {
  return REAL(avutil, av_strerror)(errnum, errbuf, errbuf_size);
}

// libavcodec
int av_new_packet(AVPacket* pkt, int size) { return REAL(avcodec, av_new_packet)(pkt, size); }
AVPacket* av_packet_alloc(void) { return REAL(avcodec, av_packet_alloc)(); }
void av_packet_free(AVPacket** pkt) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(avcodec, av_packet_free)(pkt);
}
int av_packet_ref(AVPacket* dst, const AVPacket* src) { return REAL(avcodec, av_packet_ref)(dst, src); }
void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst) {
  REAL(avcodec, av_packet_rescale_ts)(pkt, tb_src, tb_dst);
}
void av_packet_unref(AVPacket* pkt) { REAL(avcodec, av_packet_unref)(pkt); }
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) { return REAL(avcodec, avcodec_alloc_context3)(codec); }
const AVCodec* avcodec_find_decoder(enum AVCodecID id) { return REAL(avcodec, avcodec_find_decoder)(id); }
const AVCodec* avcodec_find_encoder_by_name(const char* name) {
  return REAL(avcodec, avcodec_find_encoder_by_name)(name);
}
void avcodec_free_context(AVCodecContext** avctx) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(avcodec, avcodec_free_context)(avctx);
}
int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
  return REAL(avcodec, avcodec_open2)(avctx, codec, options);
}
int avcodec_parameters_copy(AVCodecParameters* dst, const AVCodecParameters* src) {
  return REAL(avcodec, avcodec_parameters_copy)(dst, src);
}
int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec) {
  return REAL(avcodec, avcodec_parameters_from_context)(par, codec);
}
int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par) {
  return REAL(avcodec, avcodec_parameters_to_context)(codec, par);
}
int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame) {
  return REAL(avcodec, avcodec_receive_frame)(avctx, frame);
}
int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt) {
  return REAL(avcodec, avcodec_receive_packet)(avctx, avpkt);
}
int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame) {
  return REAL(avcodec, avcodec_send_frame)(avctx, frame);
}
int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt) {
  return REAL(avcodec, avcodec_send_packet)(avctx, avpkt);
}

// libavformat
int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                        const AVCodec** decoder_ret, int flags) {
  return REAL(avformat, av_find_best_stream)(ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}
const AVInputFormat* av_find_input_format(const char* short_name) {
  return REAL(avformat, av_find_input_format)(short_name);
}
int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt) {
  return REAL(avformat, av_interleaved_write_frame)(s, pkt);
}
int av_read_frame(AVFormatContext* s, AVPacket* pkt) { return REAL(avformat, av_read_frame)(s, pkt); }
uint8_t* av_stream_get_side_data(const AVStream* stream, enum AVPacketSideDataType type, size_t* size) {
  return REAL(avformat, av_stream_get_side_data)(stream, type, size);
}
uint8_t* av_stream_new_side_data(AVStream* stream, enum AVPacketSideDataType type, size_t size) {
  return REAL(avformat, av_stream_new_side_data)(stream, type, size);
}
int av_write_frame(AVFormatContext* s, AVPacket* pkt) { return REAL(avformat, av_write_frame)(s, pkt); }
int av_write_trailer(AVFormatContext* s) { return REAL(avformat, av_write_trailer)(s); }
AVFormatContext* avformat_alloc_context(void) { return REAL(avformat, avformat_alloc_context)(); }
int avformat_alloc_output_context2(AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name,
                                   const char* filename) {
  return REAL(avformat, avformat_alloc_output_context2)(ctx, oformat, format_name, filename);
}
void avformat_close_input(AVFormatContext** s) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(avformat, avformat_close_input)(s);
}
int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
  return REAL(avformat, avformat_find_stream_info)(ic, options);
}
void avformat_free_context(AVFormatContext* s) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(avformat, avformat_free_context)(s);
}
AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c) {
  return REAL(avformat, avformat_new_stream)(s, c);
}
int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options) {
  return REAL(avformat, avformat_open_input)(ps, url, fmt, options);
}
int avformat_write_header(AVFormatContext* s, AVDictionary** options) {
  return REAL(avformat, avformat_write_header)(s, options);
}
int avio_closep(AVIOContext** s) {
  if (!FFmpegLibraries::isLoaded()) return 0;
  return REAL(avformat, avio_closep)(s);
}
int avio_open(AVIOContext** s, const char* url, int flags) { return REAL(avformat, avio_open)(s, url, flags); }

// libavdevice
void avdevice_register_all(void) { REAL(avdevice, avdevice_register_all)(); }

// libswscale
void sws_freeContext(struct SwsContext* swsContext) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(swscale, sws_freeContext)(swsContext);
}
struct SwsContext* sws_getCachedContext(struct SwsContext* context, int srcW, int srcH, enum AVPixelFormat srcFormat,
                                        int dstW, int dstH, enum AVPixelFormat dstFormat, int flags,
                                        SwsFilter* srcFilter, SwsFilter* dstFilter, const double* param) {
  return REAL(swscale, sws_getCachedContext)(context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter,
                                             dstFilter, param);
}
const int* sws_getCoefficients(int colorspace) { return REAL(swscale, sws_getCoefficients)(colorspace); }
int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
              int srcSliceH, uint8_t* const dst[], const int dstStride[]) {
  return REAL(swscale, sws_scale)(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}
int sws_setColorspaceDetails(struct SwsContext* c, const int inv_table[4], int srcRange, const int table[4],
                             int dstRange, int brightness, int contrast, int saturation) {
  return REAL(swscale, sws_setColorspaceDetails)(c, inv_table, srcRange, table, dstRange, brightness, contrast,
                                                 saturation);
}

// libswresample
int swr_alloc_set_opts2(struct SwrContext** ps, AVChannelLayout* out_ch_layout, enum AVSampleFormat out_sample_fmt,
                        int out_sample_rate, AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                        int in_sample_rate, int log_offset, void* log_ctx) {
  return REAL(swresample, swr_alloc_set_opts2)(ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout,
                                               in_sample_fmt, in_sample_rate, log_offset, log_ctx);
}
int swr_convert(struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count) {
  return REAL(swresample, swr_convert)(s, out, out_count, in, in_count);
}
void swr_free(struct SwrContext** s) {
  if (!FFmpegLibraries::isLoaded()) return;
  REAL(swresample, swr_free)(s);
}
int64_t swr_get_delay(struct SwrContext* s, int64_t base) { return REAL(swresample, swr_get_delay)(s, base); }
int swr_get_out_samples(struct SwrContext* s, int in_samples) {
  return REAL(swresample, swr_get_out_samples)(s, in_samples);
}
int swr_init(struct SwrContext* s) { return REAL(swresample, swr_init)(s); }

}  // extern "C"
#pragma GCC visibility pop

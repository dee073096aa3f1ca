#include "platform/camera/CameraFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {
VideoSampleBuffer failure(QString* error, const QString& text) {
  if (error) *error = text;
  return VideoSampleBuffer();
}

// Full-range sources: the old "J" formats say so by their name, others by the frame.
bool isFullRange(const AVFrame* frame) {
  const AVPixelFormat format = AVPixelFormat(frame->format);
  if (format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
      format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P)
    return true;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  return frame->color_range == AVCOL_RANGE_JPEG || (d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components == 1);
}
}  // namespace

CameraFrameConverter::~CameraFrameConverter() { sws_freeContext(scaler_); }

VideoSampleBuffer CameraFrameConverter::convert(const AVFrame* frame, std::int64_t presentationTimeUs, QString* error) {
  // Upright size, even on both sides.
  const int w = frame->width / 2 * 2;
  const int h = frame->height / 2 * 2;
  if (w <= 0 || h <= 0 || std::int64_t(w) * h > VideoSampleBuffer::kMaxPixels)
    return failure(error, QStringLiteral("The camera gives pictures of an unusable size (%1 x %2).")
                              .arg(frame->width)
                              .arg(frame->height));
  scaler_ = sws_getCachedContext(scaler_, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_NV12, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
  if (!scaler_) return failure(error, QStringLiteral("The camera's picture format cannot be converted."));
  const int* table = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(scaler_, table, isFullRange(frame) ? 1 : 0, table, 1, 0, 1 << 16, 1 << 16);

  upright_.resize(std::size_t(w) * h * 3 / 2);
  uint8_t* planes[4] = {upright_.data(), upright_.data() + std::size_t(w) * h, nullptr, nullptr};
  const int strides[4] = {w, w, 0, 0};
  sws_scale(scaler_, frame->data, frame->linesize, 0, h, planes, strides);

  // The buffer is h wide and w tall; its row r, column c is the upright picture's
  // row c, column w - 1 - r.
  VideoSampleBuffer buffer = VideoSampleBuffer::allocate(h, w, presentationTimeUs);
  if (buffer.isNull()) return failure(error, QStringLiteral("Out of memory for a camera picture."));
  const uint8_t* luma = planes[0];
  uint8_t* outLuma = buffer.mutableLumaPlane();
  for (int r = 0; r < w; ++r) {
    uint8_t* out = outLuma + std::size_t(r) * h;
    const uint8_t* column = luma + (w - 1 - r);
    for (int c = 0; c < h; ++c) out[c] = column[std::size_t(c) * w];
  }
  // The chroma plane: the same turn on its grid of (Cb, Cr) pairs.
  const int cw = w / 2, ch = h / 2;
  const uint8_t* chroma = planes[1];
  uint8_t* outChroma = buffer.mutableChromaPlane();
  for (int r = 0; r < cw; ++r) {
    uint8_t* out = outChroma + std::size_t(r) * h;
    const uint8_t* column = chroma + 2 * (cw - 1 - r);
    for (int c = 0; c < ch; ++c) {
      out[2 * c] = column[std::size_t(c) * w];
      out[2 * c + 1] = column[std::size_t(c) * w + 1];
    }
  }
  return buffer;
}

#include "platform/camera/CameraCapture.h"

#include "platform/media/MediaClock.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {
void fail(QString* error, const QString& text) {
  if (error) *error = text;
}
}  // namespace

CameraCapture::CameraCapture() = default;

CameraCapture::~CameraCapture() { close(); }

bool CameraCapture::open(const CameraSource& source, QString* error, const MediaInput::Options& options) {
  close();
  return input_.open(source.format, source.url, source.name, options, error);
}

QImage CameraCapture::readFrame(QString* error) {
  AVFrame* frame = input_.readFrame(error);
  return frame ? convert(frame, error) : QImage();
}

VideoSampleBuffer CameraCapture::readSampleBuffer(QString* error) {
  AVFrame* frame = input_.readFrame(error);
  return frame ? sampleConverter_.convert(frame, MediaClock::nowUs(), error) : VideoSampleBuffer();
}

QImage CameraCapture::convert(const AVFrame* frame, QString* error) {
  const qint64 pixels = qint64(frame->width) * frame->height;
  if (frame->width <= 0 || frame->height <= 0 || pixels > kMaxPixels) {
    fail(error, QStringLiteral("The camera gives pictures of an unusable size (%1 x %2).")
                    .arg(frame->width)
                    .arg(frame->height));
    return QImage();
  }
  scaler_ = sws_getCachedContext(scaler_, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                 frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  QImage picture(frame->width, frame->height, QImage::Format_RGB32);
  if (!scaler_ || picture.isNull()) {
    fail(error, QStringLiteral("The camera's picture format cannot be converted."));
    return QImage();
  }
  uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
  const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
  sws_scale(scaler_, frame->data, frame->linesize, 0, frame->height, planes, strides);
  return picture;
}

void CameraCapture::close() {
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  input_.close();
}

#include "platform/camera/CameraCapture.h"

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
QString ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}
void fail(QString* error, const QString& text) {
  if (error) *error = text;
}
}  // namespace

CameraCapture::CameraCapture() = default;

CameraCapture::~CameraCapture() { close(); }

int CameraCapture::interruptCallback(void* self) {
  return static_cast<CameraCapture*>(self)->interrupted_.load() ? 1 : 0;
}

bool CameraCapture::open(const CameraSource& source, QString* error) {
  close();
  interrupted_.store(false);
  static std::once_flag registered;
  std::call_once(registered, [] { avdevice_register_all(); });

  const AVInputFormat* input = av_find_input_format(source.format.toUtf8().constData());
  if (!input) {
    fail(error, QStringLiteral("The camera type \"%1\" is not supported.").arg(source.format));
    return false;
  }
  format_ = avformat_alloc_context();
  if (!format_) {
    fail(error, QStringLiteral("Out of memory while opening the camera."));
    return false;
  }
  format_->interrupt_callback.callback = &CameraCapture::interruptCallback;
  format_->interrupt_callback.opaque = this;
  int rc = avformat_open_input(&format_, source.url.toUtf8().constData(), input, nullptr);
  if (rc < 0) {
    format_ = nullptr;  // freed by avformat_open_input on failure
    fail(error, QStringLiteral("The camera \"%1\" cannot be opened: %2").arg(source.name, ffmpegError(rc)));
    return false;
  }
  rc = avformat_find_stream_info(format_, nullptr);
  if (rc >= 0) rc = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (rc < 0) {
    fail(error, QStringLiteral("The camera \"%1\" gives no picture: %2").arg(source.name, ffmpegError(rc)));
    close();
    return false;
  }
  stream_ = rc;
  const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  codec_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  if (!codec_ || avcodec_parameters_to_context(codec_, parameters) < 0 ||
      avcodec_open2(codec_, decoder, nullptr) < 0) {
    fail(error, QStringLiteral("The pictures of the camera \"%1\" cannot be decoded.").arg(source.name));
    close();
    return false;
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) {
    fail(error, QStringLiteral("Out of memory while opening the camera."));
    close();
    return false;
  }
  return true;
}

QImage CameraCapture::readFrame(QString* error) {
  if (!isOpen()) {
    fail(error, QStringLiteral("The camera is not open."));
    return QImage();
  }
  while (!interrupted_.load()) {
    int rc = avcodec_receive_frame(codec_, frame_);
    if (rc == 0) {
      QImage picture = convert(frame_, error);
      av_frame_unref(frame_);
      return picture;
    }
    if (rc != AVERROR(EAGAIN)) {
      fail(error, QStringLiteral("The camera stopped: %1").arg(ffmpegError(rc)));
      return QImage();
    }
    rc = av_read_frame(format_, packet_);
    if (rc < 0) {
      fail(error, QStringLiteral("The camera stopped: %1").arg(ffmpegError(rc)));
      return QImage();
    }
    if (packet_->stream_index == stream_) rc = avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
    if (rc < 0) {
      fail(error, QStringLiteral("A camera picture cannot be decoded: %1").arg(ffmpegError(rc)));
      return QImage();
    }
  }
  fail(error, QStringLiteral("The camera was closed."));
  return QImage();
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
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  if (format_) avformat_close_input(&format_);
  stream_ = -1;
}

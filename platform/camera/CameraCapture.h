// Reads pictures from one camera through FFmpeg (libavdevice / libavformat /
// libavcodec / libswscale, by way of MediaInput): open(), then readFrame() for each
// picture, then close().
// Blocking calls for one thread at a time; interrupt() may come from any thread and
// makes a waiting readFrame() give up. Pictures larger than kMaxPixels are refused.
#pragma once

#include <QImage>
#include <QString>

#include "platform/camera/CameraFrameConverter.h"
#include "platform/camera/CameraSource.h"
#include "platform/camera/VideoSampleBuffer.h"
#include "platform/media/MediaInput.h"

struct AVFrame;
struct SwsContext;

class CameraCapture {
 public:
  static constexpr qint64 kMaxPixels = 4096LL * 4096;

  CameraCapture();
  ~CameraCapture();
  CameraCapture(const CameraCapture&) = delete;
  CameraCapture& operator=(const CameraCapture&) = delete;

  // False with a readable *error when the source cannot be opened or has no video.
  // `options` ask the device for a picture size or rate ("video_size", "framerate");
  // sources that take no such options ignore them.
  bool open(const CameraSource& source, QString* error = nullptr, const MediaInput::Options& options = {});
  bool isOpen() const { return input_.isOpen(); }
  // The next picture, upright, in Format_RGB32; a null image (and *error) at the
  // end of the source, on a read or decode failure, or after interrupt().
  QImage readFrame(QString* error = nullptr);
  // The next picture as the live pipeline takes it (see CameraFrameConverter),
  // stamped on MediaClock as it arrives; null (and *error) as for readFrame().
  VideoSampleBuffer readSampleBuffer(QString* error = nullptr);
  void interrupt() { input_.interrupt(); }
  void close();

 private:
  QImage convert(const AVFrame* frame, QString* error);

  MediaInput input_{MediaInput::Kind::Video, QStringLiteral("camera")};
  SwsContext* scaler_ = nullptr;
  CameraFrameConverter sampleConverter_;
};

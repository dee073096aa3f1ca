// The cameras of this machine: the V4L2 devices that capture pictures, in the order of
// their node numbers (the first counts as the front camera, a laptop's built-in one;
// the second as the rear), plus a stand-in source named by the TARVEK_CAMERA environment variable:
// an FFmpeg source ("lavfi:testsrc=size=640x480:rate=15,realtime") or a video or
// still picture file played as a camera ("file:/path/portrait.png"). Tests replace
// the list.
#pragma once

#include <QList>
#include <QRectF>
#include <QSize>
#include <optional>

#include "platform/camera/CameraSource.h"

class CameraDevices {
 public:
  static QList<CameraSource> list();
  static bool isSourceAvailable() { return !list().isEmpty(); }
  // The camera with that device value, if the machine has it.
  static std::optional<CameraSource> sourceForDevice(int device);

  // Parses "format:url" as TARVEK_CAMERA gives it; nullopt without a colon. The
  // format "file" gives fileStandIn() of the path.
  static std::optional<CameraSource> parseStandIn(const QString& standIn, int device);
  // A lavfi source that plays a video file (looping) or shows a still picture file
  // at `rate` pictures a second and real rate, filling `size` with the middle of the
  // picture, or with `region` of it (fractions of its width and height) when given.
  // The path is escaped, so no file name can add filters of its own.
  static CameraSource fileStandIn(const QString& path, int device, QSize size = QSize(640, 480), int rate = 15,
                                  std::optional<QRectF> region = std::nullopt);

  // Tests fix the list; nullopt goes back to asking the machine.
  static void setListForTesting(std::optional<QList<CameraSource>> sources);
};

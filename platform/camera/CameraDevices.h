// The cameras of this machine: the V4L2 capture devices FFmpeg's libavdevice lists
// (the first counts as the front camera, a laptop's built-in one; the second as the
// rear), plus a stand-in source named by the TARVEK_CAMERA environment variable
// ("lavfi:testsrc=size=640x480:rate=30"). Tests replace the list.
#pragma once

#include <QList>
#include <optional>

#include "platform/camera/CameraSource.h"

class CameraDevices {
 public:
  static QList<CameraSource> list();
  static bool isSourceAvailable() { return !list().isEmpty(); }
  // The camera with that device value, if the machine has it.
  static std::optional<CameraSource> sourceForDevice(int device);

  // Parses "format:url" as TARVEK_CAMERA gives it; nullopt without a colon.
  static std::optional<CameraSource> parseStandIn(const QString& standIn, int device);

  // Tests fix the list; nullopt goes back to asking the machine.
  static void setListForTesting(std::optional<QList<CameraSource>> sources);
};

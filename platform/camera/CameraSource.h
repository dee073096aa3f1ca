// One camera the machine offers, as FFmpeg opens it: an input format ("video4linux2",
// or "lavfi" for a test source standing in for a camera), the device or source text,
// a name for people, and the camera-device value the photo flow stores (0 rear,
// 1 front).
#pragma once

#include <QString>

struct CameraSource {
  static constexpr int kRear = 0;
  static constexpr int kFront = 1;

  QString format;
  QString url;
  QString name;
  int device = kFront;
};

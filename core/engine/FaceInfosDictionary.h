// The face points that travel as a dictionary: numbers under "eyeLPosX", "eyeLPosY",
// "eyeRPosX", "eyeRPosY", "mouthPosX", "mouthPosY", "chinPosX", "chinPosY", in pixels of
// their own photo, origin top left, y down (a hair picture's points, a photo's point
// list, a library entry's markers). Other keys are ignored; a missing one reads as 0.
#pragma once

#include <QVariantMap>

#include "core/engine/FaceAnalyzer.h"
#include "platform/Geometry.h"

class FaceInfosDictionary {
 public:
  // The face model of the points in a photo of that size, run.
  static FaceAnalyzer analyzer(const QVariantMap& infos, SizeF imageSize);
  static QVariantMap fromPoints(PointF eyeL, PointF eyeR, PointF mouth, PointF chin);
};

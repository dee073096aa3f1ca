// Scripted live detections for the tracking tests: a face placed where the test wants
// it in the live view, reported as the capture controller reports it, in the buffer
// of the portrait stand-in camera (480 x 640, shown 1:1 in the 320 x 480 point view
// with 160 buffer pixels cut off on each side); and a finder that finds nothing, for
// tests whose faces are scripted or do not matter.
#pragma once

#include <vector>

#include "platform/FaceFinder.h"
#include "platform/Geometry.h"

namespace LiveFaceScript {

class NoFaces : public FaceFinder {
 public:
  std::optional<std::vector<FaceFeature>> featuresInImage(const QImage&) override {
    return std::vector<FaceFeature>();
  }
};

inline const RectF kBox(0, 0, 480, 640);

// A view point of the phone's live view in that buffer.
inline PointF bufferPoint(PointF view) { return PointF(view.y, view.x + 160.0f); }

// A face whose eyes-and-mouth centre shows at `centre` (view points), the eyes
// `eyes` apart on one line and the mouth below them.
inline FaceFeature faceAt(PointF centre, float eyes = 110.0f) {
  FaceFeature f;
  f.leftEyePosition = bufferPoint(PointF(centre.x - eyes / 2.0f, centre.y - 40.0f));
  f.rightEyePosition = bufferPoint(PointF(centre.x + eyes / 2.0f, centre.y - 40.0f));
  f.mouthPosition = bufferPoint(PointF(centre.x, centre.y + 80.0f));
  return f;
}

inline std::vector<FaceFeature> one(PointF centre, float eyes = 110.0f) { return {faceAt(centre, eyes)}; }
inline const std::vector<FaceFeature> kNone;
// Where the phone's guide wants the face.
inline const PointF kWellPlaced(160.0f, 240.0f);

}  // namespace LiveFaceScript

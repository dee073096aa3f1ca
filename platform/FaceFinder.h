// The still-photo face detector the engine asks: given an upright bitmap, the faces
// with their eyes and mouth. Positions are in that bitmap's pixels with the origin at
// the bottom left and y growing upwards. Implementations may be called from any thread.
#pragma once

#include <QImage>
#include <optional>
#include <vector>

#include "platform/Geometry.h"

struct FaceFeature {
  RectF bounds;
  // The eye nearer the picture's left edge is the left eye, whoever's eye it is.
  std::optional<PointF> leftEyePosition;
  std::optional<PointF> rightEyePosition;
  std::optional<PointF> mouthPosition;
  // Where the face's outline meets each ear, a little below the eyes, by the same
  // left and right: the head's own width, which a turned head keeps while its eyes
  // and mouth move over to one side. Absent from finders that trace no outline.
  std::optional<PointF> leftEarPosition;
  std::optional<PointF> rightEarPosition;
};

class FaceFinder {
 public:
  virtual ~FaceFinder() = default;
  // The faces found, in the detector's order; an empty list when there is none.
  // std::nullopt means the detector could not run at all (no feature list).
  virtual std::optional<std::vector<FaceFeature>> featuresInImage(const QImage& upright) = 0;
  // The detector at low accuracy, for live camera frames: what one quick pass at the
  // picture's own size finds. Finders without such a mode search as for a photo.
  virtual std::optional<std::vector<FaceFeature>> featuresInLiveImage(const QImage& upright) {
    return featuresInImage(upright);
  }
  // One pass at the picture's own size over a larger copy of a photo on whose
  // detection copy featuresInImage found nothing. Finders without it find nothing more.
  virtual std::optional<std::vector<FaceFeature>> featuresInLargerImage(const QImage& /*upright*/) {
    return std::vector<FaceFeature>();
  }
};

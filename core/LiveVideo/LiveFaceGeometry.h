// The live screen's face geometry: which detected face to follow, where a face of
// the camera buffer shows in the live view, and whether it sits where the guide asks.
// Distances are 32-bit floats, as the tracking thresholds were tuned on them.
#pragma once

#include <optional>
#include <vector>

#include "core/LiveVideo/FaceInfos.h"
#include "platform/FaceFinder.h"
#include "platform/Geometry.h"

class LiveFaceGeometry {
 public:
  // Where the guide wants the face's eyes-and-mouth centre, and how far apart the
  // eyes should be, in view points: the phone's and the tablet's guide.
  static PointF targetCentre();
  static float referenceEyeDistance();
  static constexpr float kPlacementTolerance = 50.0f;
  static constexpr float kEyeDistanceTolerance = 60.0f;

  // The live view as the buffer is drawn into it: its size in points and how many
  // rendered pixels stand for a point.
  struct ViewFrame {
    SizeF points;
    float contentScale = 1.0f;
  };

  // The face whose eyes-and-mouth centre is nearest the centre of the box's size;
  // of equally near faces the first. Faces without both eyes and the mouth cannot be
  // followed and are passed over; nothing when none is left.
  static std::optional<FaceFeature> mostCenteredFeature(const std::vector<FaceFeature>& features, RectF forVideoBox);
  static float distanceBetweenPoint(PointF a, PointF andPoint);
  static PointF barycentreForPointsA(PointF a, PointF b, PointF c);
  static bool point(PointF a, PointF isCloseToPoint, float tolerance);
  // The placement test, in view points.
  static bool isFaceWellPlacedForLeftEye(PointF leftEye, PointF rightEye, PointF mouth);

  // A buffer point (the camera's landscape buffer, see VideoSampleBuffer) in view
  // points: the picture turned upright and scaled to fill the portrait view, centred.
  static PointF viewPointForBufferPoint(PointF bufferPoint, SizeF bufferSize, SizeF viewPoints);
  // The face's eyes and mouth in view points.
  static FaceInfos faceInViewPoints(const FaceFeature& feature, SizeF bufferSize, SizeF viewPoints);
  static PointF barycentreOf(const FaceInfos& face);
  static float eyeDistanceOf(const FaceInfos& face);
};

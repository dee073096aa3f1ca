// Turns the live face detections, which come at the capture rate or slower and jump,
// into a face that glides: on every display tick smoothedFaceInfos() moves the shown
// points towards the newest detection along a quadratic ease-in-out that lands on it
// 0.3 s after that detection. Only the newest detection steers; those of the last
// 0.1 s are kept beside it. Time is Scheduler::current()'s. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/LiveVideo/FaceInfos.h"

class FaceDetectionSmoother {
 public:
  static constexpr double kEaseDuration = 0.3;
  static constexpr double kKeptDetections = 0.1;

  FaceDetectionSmoother();

  // Dates the record now, keeps it as the newest detection and starts a new glide
  // from the points shown now.
  void addFaceInfos(const std::shared_ptr<FaceInfos>& faceInfos);
  // Starts over at `face`: no detections, the shown face a copy of it.
  void resetForFace(const FaceInfos& face);
  // Drops detections older than 0.1 s, never the newest.
  void cleanList();
  // The shown face after this tick, or null while there is no detection. Always the
  // same record, changed in place.
  std::shared_ptr<FaceInfos> smoothedFaceInfos();
  // The eased point for the time since the newest detection.
  PointF getSmoothBetween(PointF start, PointF finalPoint) const;

  // Quadratic ease-in-out: b at t = 0, b + c at t = d.
  static double ease(double t, double b, double c, double d);

  const std::vector<std::shared_ptr<FaceInfos>>& faceInfosList() const { return faceInfosList_; }
  double lastDetectionDate() const { return lastDetectionDate_; }

 private:
  std::vector<std::shared_ptr<FaceInfos>> faceInfosList_;
  double lastDetectionDate_ = 0.0;
  std::shared_ptr<FaceInfos> currentFaceInfos_;
  // The glide's start: after addFaceInfos() the shown record itself.
  std::shared_ptr<FaceInfos> initFaceInfos_;
  std::shared_ptr<FaceInfos> finalFaceInfos_;
};

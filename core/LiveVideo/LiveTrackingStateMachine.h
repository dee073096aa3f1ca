// The live screen's tracking state machine, apart from its widgets: it takes each
// analysed camera frame's faces, follows the most centred one in live-view
// coordinates, and moves from the guide (idle) to stabilizing and validating once the
// face has been well placed and present long enough, back when it is lost, and in
// the live states re-anchors the deformation when the face rests somewhere new. The
// smoother makes the followed face glide between detections; the display tick
// writes it into the photo session, where the morph fitting reads it. Times are
// Scheduler::current()'s. The screen sets the states it drives itself (transforming,
// recording, player) with setStatus(). Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/LiveVideo/FaceDetectionSmoother.h"
#include "core/LiveVideo/FaceInfos.h"
#include "core/LiveVideo/LiveFaceGeometry.h"
#include "core/LiveVideo/LiveTrackingDelegate.h"
#include "platform/FaceFinder.h"
#include "platform/Geometry.h"

class LiveTrackingStateMachine {
 public:
  enum Status { kIdle = 0, kStabilizing = 1, kValidating = 2, kTransforming = 3, kRecording = 4, kPlayer = 5 };
  // How long a face must have been present before the next state, and absent before
  // it counts as lost, in seconds.
  static constexpr double kPresenceDelay = 1.5;
  static constexpr double kLostDelay = 0.5;
  // Anchor following, as fractions of the main screen's width (in rendered pixels):
  // a face moving less than a fifth of these between detections rests; one that has
  // moved more than these from the anchor is re-anchored.
  static constexpr float kEyeDistanceChange = 0.05f;
  static constexpr float kTravel = 0.07f;

  // The delegate must outlive the machine.
  explicit LiveTrackingStateMachine(LiveTrackingDelegate* delegate);

  // The live view the buffer is drawn into.
  void setViewFrame(const LiveFaceGeometry::ViewFrame& frame) { viewFrame_ = frame; }
  const LiveFaceGeometry::ViewFrame& viewFrame() const { return viewFrame_; }

  // The tracking step for one analysed frame (faces and box in buffer pixels).
  void findFaces(const std::vector<FaceFeature>& features, RectF forVideoBox);
  // The display tick: the smoothed face (null while the smoother has no detection);
  // in the live states the session's eyes and mouth become it.
  std::shared_ptr<FaceInfos> updateSmoothedFace();
  // The session's eyes and mouth on the latest detection: the deformation starts there.
  void placeDeformationOnCurrentFace();
  // Re-anchors the deformation on `face`.
  void updateTransformationWithInfos(const FaceInfos& face);

  int status() const { return status_; }
  void setStatus(int status) { status_ = status; }
  bool faceIsFind() const { return faceIsFind_; }
  void setFaceIsFind(bool found) { faceIsFind_ = found; }
  double timeFaceFound() const { return timeFaceFound_; }
  double timeFaceLost() const { return timeFaceLost_; }
  // In rendered pixels (view points times the content scale), except the Aff one.
  const FaceInfos& currentFaceInfos() const { return currentFaceInfos_; }
  const FaceInfos& currentFaceInfosAff() const { return currentFaceInfosAff_; }
  const FaceInfos& lastFace() const { return lastFace_; }
  const FaceInfos& transformFaceInfos() const { return transformFaceInfos_; }
  FaceDetectionSmoother& faceDetectionSmoother() { return smoother_; }

 private:
  void applyStateRule(double now);
  void followAnchor();

  LiveTrackingDelegate* delegate_;
  LiveFaceGeometry::ViewFrame viewFrame_;
  FaceDetectionSmoother smoother_;
  int status_ = kIdle;
  bool faceIsFind_ = false;
  double timeFaceFound_ = 0;
  double timeFaceLost_ = 0;
  FaceInfos currentFaceInfos_;
  FaceInfos currentFaceInfosAff_;
  FaceInfos lastFace_;
  FaceInfos transformFaceInfos_;
};

#include "core/LiveVideo/LiveTrackingStateMachine.h"

#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "platform/DeviceProfile.h"
#include "platform/Scheduler.h"

namespace {
FaceInfos scaled(const FaceInfos& face, float s) {
  FaceInfos out;
  out.setLeftEyePosition(face.leftEyePosition() * s);
  out.setRightEyePosition(face.rightEyePosition() * s);
  out.setMouthPosition(face.mouthPosition() * s);
  return out;
}

void writeSessionPoints(const FaceInfos& face) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setEyeLPos(face.leftEyePosition());
  choices.setEyeRPos(face.rightEyePosition());
  choices.setMouthPos(face.mouthPosition());
}
}  // namespace

LiveTrackingStateMachine::LiveTrackingStateMachine(LiveTrackingDelegate* delegate) : delegate_(delegate) {}

void LiveTrackingStateMachine::findFaces(const std::vector<FaceFeature>& features, RectF forVideoBox) {
  const double now = Scheduler::current().now();
  const int startStatus = status_;
  const std::optional<FaceFeature> face = LiveFaceGeometry::mostCenteredFeature(features, forVideoBox);
  if (face) {
    currentFaceInfosAff_ = LiveFaceGeometry::faceInViewPoints(*face, forVideoBox.size, viewFrame_.points);
    currentFaceInfos_ = scaled(currentFaceInfosAff_, viewFrame_.contentScale);
    if (!faceIsFind_) {
      timeFaceFound_ = now;
      faceIsFind_ = true;
    }
  } else if (faceIsFind_) {
    // The face records keep the last detection.
    timeFaceLost_ = now;
    faceIsFind_ = false;
  }
  applyStateRule(now);
  if (startStatus == kTransforming || startStatus == kRecording) followAnchor();
  if (face) lastFace_ = *currentFaceInfos_.getACopy();
}

void LiveTrackingStateMachine::applyStateRule(double now) {
  switch (status_) {
    case kIdle:
      if (faceIsFind_ && now - timeFaceFound_ > kPresenceDelay &&
          LiveFaceGeometry::isFaceWellPlacedForLeftEye(currentFaceInfosAff_.leftEyePosition(),
                                                       currentFaceInfosAff_.rightEyePosition(),
                                                       currentFaceInfosAff_.mouthPosition())) {
        timeFaceFound_ = now;
        smoother_.resetForFace(currentFaceInfos_);
        status_ = kStabilizing;
        delegate_->startStabilizing();
      }
      break;
    case kStabilizing:
      // Still present or not, a face that came 1.5 s ago is validated: absence only
      // counts while those seconds run.
      if (now - timeFaceFound_ > kPresenceDelay) {
        smoother_.resetForFace(currentFaceInfos_);
        transformFaceInfos_ = *currentFaceInfos_.getACopy();
        status_ = kValidating;
        delegate_->startValidating();
        break;
      }
      smoother_.addFaceInfos(currentFaceInfos_.getACopy());
      if (!faceIsFind_ && now - timeFaceLost_ > kLostDelay) {
        status_ = kIdle;
        delegate_->startIdleAnimated(false);
      }
      break;
    case kTransforming:
      if (!faceIsFind_ && now - timeFaceLost_ > kLostDelay) {
        status_ = kIdle;
        delegate_->showFaceLostMessage();
        delegate_->startIdleAnimated(true);
      }
      break;
    default:
      // Validating, recording and the player change nothing but the face records.
      break;
  }
}

void LiveTrackingStateMachine::followAnchor() {
  const float unit = DeviceProfile::current().screenBounds.width * viewFrame_.contentScale;
  const PointF bT = LiveFaceGeometry::barycentreOf(transformFaceInfos_);
  const PointF bC = LiveFaceGeometry::barycentreOf(currentFaceInfos_);
  const PointF bL = LiveFaceGeometry::barycentreOf(lastFace_);
  const float dT = LiveFaceGeometry::eyeDistanceOf(transformFaceInfos_);
  const float dC = LiveFaceGeometry::eyeDistanceOf(currentFaceInfos_);
  const float dL = LiveFaceGeometry::eyeDistanceOf(lastFace_);
  // A face still moving leaves the deformation where it is; once it rests somewhere
  // else, the smoother glides the deformation there.
  const bool resting = std::fabs(dC - dL) <= kEyeDistanceChange * unit / 5.0f &&
                       LiveFaceGeometry::distanceBetweenPoint(bC, bL) <= kTravel * unit / 5.0f;
  const bool moved = LiveFaceGeometry::distanceBetweenPoint(bT, bC) > kTravel * unit ||
                     std::fabs(dC - dT) > kEyeDistanceChange * unit;
  if (resting && moved) updateTransformationWithInfos(currentFaceInfos_);
}

void LiveTrackingStateMachine::updateTransformationWithInfos(const FaceInfos& face) {
  smoother_.addFaceInfos(face.getACopy());
  transformFaceInfos_ = *face.getACopy();
}

std::shared_ptr<FaceInfos> LiveTrackingStateMachine::updateSmoothedFace() {
  std::shared_ptr<FaceInfos> face = smoother_.smoothedFaceInfos();
  if (face && (status_ == kTransforming || status_ == kRecording)) writeSessionPoints(*face);
  return face;
}

void LiveTrackingStateMachine::placeDeformationOnCurrentFace() { writeSessionPoints(currentFaceInfos_); }

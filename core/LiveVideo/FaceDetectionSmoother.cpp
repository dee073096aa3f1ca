#include "core/LiveVideo/FaceDetectionSmoother.h"

#include "platform/Scheduler.h"

FaceDetectionSmoother::FaceDetectionSmoother() { faceInfosList_.reserve(10); }

void FaceDetectionSmoother::addFaceInfos(const std::shared_ptr<FaceInfos>& faceInfos) {
  const double now = Scheduler::current().now();
  faceInfos->setDate(now);
  faceInfosList_.push_back(faceInfos);
  lastDetectionDate_ = now;
  initFaceInfos_ = currentFaceInfos_;
}

void FaceDetectionSmoother::resetForFace(const FaceInfos& face) {
  faceInfosList_.clear();
  currentFaceInfos_ = face.getACopy();
  initFaceInfos_ = face.getACopy();
  finalFaceInfos_ = face.getACopy();
}

void FaceDetectionSmoother::cleanList() {
  if (faceInfosList_.size() < 2) return;
  const double limit = Scheduler::current().now() - kKeptDetections;
  for (std::size_t i = faceInfosList_.size() - 1; i-- > 0;)
    if (faceInfosList_[i]->date() < limit) faceInfosList_.erase(faceInfosList_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::shared_ptr<FaceInfos> FaceDetectionSmoother::smoothedFaceInfos() {
  cleanList();
  if (faceInfosList_.empty()) return nullptr;
  const FaceInfos& target = *faceInfosList_.back();
  if (!currentFaceInfos_) {
    currentFaceInfos_ = target.getACopy();
    return currentFaceInfos_;
  }
  finalFaceInfos_ = target.getACopy();
  // Without a start record (a detection added before any face was shown or reset)
  // the glide starts from zero points.
  const FaceInfos start = initFaceInfos_ ? *initFaceInfos_ : FaceInfos();
  currentFaceInfos_->setLeftEyePosition(
      getSmoothBetween(start.leftEyePosition(), finalFaceInfos_->leftEyePosition()));
  currentFaceInfos_->setRightEyePosition(
      getSmoothBetween(start.rightEyePosition(), finalFaceInfos_->rightEyePosition()));
  currentFaceInfos_->setMouthPosition(getSmoothBetween(start.mouthPosition(), finalFaceInfos_->mouthPosition()));
  return currentFaceInfos_;
}

PointF FaceDetectionSmoother::getSmoothBetween(PointF start, PointF finalPoint) const {
  const double t = Scheduler::current().now() - lastDetectionDate_;
  if (t >= kEaseDuration) return finalPoint;
  return PointF(static_cast<float>(ease(t, start.x, finalPoint.x - start.x, kEaseDuration)),
                static_cast<float>(ease(t, start.y, finalPoint.y - start.y, kEaseDuration)));
}

double FaceDetectionSmoother::ease(double t, double b, double c, double d) {
  const double u = t / (d / 2.0);
  if (u < 1.0) return b + c / 2.0 * u * u;
  return b - c / 2.0 * ((u - 1.0) * (u - 3.0) - 1.0);
}

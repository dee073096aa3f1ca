#include "core/engine/FaceDetectionWaiter.h"

std::optional<FaceDetectorFaces> FaceDetectionWaiter::wait() {
  // A detector without a face finder answers before its start returns.
  if (!answered_) loop_.exec();
  return result_;
}

void FaceDetectionWaiter::faceDetectorDidFindFaces(const FaceDetectorFaces& faces) {
  result_ = faces;
  answered_ = true;
  loop_.quit();
}

void FaceDetectionWaiter::faceDetectorDidNotFindFaces() {
  answered_ = true;
  loop_.quit();
}

// Receiver of a FaceDetector's result. Both callbacks come on the main thread while
// the detection thread waits; the default bodies do nothing. A detector never calls a
// delegate that has been destroyed (each delegate carries a lifetime token).
#pragma once

#include <memory>
#include <vector>

#include "platform/Geometry.h"

class FaceDetector;

// What faceDetectorDidFindFaces receives: the face rectangles (photo pixels, top-left
// origin, the detector's order) and the detector, whose facesInfos() holds the entries.
// Keeping faceDetector keeps the detector and its entries alive.
struct FaceDetectorFaces {
  std::vector<RectF> faces;
  std::shared_ptr<FaceDetector> faceDetector;
};

class FaceDetectorDelegate {
 public:
  virtual ~FaceDetectorDelegate() = default;
  virtual void faceDetectorDidFindFaces(const FaceDetectorFaces& faces) { (void)faces; }
  virtual void faceDetectorDidNotFindFaces() {}

  std::weak_ptr<void> delegateLifetime() const { return lifetime_; }

 private:
  std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

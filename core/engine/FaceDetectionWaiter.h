// Waits for one face detection's answer where no screen does (the command-line
// programs, benchmarks): make it the detector's delegate, start the detection, then
// wait(), which serves the event loop until the answer has come. Main thread.
#pragma once

#include <QEventLoop>
#include <optional>

#include "core/engine/FaceDetector.h"

class FaceDetectionWaiter : public FaceDetectorDelegate {
 public:
  // The faces found; nothing when there was none or the detector could not look.
  std::optional<FaceDetectorFaces> wait();

  void faceDetectorDidFindFaces(const FaceDetectorFaces& faces) override;
  void faceDetectorDidNotFindFaces() override;

 private:
  std::optional<FaceDetectorFaces> result_;
  bool answered_ = false;
  QEventLoop loop_;
};

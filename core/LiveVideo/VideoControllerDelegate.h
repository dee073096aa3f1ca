// Receiver of the capture controller's news: the live screen. Every callback comes
// on the main thread; the empty defaults stand for a receiver that does not answer.
#pragma once

#include <QImage>
#include <optional>
#include <vector>

#include "platform/ErrorInfo.h"
#include "platform/FaceFinder.h"
#include "platform/Geometry.h"
#include "platform/ui/DelegateTarget.h"

class VideoControllerDelegate : public virtual DelegateTarget {
 public:
  // The faces found on one analysed camera frame, also when there is none: points
  // and bounds in the frame's buffer pixels with the origin at the bottom left
  // (buffer x runs down the upright picture, buffer y along it from its left), the
  // left eye being the one nearer the upright picture's left. `forVideoBox` is the
  // frame's clean aperture.
  virtual void findFaces(const std::vector<FaceFeature>& features, RectF forVideoBox) {
    (void)features;
    (void)forVideoBox;
  }
  virtual void recordingDidStart() {}
  virtual void recordingWillStop() {}
  virtual void recordingDidStop() {}
  virtual void recordingDidFailWithError(const ErrorInfo& error) { (void)error; }
  // The last picture of the live view, when the controller freezes.
  virtual void videoDidFreezeWithImage(const QImage& image) { (void)image; }
  // The camera or the microphone is missing or stopped (VideoController::CaptureError
  // in `error.code`); localizedDescription says what, localizedFailureReason why.
  virtual void captureDidFailWithError(const ErrorInfo& error) { (void)error; }
  // The outcome of VideoController::saveMovieAgain(): no error once the album has it.
  virtual void movieSaveDidFinish(const std::optional<ErrorInfo>& error) { (void)error; }
};

// Finds faces on live camera frames for the capture controller: the frame's luma
// plane turned upright for how the device is held, one quick pass of the face finder
// at low accuracy (the still-photo retries at larger sizes are too slow for every
// frame), and the faces mapped back into the frame's buffer pixels with the origin
// at the bottom left, as the live screen reads them. Safe from one thread at a time.
#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DeviceOrientation.h"
#include "platform/FaceFinder.h"
#include "platform/camera/VideoSampleBuffer.h"

class LiveFaceDetector {
 public:
  explicit LiveFaceDetector(std::shared_ptr<FaceFinder> finder);

  // The EXIF orientation (1, 3, 6 or 8) that makes a camera frame upright when the
  // device is held so: upside down 8, landscape left 1, landscape right 3, any other
  // way (and unknown, as on a desktop) 6.
  static int imageOrientationForDeviceOrientation(DeviceOrientation orientation);
  // The frame's luma plane turned upright for that orientation.
  static QImage uprightLuma(const VideoSampleBuffer& frame, int orientation);
  // A point of the upright picture (origin bottom left) in the frame's buffer pixels
  // (origin bottom left).
  static PointF bufferPointFromUpright(PointF point, int bufferWidth, int bufferHeight, int orientation);

  // The faces on the frame; empty when there is none or no finder.
  std::vector<FaceFeature> featuresInFrame(const VideoSampleBuffer& frame, int orientation);

 private:
  std::shared_ptr<FaceFinder> finder_;
};

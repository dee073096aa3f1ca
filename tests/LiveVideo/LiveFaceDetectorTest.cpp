#include <gtest/gtest.h>

#include "core/LiveVideo/LiveFaceDetector.h"

TEST(LiveFaceDetectorTest, OrientationForHowTheDeviceIsHeld) {
  struct Case {
    DeviceOrientation held;
    int orientation;
  };
  for (const Case& c : {Case{DeviceOrientation::PortraitUpsideDown, 8}, Case{DeviceOrientation::LandscapeLeft, 1},
                        Case{DeviceOrientation::LandscapeRight, 3}, Case{DeviceOrientation::Portrait, 6},
                        Case{DeviceOrientation::FaceUp, 6}, Case{DeviceOrientation::FaceDown, 6},
                        Case{DeviceOrientation::Unknown, 6}})
    EXPECT_EQ(LiveFaceDetector::imageOrientationForDeviceOrientation(c.held), c.orientation);
}

// One bright pixel of the buffer: wherever the turn puts it in the upright picture,
// the point mapping brings its centre back to the buffer pixel's centre.
TEST(LiveFaceDetectorTest, TheUprightPictureAndItsPointsMapBackToTheBuffer) {
  const int w = 8, h = 6, bx = 5, by = 1;  // buffer pixel, top-left origin
  VideoSampleBuffer frame = VideoSampleBuffer::allocate(w, h, 0);
  std::fill(frame.mutableLumaPlane(), frame.mutableLumaPlane() + w * h, 0);
  frame.mutableLumaPlane()[by * w + bx] = 255;
  for (int orientation : {1, 3, 6, 8}) {
    const QImage upright = LiveFaceDetector::uprightLuma(frame, orientation);
    const bool turned = orientation == 6 || orientation == 8;
    ASSERT_EQ(upright.size(), turned ? QSize(h, w) : QSize(w, h)) << orientation;
    QPoint bright(-1, -1);
    for (int y = 0; y < upright.height(); ++y)
      for (int x = 0; x < upright.width(); ++x)
        if (upright.constScanLine(y)[x] == 255) bright = QPoint(x, y);
    ASSERT_NE(bright, QPoint(-1, -1)) << orientation;
    const PointF centre(bright.x() + 0.5f, upright.height() - bright.y() - 0.5f);  // bottom-left origin
    const PointF back = LiveFaceDetector::bufferPointFromUpright(centre, w, h, orientation);
    EXPECT_FLOAT_EQ(back.x, bx + 0.5f) << orientation;
    EXPECT_FLOAT_EQ(back.y, h - by - 0.5f) << orientation;
  }
  // Orientation 6 is the phone held upright: the buffer's top row is the picture's right.
  const QImage upright = LiveFaceDetector::uprightLuma(frame, 6);
  EXPECT_EQ(upright.constScanLine(bx)[h - 1 - by], 255);
}

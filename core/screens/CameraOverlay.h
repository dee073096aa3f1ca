// The picture laid over the live camera preview ("camera_overlay.png", on the tablet
// "camera-overlay-ipad.png"), at the picture's own size from the overlay's origin.
// Takes no touches, so the preview's controls stay usable. On the tablet it follows
// the device orientation it is told (3 and 4 are the two landscapes).
#pragma once

#include <QPointer>

#include "platform/ui/ImageView.h"

class CameraOverlay : public View {
  Q_OBJECT

 public:
  explicit CameraOverlay(const RectF& frame, QWidget* parent = nullptr);

  ImageView* pictureView() const { return picture_.data(); }
  // Tablet only: reframes the overlay and its picture for `deviceOrientation`.
  void deviceOrientationDidChange(int deviceOrientation);

 private:
  QPointer<ImageView> picture_;
};

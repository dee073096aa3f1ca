#include "core/screens/CameraOverlay.h"

#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"

CameraOverlay::CameraOverlay(const RectF& frame, QWidget* parent) : View(frame, parent) {
  const bool tablet = DeviceProfile::current().isTablet();
  picture_ = new ImageView(
      ResourceLoader::imageNamed(QString::fromLatin1(tablet ? "camera-overlay-ipad.png" : "camera_overlay.png")));
  picture_->setContentMode(ContentMode::Center);
  addSubview(picture_);
  setUserInteractionEnabled(false);
}

void CameraOverlay::deviceOrientationDidChange(int deviceOrientation) {
  const DeviceProfile device = DeviceProfile::current();
  if (!device.isTablet()) return;
  const SizeF app = device.screenBounds;
  const bool landscape = deviceOrientation == 3 || deviceOrientation == 4;
  const RectF frame = landscape ? RectF(0.0f, 20.0f, app.height, app.width) : RectF(0.0f, 0.0f, app.width, app.height);
  setFrame(frame);
  picture_->setFrame(frame);
}

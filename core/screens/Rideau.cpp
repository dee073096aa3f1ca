/*
 * Builds the curtain at the current device's full screen size. The centred curtain picture is
 * added first, then the indicator over it. The indicator starts animating before the constructor
 * returns.
 */
#include "core/screens/Rideau.h"

#include "core/engine/ScreenUtils.h"
#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"

Rideau::Rideau(QWidget* parent) : View(parent) {
  const DeviceProfile device = DeviceProfile::current();
  const SizeF screen = device.screenBounds;
  setFrame(RectF(0.0f, 0.0f, screen.width, screen.height));

  imageView_ = new ImageView;
  imageView_->setFrame(bounds());
  imageView_->setContentMode(ContentMode::Center);
  imageView_->setImage(ResourceLoader::imageNamed(QStringLiteral("result-rideau")));
  addSubview(imageView_);

  activity_ = new CustomActivityIndicator;
  // The indicator's top is 450 on a tablet, else 274 on a long screen and 230 otherwise; it is
  // always centred across.
  const float top = device.isTablet() ? 450.0f : (haveLongScreen() ? 274.0f : 230.0f);
  activity_->setFrame(RectF((screen.width - CustomActivityIndicator::kSize) / 2.0f, top,
                            CustomActivityIndicator::kSize, CustomActivityIndicator::kSize));
  activity_->setAlpha(0.95f);
  addSubview(activity_);
  activity_->startAnimating();
}

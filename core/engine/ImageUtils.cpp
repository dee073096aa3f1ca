/*
 * Sizes images for the device and the engine. getImagePixelSize gives the size as shown, with the
 * bitmap's sides swapped for quarter-turn orientations, and resizeImage and
 * getSharableVersionOfImage build on it. The working size, the sharing limit and the screen scale
 * all come from DeviceProfile::current(). resizeImage draws the picture upright before scaling, so
 * its result is always oriented Up at scale 1. convertPoint maps points between two sizes under
 * aspect fit.
 */
#include "core/engine/ImageUtils.h"

#include <algorithm>
#include <cmath>

#include "platform/DeviceProfile.h"
#include "platform/Log.h"

namespace {
// Beyond this a resize is a mistake (a bad ratio), not a photo: refuse it rather
// than try to allocate the bitmap.
constexpr double kMaxResizedPixels = 64.0 * 1024.0 * 1024.0;
constexpr float kPhoneShareLimit = 480.0f;
constexpr float kTabletShareLimit = 600.0f;
// Caps a phone's working height before the scale is applied: a screen 320 x 568 works at 320 x
// 480, which becomes 640 x 960 at scale 2.
constexpr float kPhoneWorkingHeightCap = 480.0f;
}  // namespace

SizeF ImageUtils::getImagePixelSize(const Image& image) {
  const float w = static_cast<float>(image.bitmap().width());
  const float h = static_cast<float>(image.bitmap().height());
  // A 3000 x 4000 bitmap stored a quarter turn round is 4000 x 3000 as shown.
  if (imageOrientationIsQuarterTurn(image.orientation())) return SizeF(h, w);
  return SizeF(w, h);
}

float ImageUtils::getScreenScale() {
  const float scale = DeviceProfile::current().scale;
  return scale == 0.0f ? 1.0f : scale;
}

SizeF ImageUtils::getImageSizeForThisScreen() {
  const DeviceProfile& device = DeviceProfile::current();
  const float w = device.screenBounds.width;
  float h = device.screenBounds.height;
  // A tall phone works at the size of a 3.5-inch one.
  if (!device.isTablet() && h > kPhoneWorkingHeightCap) h = kPhoneWorkingHeightCap;
  float s = getScreenScale();
  // A tablet never works above scale 1, so a 768 x 1024 tablet of scale 2 still gives 768 x 1024.
  if (device.isTablet() && s > 1.0f) s = 1.0f;
  return SizeF(w * s, h * s);
}

Image ImageUtils::resizeImage(const Image& image, float withRatio) {
  if (image.isNull()) {
    Log::write(QStringLiteral("resizeImage: no image to resize"));
    return Image();
  }
  const SizeF source = getImagePixelSize(image);
  const double w = std::round(static_cast<double>(source.width * withRatio));
  const double h = std::round(static_cast<double>(source.height * withRatio));
  // The negated test also refuses a NaN ratio. A ratio of 0.0001 on 1000 x 800 rounds to 0 x 0 and
  // is refused.
  if (!(w >= 1.0 && h >= 1.0 && w * h <= kMaxResizedPixels)) {
    Log::writef("resizeImage: ratio %f gives no usable size from %.0f x %.0f", static_cast<double>(withRatio),
                static_cast<double>(source.width), static_cast<double>(source.height));
    return Image();
  }
  QImage upright = image.uprightBitmap();
  if (upright.isNull()) {
    Log::write(QStringLiteral("resizeImage: the image could not be drawn"));
    return Image();
  }
  QImage scaled = upright.scaled(static_cast<int>(w), static_cast<int>(h), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
  return Image(scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied), ImageOrientation::Up, 1.0f);
}

Image ImageUtils::getSharableVersionOfImage(const Image& image) {
  const float limit = DeviceProfile::current().isTablet() ? kTabletShareLimit : kPhoneShareLimit;
  const SizeF size = getImagePixelSize(image);
  if (size.width > limit || size.height > limit) {
    // A 1200 x 900 picture on a phone gets ratio 480 / 1200 = 0.4, which gives 480 x 360.
    return resizeImage(image, limit / std::max(size.width, size.height));
  }
  return image;
}

PointF ImageUtils::convertPoint(PointF point, SizeF fromImageSize, SizeF toImageSize) {
  const float fw = fromImageSize.width;
  const float fh = fromImageSize.height;
  const float tw = toImageSize.width;
  const float th = toImageSize.height;
  float s = 0.0f;
  PointF offset;
  // A source relatively wider than the target fits the target's width and is centred vertically.
  // From 100 x 100 into 200 x 400: 1 < 2, so s = 2 and the offset y = (400 - 200) / 2 = 100, and
  // (50, 50) maps to (100, 200).
  if (fh / fw < th / tw) {
    s = tw / fw;
    offset = PointF(0.0f, (th - fh * s) / 2.0f);
  } else {
    s = th / fh;
    offset = PointF((tw - fw * s) / 2.0f, 0.0f);
  }
  Log::writef("scale --> %f", static_cast<double>(s));
  return PointF(offset.x + point.x * s, offset.y + point.y * s);
}

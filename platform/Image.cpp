#include "platform/Image.h"

#include <QTransform>

Image::Image(QImage bitmap, ImageOrientation orientation, float scale)
    : bitmap_(std::move(bitmap)), orientation_(orientation), scale_(scale > 0.0f ? scale : 1.0f) {}

SizeF Image::size() const {
  float w = static_cast<float>(bitmap_.width());
  float h = static_cast<float>(bitmap_.height());
  if (imageOrientationIsQuarterTurn(orientation_)) std::swap(w, h);
  return SizeF(w / scale_, h / scale_);
}

QImage Image::uprightBitmap() const {
  if (bitmap_.isNull()) return QImage();
  QImage src = bitmap_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // EXIF semantics: the transform that makes the stored bitmap look upright.
  QTransform t;
  bool mirror = false;
  switch (orientation_) {
    case ImageOrientation::Up: return src;
    case ImageOrientation::UpMirrored: mirror = true; break;
    case ImageOrientation::Down: t.rotate(180); break;
    case ImageOrientation::DownMirrored: t.rotate(180); mirror = true; break;
    case ImageOrientation::Right: t.rotate(90); break;
    case ImageOrientation::Left: t.rotate(-90); break;
    case ImageOrientation::RightMirrored: t.rotate(90); mirror = true; break;
    case ImageOrientation::LeftMirrored: t.rotate(-90); mirror = true; break;
  }
  if (mirror) src = src.mirrored(true, false);
  if (!t.isIdentity()) src = src.transformed(t);
  return src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

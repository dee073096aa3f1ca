// An image as the engine and screens pass it around: a bitmap, the orientation it
// is shown with and its scale (pixels per point). A value type: copies share the
// bitmap (Qt's implicit sharing) and never see each other's later changes.
// A default-constructed Image is "nil".
#pragma once

#include <QImage>
#include <QString>

#include "platform/Geometry.h"
#include "platform/ImageOrientation.h"

class Image {
 public:
  Image() = default;
  explicit Image(QImage bitmap, ImageOrientation orientation = ImageOrientation::Up, float scale = 1.0f);

  bool isNull() const { return bitmap_.isNull(); }
  const QImage& bitmap() const { return bitmap_; }
  ImageOrientation orientation() const { return orientation_; }
  float scale() const { return scale_; }

  // Size in points as shown (orientation applied, divided by the scale).
  SizeF size() const;
  // The bitmap with its orientation applied, in Format_ARGB32_Premultiplied.
  QImage uprightBitmap() const;

 private:
  QImage bitmap_;
  ImageOrientation orientation_ = ImageOrientation::Up;
  float scale_ = 1.0f;
};

// The pictures behind a house ad and the collection: the banner's brown background
// darkening towards the bottom, and for a text ad the coloured dot with its two
// fading rings, the "i" on it and the faint arrow at the right, which comes out
// upside down as it does in a top-left-origin picture.
#pragma once

#include <QColor>

#include "platform/Image.h"

class AdBannerPicture {
 public:
  static QColor backgroundColor() { return QColor(62, 46, 28); }
  static QColor firstLineColor() { return QColor(128, 118, 106); }
  static QColor secondLineColor() { return QColor(178, 172, 164); }

  // The background alone, `size` points at `scale` pixels a point.
  static Image background(const SizeF& size, float scale);
  // The background of a text ad with its dot in `color` (none when invalid).
  static Image textAd(const SizeF& size, float scale, const QColor& color);
};

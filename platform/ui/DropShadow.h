// A soft drop shadow for drawings made on a layer of their own: the layer's alpha,
// blurred, in black. Cheap enough for small pictures (icons, ribbons, buttons).
#pragma once

#include <QImage>

class DropShadow {
 public:
  // The shadow of `layer` (same size, Format_ARGB32_Premultiplied): its coverage,
  // softened by an alpha-only box blur of `radius` pixels run twice, in black at
  // `alpha`.
  static QImage of(const QImage& layer, int radius, float alpha);
};

// Takes the hair off a forehead that a bald scalp is about to be laid over: a fringe
// reaches below where the scalp joins the forehead, and what is left of it would show
// as a dark band above the brows. Pixels well darker than the skin, in a band from a
// little above the brows up under the scalp and across the forehead, are painted in the
// skin's colour, more the darker they are; the brows, the skin between the hairs and
// everything outside the band keep their own. Points are picture pixels, origin top
// left, y down.
#pragma once

#include <QImage>

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"

class FringeCover {
 public:
  // `picture`: upright, premultiplied ARGB or RGB32, changed in place. `span` is the
  // ears' distance; `skinL` and `skinR` the skin on the picture's left and right side
  // of the face. Markers without a direction (eyes at one point) change nothing.
  static void cover(QImage& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR, float span, RGBColor skinL,
                    RGBColor skinR);
};

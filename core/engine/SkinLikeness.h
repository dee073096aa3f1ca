// How much each pixel of a picture looks like the face's skin, as a grey mask: white
// where the colour is the sampled skin's (its hue, and a lightness from its shadows to
// its highlights), black on hair, brows, glasses, a hat or the background. Effects
// lay what belongs on skin only (wrinkles, make-up, shadows) through it, so nothing is
// drawn over a fringe or a frame. Measured on a reduced copy and softened at that
// size; the mask is upright, at the copy's size, for stretching over the picture.
#pragma once

#include <QImage>

#include "core/engine/RGBColor.h"
#include "platform/Image.h"

class SkinLikeness {
 public:
  // `skinA` and `skinB` are the skin as sampled (the two sides of the face); a pixel
  // is measured against the nearer. `scale` is the copy's size (0 < scale <= 1). A
  // null picture gives a null mask; skin samples that are black (nothing sampled)
  // give a white mask: everything counts.
  static QImage mask(const Image& picture, RGBColor skinA, RGBColor skinB, float scale);
  // The likeness of one colour, 0 ... 1.
  static double likeness(RGBColor colour, RGBColor skin);
};

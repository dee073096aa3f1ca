// Moves a face from one skin tone to another, in place: RawImage's colour transfer
// (each channel scaled by target over reference, the colours interpolated across the
// picture between two columns) on the skin, and the same change of lightness without
// any colour on what is not skin: teeth, the whites of the eyes, brows, hair, glasses
// and highlights keep their own colour instead of taking the skin's change, which
// turned them green when a ruddy face took a yellower skin. Between the two, each
// pixel follows how much it looks like the skin (SkinLikeness, read at a quarter size).
// The buffer must be of scale 1; its reference colours are set by the transfer.
// Outside the face's rectangle, when one is given, the colour transfer works alone.
#pragma once

#include "core/engine/RGBColor.h"
#include "core/engine/RawImage.h"
#include "platform/Geometry.h"

class SkinToneTransfer {
 public:
  // `fromLeft`/`fromRight`: the face's skin now, `toLeft`/`toRight`: the skin it takes,
  // each holding at the column of `leftPoint` and `rightPoint`; `face` in the buffer's
  // pixels (origin top left).
  static void apply(RawImage& picture, RGBColor fromLeft, RGBColor fromRight, RGBColor toLeft, RGBColor toRight,
                    PointF leftPoint, PointF rightPoint, RectF face = RectF::null());
  // The grey of a colour's brightness: a transfer between two greys changes the
  // lightness alone.
  static RGBColor grey(RGBColor c);
};

// The skin colour of a whole face, left and right, as the face blend compares two
// faces by it: the per-channel median of the skin-like pixels of the face from the
// brows to just below the mouth, cheek to cheek, on each side of the face's middle.
// Small patches beside the eyes land on brows, a fringe, glasses or a lit cheek on
// one face and on clear skin on the other; over the whole face those are a minority
// and the skin-likeness test leaves them out (and teeth, eyes, lips, a beard).
// Points are in the picture's own pixels, origin top left, y down; the picture is
// read on a copy at 0.5 / the screen's scale.
#pragma once

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class FaceSkinSampler {
 public:
  struct Colors {
    RGBColor left, right;  // the sides of the picture's left and right eye
  };
  // Black for a side without pixels (degenerate markers, a face off the picture).
  static Colors sample(const Image& image, PointF eyeL, PointF eyeR, PointF mouth);
};

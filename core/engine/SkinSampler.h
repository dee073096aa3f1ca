// The skin colours beside the eyes, as the effects that recolour a picture to a
// person's skin measure them: per-channel medians of four patches (the forehead above
// each eye, the cheek below it) on a reduced copy of the picture. When a cheek is much
// brighter than the forehead above it, hair hides the forehead and the cheeks alone
// count. Eye points are in the picture's own pixels, origin top left, y down.
#pragma once

#include <QVariantMap>

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class SkinSampler {
 public:
  struct Colors {
    RGBColor left, right;
    bool foreheadHidden = false;
  };
  // The four patches, each 0.6 eye distances wide and 0.24 high (picture pixels).
  struct Patches {
    RectF foreheadLeft, foreheadRight, cheekLeft, cheekRight;
  };
  static Patches patches(PointF eyeL, PointF eyeR);
  // Whether hair (or a shadow) hides the forehead, from how much lighter each cheek is
  // than the forehead above it: much lighter on either side, or far darker.
  static bool foreheadHidden(int leftCheekOverForehead, int rightCheekOverForehead);
  // A side whose sample is lit past the camera's range (two channels at 250 or more)
  // has lost its colour: recolouring to that cream or white would turn a picture
  // blue-grey. It takes the other side's colour, brought as near to its own lightness
  // as that colour's channels allow. Both sides blown, or neither, stay as they are.
  static void recolourBlownSide(RGBColor& left, RGBColor& right);
  // Samples a copy at 0.5 / the screen's scale.
  static Colors sample(const Image& image, PointF eyeL, PointF eyeR);
  // "rgbLeft.red" ... "rgbRight.blue": integers 0 ... 255.
  static QVariantMap dictionary(const Colors& colors);
};

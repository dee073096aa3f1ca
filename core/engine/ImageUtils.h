// Image sizing shared by the engine and the screens: pixel size as shown, the
// screen's scale and working photo size, upright resizing, the sharing size and
// point mapping between two image sizes under aspect fit. Everything tied to the
// device reads DeviceProfile::current().
#pragma once

#include "platform/Geometry.h"
#include "platform/Image.h"

class ImageUtils {
 public:
  // The bitmap's (width, height), swapped for the quarter-turn orientations.
  static SizeF getImagePixelSize(const Image& image);
  // The screen's scale; 1.0 when the screen reports none.
  static float getScreenScale();
  // The working photo size in pixels: 640 x 960 on a phone of scale 2 (tall or
  // not), 320 x 480 at scale 1, 768 x 1024 on every tablet.
  static SizeF getImageSizeForThisScreen();
  // The image drawn upright into a new scale-1 ARGB32 premultiplied bitmap of
  // getImagePixelSize(image) x withRatio pixels (rounded). A null image, or a ratio
  // that gives no pixel or an oversized bitmap, gives a null Image and a log line.
  static Image resizeImage(const Image& image, float withRatio);
  // The image itself, or a copy whose longer side is 480 pixels (phone) or 600
  // (tablet) when either side exceeds that limit.
  static Image getSharableVersionOfImage(const Image& image);
  // Maps a point from an image of fromImageSize into an image of toImageSize shown
  // with aspect fit; logs the scale ("scale --> %f").
  static PointF convertPoint(PointF point, SizeF fromImageSize, SizeF toImageSize);
};

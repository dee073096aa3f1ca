// Whether a hat (or a scarf, a helmet) covers the top of a head: a row of the band
// above the brows is then mostly fabric, neither skin, nor hair-coloured, nor with
// hair's strands (a brim across the forehead). Black hair and a black cap share their
// colour: strands running down the head (a fringe, hair combed back) tell the hair.
// The baldness effect leaves such a head alone: a bald dome painted over a hat, its
// brim showing on either side, is no bald head. Points are picture pixels, origin top
// left, y down.
#pragma once

#include <QImage>

#include "core/engine/RGBColor.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class HatDetector {
 public:
  // The band: across the head, 0.8 `span` wide (span: the ears' distance), from 0.1 to
  // 0.45 span above the brows (below the top of any hair), sampled in kUp rows of
  // kAcross small windows.
  // The skin is measured on the cheeks below the eyes, on the same reduced copy.
  static bool coversHead(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR, float span);
  // The largest share of fabric among the band's rows, 0 ... 1 (-1 when nothing can
  // be sampled).
  static float fabricShare(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR, float span);
  // Whether a window of the picture (upright, 32 bits a pixel, opaque) shows strands
  // running down the head: a fine texture whose lines cross `across` (the eye line's
  // direction), stronger than noise.
  static bool strands(const QImage& upright, RectF window, PointF across);
  static constexpr int kAcross = 12, kUp = 6;
  static constexpr float kHatShare = 0.6f;
};

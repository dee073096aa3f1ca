// Greys and lightens the hair that HairExtractor found: one step of the ageing
// effect, a plain object with one operation. The hair mask weights a contrast push
// away from the hair's mean lightness; the wider effect mask weights the lightening
// and greying. Both masks are blurred at their reduced size by levels tied to the eye
// distance and stretched over the picture. The strength adapts to the picture: a flat
// one gets a stronger push and less lightening, dark hair more lightening than light.
// Masks are expected at HairExtractor::reducedScale() of the picture.
// The lightening reaches only what looks like hair under the effect mask: the effect
// mask reaches two eye distances out from the hairline, and lightening the dark or
// coloured background there too would lay a fog around the head.
#pragma once

#include "core/engine/ChoicesSnapshot.h"
#include "core/engine/RawImage.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

class KelvoHairTransformation {
 public:
  // The session copy whose eye markers (picture pixels) size the blurs.
  explicit KelvoHairTransformation(const ChoicesSnapshot& choices) : choices_(choices) {}

  // The reworked picture (scale 1, same pixel size). The picture comes back as it was
  // when either mask is missing or the picture has no contrast.
  Image transformHairInImage(const Image& image, const Image& withHairMask, const Image& effectMask) const;

  // Blur of each mask, from the eye distance in picture pixels and the screen scale.
  struct BlurLevels {
    int effectLevel, effectPasses;
    int hairLevel, hairPasses;
  };
  static BlurLevels blurLevels(float eyesDistance, float screenScale);

  // The strengths for a picture of this contrast (above 0) and hair of this mean
  // lightness: the contrast factor, the lightening and the desaturation.
  struct Settings {
    float contrast;
    int luminosity;
    float desaturation;
  };
  static Settings settingsFor(int pictureContrast, int hairLuminosity);

  // The effect mask `reach` (white, weight in alpha) with each pixel's weight times how
  // much that pixel of `reduced` (the picture at the masks' size) looks like hair:
  // fully where `hairWeights` (the blurred hair mask, same size) holds, elsewhere by
  // its texture: the spread of lightness in the smoothest of the windows of
  // kTextureWindow + 1 pixels a side that have it in a corner, grown back by the window
  // and softened. Hair has strands; a backdrop, a hat or a wall beside the head is
  // smooth at this size, and the edge between two smooth parts is not texture.
  // `reach` as it is when the sizes differ.
  static constexpr int kTextureWindow = 2;
  static constexpr double kSmoothBelow = 3.0, kTexturedAbove = 8.0;
  static Image hairLikeReach(const RawImage& reduced, const Image& hairWeights, const Image& reach);

 private:
  ChoicesSnapshot choices_;
};

// Greys and lightens the hair that HairExtractor found: one step of the ageing
// effect, a plain object with one operation. The hair mask weights a contrast push
// away from the hair's lightness; the wider effect mask weights the lightening and
// greying. Both masks are blurred at their reduced size by levels tied to the eye
// distance and stretched over the picture. The strength adapts to the picture: a flat
// one gets a stronger push and less lightening, dark hair more lightening than light.
// Masks are expected at HairExtractor::reducedScale() of the picture.
// Both steps reach only what looks like the found hair (HairLikeness): the effect mask
// reaches two eye distances out from the hairline, and lightening a backdrop, a wall, a
// hat or skin there too would lay a fog or a halo around the head; with no textured
// hair found the picture comes back as it was. The push and the lightening follow the
// hair's own lightness around each pixel (dark roots and light streaks each their own),
// and what they lift past white rolls off below it: strands keep their shading.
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

 private:
  ChoicesSnapshot choices_;
};

#include "core/engine/KelvoHairTransformation.h"

#include <algorithm>
#include <cmath>

#include "core/engine/HairExtractor.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/RawImage.h"
#include "core/engine/VectorUtils.h"

namespace {

// A blur level from a measure in double precision: truncated, 0 for what is not a
// positive number, and bounded so that a wild marker cannot overflow the conversion.
int blurLevel(double level) {
  if (!(level > 0.0)) return 0;
  return static_cast<int>(std::min(level, 1.0e6));
}

}  // namespace

KelvoHairTransformation::BlurLevels KelvoHairTransformation::blurLevels(float eyesDistance, float screenScale) {
  // About 0.07 and 0.03 of the eye distance in screen points, on the reduced masks.
  const float points = eyesDistance / screenScale;
  return BlurLevels{blurLevel(points * 0.14 * 0.5), 5, blurLevel(points * 0.06 * 0.5), 7};
}

KelvoHairTransformation::Settings KelvoHairTransformation::settingsFor(int pictureContrast, int hairLuminosity) {
  const double C = pictureContrast;
  const double J = (255.0 - C) / 255.0;
  const int K = static_cast<int>(J * -0.5 * 100.0 + 100.0);
  int lightening = K;
  if (hairLuminosity > 100) {
    // Hair of lightness 255 gets no lightening.
    const float k = static_cast<float>(K);
    lightening = static_cast<int>(k + k * (static_cast<float>(hairLuminosity - 100) / -155.0f));
  }
  const float contrast = static_cast<float>(static_cast<double>(0.3f) * 255.0 / C);
  const float desaturation =
      static_cast<float>(J * static_cast<double>(1.2f) * static_cast<double>(-0.6f) + static_cast<double>(1.2f));
  return Settings{contrast, lightening, desaturation};
}

Image KelvoHairTransformation::transformHairInImage(const Image& image, const Image& withHairMask,
                                                    const Image& effectMask) const {
  // No hair found: nothing to whiten.
  if (image.isNull() || withHairMask.isNull() || effectMask.isNull()) return image;
  const float d = pointDistance(choices_.eyeLPos, choices_.eyeRPos);
  const float g = ImageUtils::getScreenScale();
  const SizeF size = ImageUtils::getImagePixelSize(image);
  const RectF whole(0.0f, 0.0f, size.width, size.height);

  RawImage reduced(image, HairExtractor::reducedScale());
  reduced.setMask(withHairMask);
  // The contrast statistic ignores the mask: it measures the whole picture. A flat
  // picture (or one too small to measure) has nothing to push against.
  const int C = reduced.getContrastInRect(whole);
  if (C <= 0) return image;

  const BlurLevels levels = blurLevels(d, g);
  RawImage reach(effectMask);
  reach.setFastBlur(levels.effectLevel, levels.effectPasses);
  const Image blurredReach = reach.getImage();
  const int H = reduced.getAverageLuminosityInRect(whole);

  RawImage result(image);
  RawImage hairWeights(withHairMask);
  hairWeights.setFastBlur(levels.hairLevel, levels.hairPasses);
  result.setMask(hairWeights.getImage());
  const Settings settings = settingsFor(C, H);
  // Hair pixels move away from the hair's mean lightness.
  result.setContrast(settings.contrast, H);
  result.setMask(blurredReach);
  result.applyWhiteHairsEffectWithLuminosity(settings.luminosity, settings.contrast, settings.desaturation, H);
  return result.getImage();
}

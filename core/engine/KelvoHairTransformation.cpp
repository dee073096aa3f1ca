#include "core/engine/KelvoHairTransformation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine/HairExtractor.h"
#include "core/engine/HairLikeness.h"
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

// A plane of the reduced size stretched over the picture's size (bilinear), as bytes.
std::vector<uint8_t> stretched(const std::vector<double>& plane, int fromWidth, int fromHeight, int width, int height) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height, 0);
  if (fromWidth <= 0 || fromHeight <= 0 || plane.size() != static_cast<size_t>(fromWidth) * fromHeight) return out;
  const double sx = double(fromWidth) / width, sy = double(fromHeight) / height;
  // Where each column falls between two of the plane's, worked out once.
  std::vector<int> x0s(width), x1s(width);
  std::vector<double> txs(width);
  for (int x = 0; x < width; ++x) {
    const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, fromWidth - 1.0);
    x0s[x] = static_cast<int>(fx);
    x1s[x] = std::min(x0s[x] + 1, fromWidth - 1);
    txs[x] = fx - x0s[x];
  }
  for (int y = 0; y < height; ++y) {
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, fromHeight - 1.0);
    const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, fromHeight - 1);
    const double ty = fy - y0;
    const double* upper = plane.data() + static_cast<size_t>(y0) * fromWidth;
    const double* lower = plane.data() + static_cast<size_t>(y1) * fromWidth;
    uint8_t* line = out.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const double tx = txs[x];
      const double v = (upper[x0s[x]] * (1 - tx) + upper[x1s[x]] * tx) * (1 - ty) +
                       (lower[x0s[x]] * (1 - tx) + lower[x1s[x]] * tx) * ty;
      line[x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return out;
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

  // Both steps reach only what looks like the hair that was found.
  const HairLikeness likeness(reduced, withHairMask);
  if (likeness.empty()) return image;
  RawImage result(image);
  RawImage hairWeights(withHairMask);
  hairWeights.setFastBlur(levels.hairLevel, levels.hairPasses);
  result.setMask(likeness.applied(hairWeights.getImage()));
  const Settings settings = settingsFor(C, H);
  // One head of hair holds dark roots and light streaks: each part moves away from its
  // own lightness, and the lighter it is the less it is lightened (as the mean decides
  // for the whole), so light streaks keep their strands instead of passing white.
  const std::vector<double> around = likeness.hairLightnessAround(reduced, H);
  const int W = result.m_width(), Hp = result.m_height();
  const std::vector<uint8_t> medians = stretched(around, reduced.m_width(), reduced.m_height(), W, Hp);
  uint8_t lighteningFor[256];
  for (int v = 0; v < 256; ++v) lighteningFor[v] = static_cast<uint8_t>(std::clamp(settingsFor(C, v).luminosity, 0, 255));
  std::vector<uint8_t> lightening(medians.size());
  for (size_t i = 0; i < medians.size(); ++i) lightening[i] = lighteningFor[medians[i]];
  result.setContrast(settings.contrast, medians);
  result.setMask(likeness.applied(blurredReach));
  result.applyWhiteHairsEffect(lightening, settings.desaturation);
  return result.getImage();
}

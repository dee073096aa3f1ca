#include "core/engine/KelvoHairTransformation.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// Sums of a plane of values over rectangles, from its running sums.
class BoxSums {
 public:
  BoxSums(const std::vector<double>& plane, int width, int height)
      : width_(width), height_(height), sums_(static_cast<size_t>(width + 1) * (height + 1), 0.0) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        sums_[at(x + 1, y + 1)] =
            plane[static_cast<size_t>(y) * width + x] + sums_[at(x, y + 1)] + sums_[at(x + 1, y)] - sums_[at(x, y)];
  }
  // The mean over the square of `side` pixels from (x, y), cut to the plane.
  double mean(int x, int y, int side) const {
    const int x0 = std::clamp(x, 0, width_), x1 = std::clamp(x + side, 0, width_);
    const int y0 = std::clamp(y, 0, height_), y1 = std::clamp(y + side, 0, height_);
    if (x1 <= x0 || y1 <= y0) return 0.0;
    const double n = double(x1 - x0) * (y1 - y0);
    return (sums_[at(x1, y1)] - sums_[at(x0, y1)] - sums_[at(x1, y0)] + sums_[at(x0, y0)]) / n;
  }

 private:
  size_t at(int x, int y) const { return static_cast<size_t>(y) * (width_ + 1) + x; }
  int width_, height_;
  std::vector<double> sums_;
};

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

Image KelvoHairTransformation::hairLikeReach(const RawImage& reduced, const Image& hairWeights, const Image& reach) {
  RawImage out(reach);
  const int W = reduced.m_width(), H = reduced.m_height();
  if (out.m_width() != W || out.m_height() != H || W == 0 || H == 0) return reach;
  const RawImage found(hairWeights);
  const bool hasFound = found.m_width() == W && found.m_height() == H;
  const uint8_t* px = reduced.m_imageData();
  const size_t count = static_cast<size_t>(W) * H;
  std::vector<double> lum(count), lumSquared(count);
  for (size_t i = 0; i < count; ++i) {
    const int a = px[4 * i];
    lum[i] = a == 0 ? 0.0 : (px[4 * i + 1] + px[4 * i + 2] + px[4 * i + 3]) * 255.0 / (3.0 * a);
    lumSquared[i] = lum[i] * lum[i];
  }
  const BoxSums sums(lum, W, H), squares(lumSquared, W, H);
  const int k = kTextureWindow;
  // How textured each pixel is: the spread of lightness in the smoothest of the four
  // windows that have it in a corner. Beside an edge one of them lies wholly on the
  // edge's smooth side, so the outline of a head, a hat or a collar is not texture.
  std::vector<double> textured(count);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double deviation = INFINITY;
      for (const int dx : {-k, 0})
        for (const int dy : {-k, 0}) {
          const double mean = sums.mean(x + dx, y + dy, k + 1);
          deviation = std::min(deviation, std::sqrt(std::max(0.0, squares.mean(x + dx, y + dy, k + 1) - mean * mean)));
        }
      const double t = std::clamp((deviation - kSmoothBelow) / (kTexturedAbove - kSmoothBelow), 0.0, 1.0);
      textured[static_cast<size_t>(y) * W + x] = t * t * (3.0 - 2.0 * t);
    }
  // The corner windows see strands only where a few pixels agree: grown back by the
  // window and softened, the hair is covered whole and its edge fades out.
  std::vector<double> grown(count);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      double most = 0.0;
      for (int yy = std::max(0, y - k); yy <= std::min(H - 1, y + k); ++yy)
        for (int xx = std::max(0, x - k); xx <= std::min(W - 1, x + k); ++xx)
          most = std::max(most, textured[static_cast<size_t>(yy) * W + xx]);
      grown[static_cast<size_t>(y) * W + x] = most;
    }
  const BoxSums soft(grown, W, H);
  uint8_t* m = out.m_imageData();
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = static_cast<size_t>(y) * W + x;
      if (m[4 * i] == 0) continue;
      const double inHair = hasFound ? found.m_imageData()[4 * i] / 255.0 : 0.0;
      const double likeness = std::max(inHair, soft.mean(x - k, y - k, 2 * k + 1));
      const auto a = static_cast<uint8_t>(m[4 * i] * likeness);
      // White at that weight, premultiplied.
      m[4 * i] = m[4 * i + 1] = m[4 * i + 2] = m[4 * i + 3] = a;
    }
  return out.getImage();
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
  const Image blurredHair = hairWeights.getImage();
  result.setMask(blurredHair);
  const Settings settings = settingsFor(C, H);
  // Hair pixels move away from the hair's mean lightness.
  result.setContrast(settings.contrast, H);
  result.setMask(hairLikeReach(reduced, blurredHair, blurredReach));
  result.applyWhiteHairsEffectWithLuminosity(settings.luminosity, settings.contrast, settings.desaturation, H);
  return result.getImage();
}

#include "core/engine/HatDetector.h"

#include <algorithm>
#include <cmath>

#include "core/engine/HairExtractor.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/RawImage.h"
#include "core/engine/SkinLikeness.h"
#include "core/engine/VectorUtils.h"

namespace {
// Below this spread of lightness a window is smooth: cloth or felt, not strands.
constexpr double kSmooth = 6.0;
}  // namespace

float HatDetector::fabricShare(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR,
                               float span) {
  const PointF across = eyeR - eyeL;
  if (picture.isNull() || !(vectorLength(across) > 0.0f) || !(span > 0.0f)) return -1.0f;
  const PointF u = vectorNormalize(across);
  const PointF up(u.y, -u.x);  // away from the mouth, y down
  const PointF brows = (eyebrowL + eyebrowR) * 0.5f;
  const float scale = HairExtractor::reducedScale();
  const RawImage raw(picture, scale);
  const SizeF size = ImageUtils::getImagePixelSize(picture);
  const float window = 0.05f * span;
  // The skin: the cheeks below the eyes, which no hat covers.
  const auto cheek = [&](PointF eye) {
    const PointF c = eye - up * (0.15f * span);
    return raw.getAverageHueInRect(RectF(c.x - 0.1f * span, c.y - 0.04f * span, 0.2f * span, 0.08f * span));
  };
  const RGBColor skinLeft = cheek(eyeL), skinRight = cheek(eyeR);
  int fabric[kUp] = {}, counted = 0;
  for (int i = 0; i < kAcross; ++i)
    for (int j = 0; j < kUp; ++j) {
      const float a = -0.4f + 0.8f * static_cast<float>(i) / (kAcross - 1);
      const float b = 0.1f + 0.35f * static_cast<float>(j) / (kUp - 1);
      const PointF p = brows + u * (a * span) + up * (b * span);
      if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < size.width && p.y < size.height)) continue;
      const RectF r(p.x - window / 2.0f, p.y - window / 2.0f, window, window);
      const RGBColor c = raw.getAverageHueInRect(r);
      ++counted;
      if (std::max(SkinLikeness::likeness(c, skinLeft), SkinLikeness::likeness(c, skinRight)) >= 0.3) continue;
      if (HairExtractor::hairColoured(c)) continue;
      // The spread of lightness in the window: strands of grey or white hair.
      const RectF px = raw.convertRect(r);
      double sum = 0, squares = 0;
      int n = 0;
      const uint8_t* data = raw.m_imageData();
      for (int y = static_cast<int>(px.y()); y < static_cast<int>(px.y() + px.height()); ++y)
        for (int x = static_cast<int>(px.x()); x < static_cast<int>(px.x() + px.width()); ++x) {
          const uint8_t* q = data + 4 * (static_cast<size_t>(y) * raw.m_width() + x);
          const double l = (q[1] + q[2] + q[3]) / 3.0;
          sum += l;
          squares += l * l;
          ++n;
        }
      const double mean = n > 0 ? sum / n : 0.0;
      const double spread = n > 0 ? std::sqrt(std::max(0.0, squares / n - mean * mean)) : 0.0;
      if (spread < kSmooth) ++fabric[j];
    }
  if (counted == 0) return -1.0f;
  float most = 0.0f;
  for (int j = 0; j < kUp; ++j) most = std::max(most, static_cast<float>(fabric[j]) / kAcross);
  return most;
}

bool HatDetector::coversHead(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR,
                             float span) {
  return fabricShare(picture, eyeL, eyeR, eyebrowL, eyebrowR, span) >= kHatShare;
}

#include "core/engine/FaceSkinSampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine/ImageUtils.h"
#include "core/engine/RawImage.h"
#include "core/engine/SkinLikeness.h"
#include "core/engine/VectorUtils.h"

namespace {

// The face's region around the midpoint of the eyes and the mouth: this far across
// (in eye distances) and down (in eyes-to-mouth distances), as semi-axes.
constexpr float kAcross = 0.85f, kDown = 0.95f;
// Pixels at least this much like the guess are the skin.
constexpr double kLikeSkin = 0.5;

// The median of all (skin is most of the face), then twice the median of the pixels
// like it; a guess that hardly any pixel resembles is kept.
RGBColor skinOf(const std::vector<RGBColor>& pixels) {
  RGBColor skin = RGBColor::median(pixels);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<RGBColor> like;
    for (RGBColor c : pixels)
      if (SkinLikeness::likeness(c, skin) >= kLikeSkin) like.push_back(c);
    if (like.empty() || like.size() * 10 < pixels.size()) break;
    skin = RGBColor::median(std::move(like));
  }
  return skin;
}

}  // namespace

FaceSkinSampler::Colors FaceSkinSampler::sample(const Image& image, PointF eyeL, PointF eyeR, PointF mouth) {
  const float scale = 0.5f / ImageUtils::getScreenScale();
  const PointF eyes = (eyeL + eyeR) * 0.5f;
  const PointF along = vectorNormalize(eyeR - eyeL);
  const PointF down(-along.y, along.x);
  const PointF centre = (eyes + mouth) * (0.5f * scale);
  const float rx = kAcross * pointDistance(eyeL, eyeR) * scale, ry = kDown * pointDistance(eyes, mouth) * scale;
  if (image.isNull() || !centre.isFinite() || !along.isFinite() || !(rx > 0.0f && ry > 0.0f) ||
      !std::isfinite(rx + ry))
    return {};
  const RawImage copy(image, scale);
  const int W = copy.m_width(), H = copy.m_height();
  const float reach = std::max(rx, ry);
  const int x0 = static_cast<int>(std::max(0.0f, std::floor(centre.x - reach)));
  const int x1 = static_cast<int>(std::min(static_cast<float>(W - 1), std::ceil(centre.x + reach)));
  const int y0 = static_cast<int>(std::max(0.0f, std::floor(centre.y - reach)));
  const int y1 = static_cast<int>(std::min(static_cast<float>(H - 1), std::ceil(centre.y + reach)));
  std::vector<RGBColor> sides[2];
  const uint8_t* data = copy.m_imageData();
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const PointF p(static_cast<float>(x) + 0.5f - centre.x, static_cast<float>(y) + 0.5f - centre.y);
      const float u = (p.x * along.x + p.y * along.y) / rx, v = (p.x * down.x + p.y * down.y) / ry;
      if (u * u + v * v > 1.0f) continue;
      const uint8_t* px = data + 4 * (static_cast<size_t>(y) * W + x);
      if (px[0] == 0) continue;
      const auto straight = [px](int c) { return std::min(255, px[c] * 255 / px[0]); };
      sides[u < 0.0f ? 0 : 1].push_back(RGBColor::clamped(straight(1), straight(2), straight(3)));
    }
  return {skinOf(sides[0]), skinOf(sides[1])};
}

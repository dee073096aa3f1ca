#include "core/engine/SkinSampler.h"

#include <algorithm>
#include <cmath>

#include "core/engine/ImageUtils.h"
#include "core/engine/RawImage.h"
#include "core/engine/VectorUtils.h"
#include "platform/Log.h"

namespace {

RectF centredRect(PointF centre, float width, float height) {
  return RectF(centre.x - width / 2.0f, centre.y - height / 2.0f, width, height);
}

bool blown(RGBColor c) {
  constexpr int kCeiling = 250;
  return (c.red >= kCeiling) + (c.green >= kCeiling) + (c.blue >= kCeiling) >= 2;
}

}  // namespace

void SkinSampler::recolourBlownSide(RGBColor& left, RGBColor& right) {
  if (blown(left) == blown(right)) return;
  RGBColor& lost = blown(left) ? left : right;
  const RGBColor kept = blown(left) ? right : left;
  const int most = std::max({kept.red, kept.green, kept.blue});
  if (most == 0) return;
  const double k = std::min(static_cast<double>(lost.brightness()) / std::max(1, kept.brightness()), 255.0 / most);
  lost = RGBColor::clamped(static_cast<int>(std::lround(kept.red * k)), static_cast<int>(std::lround(kept.green * k)),
                           static_cast<int>(std::lround(kept.blue * k)));
}

SkinSampler::Patches SkinSampler::patches(PointF eyeL, PointF eyeR) {
  const PointF across = eyeR - eyeL;
  const float g = vectorLength(across);
  // Perpendicular to the eye line, down the face for an upright face (y down).
  const PointF down = vectorNormalize(PointF(-across.y, across.x));
  const PointF along = vectorNormalize(across);
  const float w = 0.6f * g, h = 0.24f * g;
  Patches p;
  p.foreheadLeft = centredRect(eyeL - down * (0.5f * g), w, h);
  p.foreheadRight = centredRect(eyeR - down * (0.5f * g), w, h);
  p.cheekLeft = centredRect(eyeL + down * (0.4f * g) - along * (0.05f * g), w, h);
  p.cheekRight = centredRect(eyeR + down * (0.4f * g) + along * (0.05f * g), w, h);
  return p;
}

bool SkinSampler::foreheadHidden(int leftCheekOverForehead, int rightCheekOverForehead) {
  constexpr int kForeheadDarkerBy = 27;
  constexpr int kForeheadLighterBy = -200;
  for (int d : {leftCheekOverForehead, rightCheekOverForehead})
    if (d > kForeheadDarkerBy || d < kForeheadLighterBy) return true;
  return false;
}

SkinSampler::Colors SkinSampler::sample(const Image& image, PointF eyeL, PointF eyeR) {
  const Patches p = patches(eyeL, eyeR);
  const RawImage raw(image, 0.5f / ImageUtils::getScreenScale());
  const RGBColor f1 = raw.getMedianHueInRect(p.foreheadLeft), f2 = raw.getMedianHueInRect(p.foreheadRight);
  const RGBColor k1 = raw.getMedianHueInRect(p.cheekLeft), k2 = raw.getMedianHueInRect(p.cheekRight);
  const int a = raw.getMedianLuminosityInRect(p.cheekLeft) - raw.getMedianLuminosityInRect(p.foreheadLeft);
  const int b = raw.getMedianLuminosityInRect(p.cheekRight) - raw.getMedianLuminosityInRect(p.foreheadRight);
  Colors colors;
  if (foreheadHidden(a, b)) {
    Log::write(QStringLiteral("FOREHEAD HAIR DETECTED !"));
    colors.left = k1;
    colors.right = k2;
    colors.foreheadHidden = true;
  } else {
    colors.left = RGBColor::midway(f1, k1);
    colors.right = RGBColor::midway(f2, k2);
  }
  return colors;
}

QVariantMap SkinSampler::dictionary(const Colors& colors) {
  return {{QStringLiteral("rgbLeft.red"), int(colors.left.red)},     {QStringLiteral("rgbLeft.green"), int(colors.left.green)},
          {QStringLiteral("rgbLeft.blue"), int(colors.left.blue)},   {QStringLiteral("rgbRight.red"), int(colors.right.red)},
          {QStringLiteral("rgbRight.green"), int(colors.right.green)}, {QStringLiteral("rgbRight.blue"), int(colors.right.blue)}};
}

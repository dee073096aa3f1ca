#include "FaceBlendPictures.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "ShadingField.h"

namespace {

using SF = ShadingField;

constexpr double kCx = 316.5;   // between the eyes
constexpr double kEyeY = 435;
constexpr double kE = 175;      // the eye distance
constexpr double kMouthY = 600;

// Half the shown face's width at height y, in eye distances: from just above the
// brows, widest at the cheekbones, narrowing below the mouth.
double halfWidth(double y) {
  const double r = (y - kEyeY) / kE;  // eye distances below the eyes
  if (r < 0.0) return 0.8 * std::sqrt(std::max(0.0, 1.0 - std::pow(r / 0.5, 4.0)));
  if (r < 0.35) return 0.8 + 0.04 * SF::smoothstep(0.0, 0.35, r);
  const double q = std::min(1.0, (r - 0.35) / 0.95);
  return 0.84 - 0.5 * std::pow(q, 1.8);
}

QImage maskKaplin() {
  constexpr int kWidth = 640, kHeight = 960;
  const double feather = 40.0;
  const double top = kEyeY - 0.42 * kE, bottom = kMouthY + 0.42 * kE;
  return SF::renderPixels(kWidth, kHeight, 1701, [=](double u, double v, double) {
    const double x = (u + 1.0) / 2.0 * kWidth, y = v * kHeight;
    const double inside = halfWidth(y) * kE - std::abs(x - kCx);
    const double show = SF::smoothstep(-0.5 * feather, 0.5 * feather, inside) *
                        SF::smoothstep(top - 0.5 * feather, top + 0.5 * feather, y) *
                        (1.0 - SF::smoothstep(bottom - 0.5 * feather, bottom + 0.5 * feather, y));
    const int grey = int(std::lround(255.0 * (1.0 - std::clamp(show, 0.0, 1.0))));
    return qRgb(grey, grey, grey);
  });
}

}  // namespace

namespace FaceBlendPictures {

std::map<QString, std::function<QImage()>> all() { return {{"mask_kaplin.png", maskKaplin}}; }

}  // namespace FaceBlendPictures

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
  QImage image(640, 960, QImage::Format_ARGB32_Premultiplied);
  const double feather = 40.0;
  const double top = kEyeY - 0.42 * kE, bottom = kMouthY + 0.42 * kE;
  for (int py = 0; py < image.height(); ++py) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
    const double y = py + 0.5;
    for (int px = 0; px < image.width(); ++px) {
      const double x = px + 0.5;
      const double inside = halfWidth(y) * kE - std::abs(x - kCx);
      const double show = SF::smoothstep(-0.5 * feather, 0.5 * feather, inside) *
                          SF::smoothstep(top - 0.5 * feather, top + 0.5 * feather, y) *
                          (1.0 - SF::smoothstep(bottom - 0.5 * feather, bottom + 0.5 * feather, y));
      const int grey = int(std::lround(255.0 * (1.0 - std::clamp(show, 0.0, 1.0))));
      row[px] = qRgb(grey, grey, grey);
    }
  }
  return image;
}

}  // namespace

namespace FaceBlendPictures {

std::map<QString, std::function<QImage()>> all() { return {{"mask_kaplin.png", maskKaplin}}; }

}  // namespace FaceBlendPictures

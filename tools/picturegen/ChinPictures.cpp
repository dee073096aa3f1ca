#include "ChinPictures.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "ShadingField.h"

namespace {

using SF = ShadingField;

// Shades multiplied onto the skin: a faintly warm grey darkens every skin in its own
// colour, as a shadow does. Browner shades pushed ruddy skin to a purple-brown that
// read as a bruise, and narrow dark cores read as lines drawn on the chin.
const QColor kFoldShade(128, 110, 100);
const QColor kNeckShade(120, 108, 102);

// A fold at distance dy below its curve (picture units, positive downwards): a
// soft dark core, the roll above turning under towards it and the shade the roll
// throws below it.
double fold(double dy, double core, double above, double below, double width) {
  double d = core * SF::gaussian(dy, width);
  if (dy < 0) d += above * std::exp(dy / (6.0 * width)) * (1.0 - SF::gaussian(dy, width));
  else d += below * std::exp(-dy / (4.0 * width)) * (1.0 - SF::gaussian(dy, width));
  return d;
}

}  // namespace

namespace ChinPictures {

QImage doubleChin() {
  const auto darkness = [](double u, double v) {
    // The fold, about 1.12 m below the mouth in the middle, rising at the sides.
    const double crease = 0.814 - 0.203 * u * u;
    double d = fold(v - crease, 0.36, 0.26, 0.36, 0.045);
    const double across = 1.0 - SF::smoothstep(0.5, 0.97, std::abs(u));
    const double down = SF::smoothstep(0.3, 0.62, v) * (1.0 - SF::smoothstep(0.88, 0.995, v));
    return d * across * down;
  };
  return SF::render(512, 192, darkness, kFoldShade, 0.04, 1101);
}

QImage tripleChin() {
  const auto darkness = [](double u, double v) {
    // A second fold about 1.55 m below the mouth, between the first and the jaw.
    const double crease = 0.777 - 0.305 * u * u;
    double d = fold(v - crease, 0.26, 0.2, 0.26, 0.034);
    // Jowls: broad shading from beside the mouth down and out towards the jaw.
    const double side = std::abs(u);
    const double jowlCurve = 0.30 + 0.9 * (side - 0.33);
    d += 0.16 * SF::gaussian(v - jowlCurve, 0.07) * SF::window(side, 0.38, 0.62, 0.12);
    const double across = 1.0 - SF::smoothstep(0.55, 0.95, side);
    const double down = SF::smoothstep(0.2, 0.45, v) * (1.0 - SF::smoothstep(0.86, 0.995, v));
    return d * across * down;
  };
  return SF::render(512, 256, darkness, kFoldShade, 0.04, 1102);
}

QImage chinShadow() {
  const auto darkness = [](double u, double v) {
    // The fattened jaw line; drawn at alpha 0.25, so the shade here is strong.
    const double jaw = 0.81 - 0.3 * u * u - 0.1 * u * u * u * u;
    const double dy = v - jaw;
    const double d = 0.8 * (dy < 0 ? std::pow(SF::smoothstep(-0.34, 0.0, dy), 1.5) : std::exp(-dy / 0.16));
    const double across = 1.0 - SF::smoothstep(0.72, 0.98, std::abs(u));
    const double down = SF::smoothstep(0.0, 0.18, v) * (1.0 - SF::smoothstep(0.88, 0.995, v));
    return d * across * down;
  };
  return SF::render(512, 160, darkness, kNeckShade, 0.03, 1103);
}

}  // namespace ChinPictures

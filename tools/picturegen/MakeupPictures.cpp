#include "MakeupPictures.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ShadingField.h"

namespace {

using SF = ShadingField;

struct Paint {
  QColor colour;
  double alpha;
};

// A picture whose every pixel is a colour and an alpha from `paint` at its centre.
QImage render(int width, int height, const std::function<Paint(double x, double y)>& paint) {
  return SF::renderPixels(width, height, 0, [&](double u, double v, double) {
    const Paint p = paint((u + 1.0) / 2.0 * width, v * height);
    const int a = int(std::lround(255 * std::clamp(p.alpha, 0.0, 1.0)));
    return qPremultiply(qRgba(p.colour.red(), p.colour.green(), p.colour.blue(), a));
  });
}

// The first over the second.
Paint over(const Paint& top, const Paint& below) {
  const double a = top.alpha + below.alpha * (1.0 - top.alpha);
  if (a <= 0.0) return {Qt::white, 0.0};
  const auto mix = [&](double t, double b) { return (t * top.alpha + b * below.alpha * (1.0 - top.alpha)) / a; };
  return {QColor::fromRgbF(mix(top.colour.redF(), below.colour.redF()), mix(top.colour.greenF(), below.colour.greenF()),
                           mix(top.colour.blueF(), below.colour.blueF())),
          a};
}

// --- Eye: the pupil at (90, 70); the outer corner at x 44, the inner one at 132. ----

constexpr double kOuterX = 44, kInnerX = 132;

double upperLid(double x) {
  const double t = std::clamp((x - kOuterX) / (kInnerX - kOuterX), 0.0, 1.0);
  return 68.0 + 4.0 * t - 12.0 * std::pow(std::sin(M_PI * t), 0.8);
}

Paint eye(double x, double y) {
  const double lid = upperLid(x);
  const double above = lid - y;  // positive above the lashes
  // Shadow: darkest at the lashes, rising highest at the outer corner.
  const double along = std::clamp((x - kOuterX) / (kInnerX - kOuterX), -0.6, 1.2);
  const double reach = 15.0 + 10.0 * (1.0 - std::clamp(along, 0.0, 1.0));
  // Light and warm: multiplied onto darker skin a deep shadow reads as a black eye.
  double shadow = 0.34 * std::exp(-std::max(0.0, above) / reach);
  shadow *= SF::smoothstep(-0.5, -0.05, along) * (1.0 - SF::smoothstep(0.9, 1.12, along));
  shadow *= SF::smoothstep(-2.0, 2.0, above);
  // The outer corner's shadow sweeps up and out.
  const double wing = std::hypot((x - 34.0) / 20.0, (y - 58.0) / 12.0);
  shadow = std::max(shadow, 0.26 * std::exp(-wing * wing) * SF::smoothstep(-2.0, 2.0, above));
  const Paint lidShadow{QColor(176, 128, 128), shadow};

  // A smudged liner along the upper lashes, fuller outwards, soft enough to sit on
  // a lid a little higher or lower than drawn.
  const double spread = 1.6 + 1.6 * (1.0 - std::clamp(along, 0.0, 1.0));
  double liner = SF::gaussian(y - (lid - 1.0), spread) * SF::smoothstep(0.0, 0.12, along) *
                 (1.0 - SF::smoothstep(0.9, 1.0, along));
  // Past the outer corner it fades out slightly upwards.
  const double beyond = kOuterX - x;
  if (beyond > 0.0)
    liner = SF::gaussian(y - (upperLid(kOuterX) - 1.0 - 0.3 * beyond), spread) * (1.0 - SF::smoothstep(0.0, 9.0, beyond));
  const Paint line{QColor(60, 40, 38), 0.45 * liner};
  return over(line, lidShadow);
}

// --- Mouth: centred at (90, 40), corners 73.5 to either side. ------------------------

Paint mouth(double x, double y) {
  const double dx = x - 90.0, half = 73.5;
  const double across = std::abs(dx) / half;
  if (across >= 1.0) return {Qt::white, 0.0};
  // The upper lip's edge with its bow; the lower lip fuller.
  const double top = 40.0 - (16.0 * (1.0 - std::pow(across, 2.2)) - 3.0 * SF::gaussian(dx, 6.0) +
                             2.5 * SF::gaussian(std::abs(dx) - 14.0, 7.0));
  const double bottom = 40.0 + 20.0 * std::pow(1.0 - across * across, 0.8);
  const double soft = 2.2;
  double a = SF::smoothstep(top - soft, top + soft, y) * (1.0 - SF::smoothstep(bottom - soft, bottom + soft, y));
  // Clear between the lips, where teeth show when the mouth is open.
  a *= 1.0 - 0.85 * SF::gaussian(y - 41.0, 5.5);
  a *= 1.0 - SF::smoothstep(0.86, 1.0, across);
  return {QColor(200, 44, 80), 0.9 * a};
}

// --- Cheeks: a blush centred at (95, 65), rising outwards. ----------------------------

Paint cheek(double x, double y) {
  const double angle = -25.0 / 180.0 * M_PI;
  const double u = (x - 95.0) * std::cos(angle) + (y - 65.0) * std::sin(angle);
  const double v = -(x - 95.0) * std::sin(angle) + (y - 65.0) * std::cos(angle);
  double a = std::exp(-0.5 * ((u / 38.0) * (u / 38.0) + (v / 22.0) * (v / 22.0)));
  a *= SF::smoothstep(0.0, 12.0, std::min({x, y, 190.0 - x, 130.0 - y}));
  return {QColor(228, 108, 122), 0.85 * a};
}

Paint beautyMark(double x, double y) {
  const double r = std::hypot(x - 10.0, y - 10.0);
  return {QColor(70, 42, 36), 1.0 - SF::smoothstep(3.0, 4.6, r)};
}

}  // namespace

namespace MakeupPictures {

std::map<QString, std::function<QImage()>> all() {
  return {
      {"makeup_eye.png", [] { return render(180, 130, eye); }},
      {"makeup_mouth.png", [] { return render(180, 80, mouth); }},
      {"cheeks.png", [] { return render(190, 130, cheek); }},
      {"makeup_mouche.png", [] { return render(20, 20, beautyMark); }},
  };
}

}  // namespace MakeupPictures

#include "WrinkleField.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// A dense polyline through the control points (Catmull-Rom), with the arc length
// fraction of every point.
struct Polyline {
  std::vector<QPointF> p;
  std::vector<double> t;
};

Polyline through(const std::vector<QPointF>& c) {
  Polyline line;
  if (c.size() < 2) return line;
  constexpr int kPerSegment = 24;
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    const QPointF p0 = c[i == 0 ? 0 : i - 1], p1 = c[i], p2 = c[i + 1], p3 = c[i + 2 < c.size() ? i + 2 : i + 1];
    for (int k = 0; k < kPerSegment; ++k) {
      const double s = static_cast<double>(k) / kPerSegment, s2 = s * s, s3 = s2 * s;
      line.p.push_back(0.5 * ((2 * p1) + (-p0 + p2) * s + (2 * p0 - 5 * p1 + 4 * p2 - p3) * s2 +
                              (-p0 + 3 * p1 - 3 * p2 + p3) * s3));
    }
  }
  line.p.push_back(c.back());
  double length = 0;
  line.t.push_back(0);
  for (size_t i = 1; i < line.p.size(); ++i) {
    const QPointF d = line.p[i] - line.p[i - 1];
    length += std::hypot(d.x(), d.y());
    line.t.push_back(length);
  }
  if (length > 0)
    for (double& t : line.t) t /= length;
  return line;
}

}  // namespace

QImage WrinkleField::render(int width, int height, const Placement& where, QColor shade, unsigned seed,
                            int border) const {
  const double W = width, H = height, aspect = H / W;
  const auto faceX = [&](double px) { return ((px + 0.5) / W - where.anchorX) * where.scale + where.origin.x(); };
  const auto faceY = [&](double py) {
    return ((py + 0.5) / H - 1.0 + where.anchorY) * aspect * where.scale + where.origin.y();
  };
  const auto pixelX = [&](double x) { return ((x - where.origin.x()) / where.scale + where.anchorX) * W - 0.5; };
  const auto pixelY = [&](double y) {
    return ((y - where.origin.y()) / (aspect * where.scale) + 1.0 - where.anchorY) * H - 0.5;
  };

  // What is left of the white at each pixel; each feature multiplies it down.
  std::vector<double> light(static_cast<size_t>(width) * height, 1.0);
  for (const Shade& s : shades_) {
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px)
        light[static_cast<size_t>(py) * width + px] *= 1.0 - std::clamp(s(faceX(px), faceY(py)), 0.0, 0.95);
  }

  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unitRandom(0.0, 1.0);
  for (const Crease& c : creases_) {
    const Polyline line = through(c.points);
    if (line.p.size() < 2) continue;
    // The depth wavers along the groove: two slow waves of random phase.
    const double f1 = 0.5 + unitRandom(random), f2 = 1.5 + 1.5 * unitRandom(random);
    const double ph1 = unitRandom(random), ph2 = unitRandom(random);
    const double reach = 4.0 * c.width + (c.shadow > 0 ? 4.0 * c.shadowWidth : 0.0);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const QPointF& p : line.p) {
      x0 = std::min(x0, p.x());
      x1 = std::max(x1, p.x());
      y0 = std::min(y0, p.y());
      y1 = std::max(y1, p.y());
    }
    const int pxFrom = std::max(0, static_cast<int>(std::floor(pixelX(x0 - reach))));
    const int pxTo = std::min(width - 1, static_cast<int>(std::ceil(pixelX(x1 + reach))));
    const int pyFrom = std::max(0, static_cast<int>(std::floor(pixelY(y0 - reach))));
    const int pyTo = std::min(height - 1, static_cast<int>(std::ceil(pixelY(y1 + reach))));
    for (int py = pyFrom; py <= pyTo; ++py) {
      const double y = faceY(py);
      for (int px = pxFrom; px <= pxTo; ++px) {
        const double x = faceX(px);
        double best = 1e9, bestT = 0, side = 0;
        for (size_t i = 0; i + 1 < line.p.size(); ++i) {
          const QPointF a = line.p[i], b = line.p[i + 1];
          const double dx = b.x() - a.x(), dy = b.y() - a.y();
          const double len2 = dx * dx + dy * dy;
          double s = len2 > 0 ? ((x - a.x()) * dx + (y - a.y()) * dy) / len2 : 0.0;
          s = std::clamp(s, 0.0, 1.0);
          const double qx = a.x() + s * dx - x, qy = a.y() + s * dy - y;
          const double dist = std::hypot(qx, qy);
          if (dist < best) {
            best = dist;
            bestT = line.t[i] + s * (line.t[i + 1] - line.t[i]);
            // Positive on the left of the direction of travel (y down).
            side = dx * (y - a.y()) - dy * (x - a.x()) < 0 ? 1.0 : -1.0;
          }
        }
        if (best > reach) continue;
        const double taper = smoothstep(0.0, 0.2, bestT) * smoothstep(0.0, 0.2, 1.0 - bestT);
        const double waver = std::max(
            0.25, 1.0 + 0.2 * std::sin(2 * std::numbers::pi * (f1 * bestT + ph1)) +
                      0.08 * std::sin(2 * std::numbers::pi * (f2 * bestT + ph2)));
        const double w = c.width * (0.5 + 0.5 * taper);
        const double core = std::exp(-0.5 * (best / w) * (best / w));
        double dark = c.depth * taper * waver * core;
        if (c.shadow > 0 && c.shadowSide != 0) {
          const double onSide = smoothstep(-w, w, side * best * c.shadowSide);
          dark += c.shadow * taper * std::exp(-best / c.shadowWidth) * onSide * (1.0 - core);
        }
        light[static_cast<size_t>(py) * width + px] *= 1.0 - std::clamp(dark, 0.0, 0.95);
      }
    }
  }

  std::uniform_real_distribution<double> grain(-1.0, 1.0);
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int py = 0; py < height; ++py) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
    for (int px = 0; px < width; ++px) {
      const double edge = std::min({px + 0.5, width - px - 0.5, py + 0.5, height - py - 0.5});
      double d = (1.0 - light[static_cast<size_t>(py) * width + px]) * smoothstep(0.0, border, edge);
      // A faint grain in the shaded parts keeps them from looking airbrushed.
      d = std::clamp(d * (1.0 + 0.05 * grain(random)), 0.0, 1.0);
      const auto mix = [d](int c) { return static_cast<int>(std::lround(255.0 - d * (255.0 - c))); };
      row[px] = qRgb(mix(shade.red()), mix(shade.green()), mix(shade.blue()));
    }
  }
  return image;
}

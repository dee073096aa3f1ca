#include "ShadingField.h"

#include <algorithm>
#include <cmath>
#include <random>

double ShadingField::smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

double ShadingField::gaussian(double x, double sigma) { return std::exp(-0.5 * (x / sigma) * (x / sigma)); }

double ShadingField::window(double x, double a, double b, double fade) {
  return smoothstep(a - fade, a, x) * (1.0 - smoothstep(b, b + fade, x));
}

QImage ShadingField::renderPixels(int width, int height, unsigned seed, const Pixel& pixel) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double v = (y + 0.5) / height;
    for (int x = 0; x < width; ++x) row[x] = pixel((x + 0.5) / width * 2.0 - 1.0, v, noise(random));
  }
  return image;
}

QImage ShadingField::render(int width, int height, const Darkness& darkness, QColor shade, double grain,
                            unsigned seed) {
  return renderPixels(width, height, seed, [&](double u, double v, double noise) {
    double d = std::clamp(darkness(u, v), 0.0, 1.0);
    // Grain only where there is shading, so the borders stay pure white.
    d = std::clamp(d * (1.0 + grain * noise), 0.0, 1.0);
    const auto mix = [d](int c) { return int(std::lround(255.0 - d * (255.0 - c))); };
    return qRgb(mix(shade.red()), mix(shade.green()), mix(shade.blue()));
  });
}

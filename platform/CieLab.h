// CIELAB (D65 white) of an sRGB colour: L* the lightness, a* green (-) to magenta
// (+), b* blue (-) to yellow (+). For measuring how far a picture's colours moved
// (the developer tools and the tests); no effect computes with it.
#pragma once

#include <QColor>
#include <cmath>

struct CieLab {
  double L = 0, a = 0, b = 0;

  static CieLab of(QRgb p) {
    const auto linear = [](int c) {
      const double v = c / 255.0;
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(qRed(p)), g = linear(qGreen(p)), bl = linear(qBlue(p));
    const double X = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
    const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
    const auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116.0 * f(Y) - 16.0, 500.0 * (f(X) - f(Y)), 200.0 * (f(Y) - f(Z))};
  }
};

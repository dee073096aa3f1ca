// A picture made of soft shading: a darkness value per pixel (0 = white, 1 = the
// full shade colour) that the chin pictures build from smooth curves. Every term
// is a smooth function, so the picture has no hard edge anywhere; envelopes bring
// it to exactly white at the borders.
#pragma once

#include <QColor>
#include <QImage>
#include <functional>

class ShadingField {
 public:
  // Picture coordinates handed to the shading function: u across (-1 left .. 1
  // right), v down (0 top .. 1 bottom), both measured at pixel centres.
  using Darkness = std::function<double(double u, double v)>;

  // Renders width x height pixels, opaque, each pixel white blended towards
  // shade by the clamped darkness. A fixed-seed grain of +-grain keeps large
  // shaded areas from looking airbrushed.
  static QImage render(int width, int height, const Darkness& darkness, QColor shade, double grain,
                       unsigned seed);

  // The loop under every picture of soft shading: `pixel` gets each pixel's coordinates
  // (as above) and a fixed-seed noise in -1 ... 1, and returns its colour.
  using Pixel = std::function<QRgb(double u, double v, double noise)>;
  static QImage renderPixels(int width, int height, unsigned seed, const Pixel& pixel);

  // Building blocks.
  static double smoothstep(double edge0, double edge1, double x);
  static double gaussian(double x, double sigma);
  // 1 inside [a, b], falling smoothly to 0 over `fade` outside it.
  static double window(double x, double a, double b, double fade);
};

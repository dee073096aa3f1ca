#include "BaldPictures.h"

#include <QColor>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "ShadingField.h"

namespace {

using SF = ShadingField;
using RGB = std::array<double, 3>;

constexpr int kScalpWidth = 512;
constexpr int kScalpHeight = 350;

// The colours the effect recolours each scalp from, left half and right half.
struct Reference {
  RGB left, right;
};
const Reference kReferences[] = {
    {{176, 111, 83}, {194, 130, 104}}, {{187, 128, 103}, {203, 147, 124}}, {{195, 144, 120}, {210, 159, 139}},
    {{202, 153, 130}, {214, 168, 148}}, {{205, 160, 140}, {216, 175, 157}},
};

// Where the scalp meets the forehead inside the mask's soft edge: the recoloured
// scalp must have the forehead's own colour there.
constexpr double kJoinU = 0.5, kJoinW = 0.36;

// Slow, fixed undulations: an outline that is not a drawn curve, and skin that is not
// one flat colour.
double wobble(double a) { return 0.007 * std::sin(5.0 * a + 1.0) + 0.004 * std::sin(11.0 * a + 2.3); }
double mottle(double u, double w) {
  return 0.5 * std::sin(9.0 * u + 2.0 * w + 0.7) * std::sin(7.0 * w - 3.0 * u + 1.9) +
         0.5 * std::sin(17.0 * u - 11.0 * w + 0.3) * std::sin(13.0 * w + 5.0 * u);
}

// Smooth random values on a grid `cell` pixels apart, bilinear between the knots with
// eased weights: one octave of the skin's texture.
class ValueNoise {
 public:
  ValueNoise(int width, int height, double cell, unsigned seed) : cell_(cell) {
    columns_ = int(width / cell) + 3;
    rows_ = int(height / cell) + 3;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    knots_.resize(size_t(columns_) * rows_);
    for (double& k : knots_) k = value(random);
  }
  double at(double x, double y) const {
    const double gx = x / cell_, gy = y / cell_;
    const int ix = int(gx), iy = int(gy);
    const double fx = SF::smoothstep(0.0, 1.0, gx - ix), fy = SF::smoothstep(0.0, 1.0, gy - iy);
    const auto k = [&](int cx, int cy) { return knots_[size_t(cy) * columns_ + cx]; };
    const double top = k(ix, iy) + fx * (k(ix + 1, iy) - k(ix, iy));
    const double bottom = k(ix, iy + 1) + fx * (k(ix + 1, iy + 1) - k(ix, iy + 1));
    return top + fy * (bottom - top);
  }

 private:
  double cell_;
  int columns_ = 0, rows_ = 0;
  std::vector<double> knots_;
};

// Skin seen close: broad blotches, smaller mottling and pores, as a factor around 1.
class SkinTexture {
 public:
  explicit SkinTexture(unsigned seed)
      : broad_(kScalpWidth, kScalpHeight, 40.0, seed), mottle_(kScalpWidth, kScalpHeight, 11.0, seed + 1),
        pores_(kScalpWidth, kScalpHeight, 2.5, seed + 2) {}
  double at(double x, double y) const {
    return 1.0 + 0.035 * broad_.at(x, y) + 0.025 * mottle_.at(x, y) + 0.03 * pores_.at(x, y);
  }

 private:
  ValueNoise broad_, mottle_, pores_;
};

// The dome's light at (u, w): u across (0 ... 1), w up from the eye line (0 ... 1).
// Returns the coverage (0 outside the head) and the brightness and shine there;
// `front` lifts or lowers the light broadly around the join with the forehead.
struct Lit {
  double coverage = 0, brightness = 0, shine = 0;
};

Lit domeAt(double u, double w, double front) {
  Lit lit;
  const double x = (u - 0.5) / 0.485;
  // Upright sides up to a little above the eye line, then the dome.
  const double w0 = 0.12;
  const double y = w < w0 ? 0.0 : (w - w0) / (0.965 - w0);
  const double p = 2.5;
  const double shape = std::pow(std::pow(std::abs(x), p) + std::pow(y, p), 1.0 / p) *
                       (1.0 + wobble(std::atan2(y, x)));
  // Crisp against the background at the top, soft into the hair low at the sides.
  const double soft = 0.015 + 0.07 * (1.0 - SF::smoothstep(0.15, 0.5, w));
  // Faded out towards the eye line, where the face's own temples take over.
  lit.coverage = (1.0 - SF::smoothstep(1.0 - soft, 1.0, shape)) * SF::smoothstep(0.02, 0.2, w);
  if (lit.coverage <= 0) return lit;
  // The head as an ellipsoid lit from above, a little from the right and the front.
  const double nx = std::clamp(x, -1.0, 1.0), ny = std::clamp(y, 0.0, 1.0);
  const double nz = std::sqrt(std::max(0.0, 1.0 - std::min(1.0, nx * nx + ny * ny)));
  const double lx = 0.3, ly = 0.9, lz = 0.3, ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ln);
  // The edge turns away into shade: a round head, not a flat cap.
  const double rim = SF::smoothstep(0.6, 1.0, shape);
  const double join = std::exp(-(std::pow((u - kJoinU) / 0.25, 2) + std::pow((w - kJoinW) / 0.25, 2)) / 2.0);
  lit.brightness = (0.64 + 0.42 * diffuse) * (1.0 - 0.34 * rim * rim) * (1.0 + front * join) * (1.0 + 0.025 * mottle(u, w));
  // A soft shine high on the lit side, as skin stretched over bone shines.
  const double hx = nx - 0.25, hy = ny - 0.68;
  lit.shine = 0.16 * std::exp(-(hx * hx + hy * hy) / (2 * 0.13 * 0.13)) + 0.05 * std::exp(-(hx * hx + hy * hy) / (2 * 0.3 * 0.3));
  return lit;
}

// Per channel, straight colours; the median of the pixels with any coverage.
RGB halfMedian(const std::vector<RGB>& colours) {
  RGB out{};
  for (int c = 0; c < 3; ++c) {
    std::vector<double> v;
    v.reserve(colours.size());
    for (const RGB& px : colours) v.push_back(px[c]);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    out[c] = v[v.size() / 2];
  }
  return out;
}

QImage scalp(const Reference& ref, unsigned seed) {
  // Skin texture, the same for every pass of the tuning below.
  const SkinTexture texture(seed);
  std::vector<double> grain(kScalpWidth * kScalpHeight);
  for (int py = 0; py < kScalpHeight; ++py)
    for (int px = 0; px < kScalpWidth; ++px) grain[py * kScalpWidth + px] = texture.at(px, py) - 1.0;

  RGB left = ref.left, right = ref.right;
  double front = 0.0;
  QImage image;
  const int joinX = int(kJoinU * kScalpWidth), joinY = int((1.0 - kJoinW) * kScalpHeight);
  // Paint, measure each half's channel medians as the effect will and correct the base
  // colours until they are the reference colours; then bring the join to the colour the
  // effect gives the forehead there (half way between the references), and again.
  for (int round = 0; round < 4; ++round) {
    for (int pass = 0; pass < 6; ++pass) {
      image = QImage(kScalpWidth, kScalpHeight, QImage::Format_ARGB32_Premultiplied);
      std::vector<RGB> halves[2];
      for (int py = 0; py < kScalpHeight; ++py) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
        const double w = 1.0 - (py + 0.5) / kScalpHeight;
        for (int px = 0; px < kScalpWidth; ++px) {
          const double u = (px + 0.5) / kScalpWidth;
          const Lit lit = domeAt(u, w, front);
          const int alpha = int(std::lround(255.0 * lit.coverage));
          if (alpha == 0) {
            row[px] = 0;
            continue;
          }
          const double t = SF::smoothstep(0.1, 0.9, u);
          RGB colour;
          for (int c = 0; c < 3; ++c) {
            const double base = left[c] + t * (right[c] - left[c]);
            const double lit255 = base * lit.brightness * (1.0 + grain[py * kScalpWidth + px]);
            colour[c] = std::clamp(lit255 + lit.shine * (255.0 - lit255), 0.0, 255.0);
          }
          row[px] = qPremultiply(qRgba(int(std::lround(colour[0])), int(std::lround(colour[1])),
                                       int(std::lround(colour[2])), alpha));
          // What the effect reads back: the premultiplied bytes made straight again.
          const QRgb stored = row[px];
          const double k = 255.0 / alpha;
          halves[px < kScalpWidth / 2 ? 0 : 1].push_back(
              {std::trunc(k * qRed(stored)), std::trunc(k * qGreen(stored)), std::trunc(k * qBlue(stored))});
        }
      }
      const RGB measuredLeft = halfMedian(halves[0]), measuredRight = halfMedian(halves[1]);
      for (int c = 0; c < 3; ++c) {
        left[c] *= ref.left[c] / measuredLeft[c];
        right[c] *= ref.right[c] / measuredRight[c];
      }
    }
    // The join, averaged over a small patch against the grain.
    double got = 0;
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) got += qGreen(image.pixel(joinX + dx, joinY + dy));
    got /= 81.0;
    const double wanted = (ref.left[1] + ref.right[1]) / 2.0;
    front = (1.0 + front) * wanted / got - 1.0;
  }
  return image;
}

QImage mask() {
  const int width = 512, height = 410;
  // u runs across from -1 to 1.
  return SF::renderPixels(width, height, 1510, [&](double u, double v, double) {
    // Height above the eye line in ear distances, for brows 0.1 e above the eyes.
    const double above = -0.1 + 0.88 * (1.0 - v);
    const double oval = std::hypot(u / 0.88, (above + 0.02) / 0.25);
    const int g = int(std::lround(255.0 * SF::smoothstep(0.86, 1.14, oval)));
    return qRgb(g, g, g);
  });
}

}  // namespace

namespace BaldPictures {

std::map<QString, std::function<QImage()>> all() {
  std::map<QString, std::function<QImage()>> out;
  for (int i = 0; i < 5; ++i)
    out.emplace(QStringLiteral("bald_%1.png").arg(i + 1), [i] { return scalp(kReferences[i], 1501 + i); });
  out.emplace(QStringLiteral("mask.png"), mask);
  return out;
}

}  // namespace BaldPictures

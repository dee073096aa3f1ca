#include "core/engine/HairLikeness.h"

#include <algorithm>
#include <cmath>

#include "core/engine/PlaneFilter.h"
#include "core/engine/Utils.h"

namespace {

// Sums of a plane of values over rectangles, from its running sums.
class BoxSums {
 public:
  BoxSums(const std::vector<double>& plane, int width, int height)
      : width_(width), height_(height), sums_(static_cast<size_t>(width + 1) * (height + 1), 0.0) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        sums_[at(x + 1, y + 1)] =
            plane[static_cast<size_t>(y) * width + x] + sums_[at(x, y + 1)] + sums_[at(x + 1, y)] - sums_[at(x, y)];
  }
  // The mean over the square of `side` pixels from (x, y), cut to the plane.
  double mean(int x, int y, int side) const {
    const int x0 = std::clamp(x, 0, width_), x1 = std::clamp(x + side, 0, width_);
    const int y0 = std::clamp(y, 0, height_), y1 = std::clamp(y + side, 0, height_);
    if (x1 <= x0 || y1 <= y0) return 0.0;
    const double n = double(x1 - x0) * (y1 - y0);
    return (sums_[at(x1, y1)] - sums_[at(x0, y1)] - sums_[at(x1, y0)] + sums_[at(x0, y0)]) / n;
  }

 private:
  size_t at(int x, int y) const { return static_cast<size_t>(y) * (width_ + 1) + x; }
  int width_, height_;
  std::vector<double> sums_;
};


// A pixel's straight colour, 0 ... 255 a channel (black where it is transparent).
struct Straight {
  double r, g, b;
  double lightness() const { return (r + g + b) / 3.0; }
  // Its share of red and of green; a few steps of grey added first so that the shares
  // of near-black pixels, all noise, lean towards neutral.
  double redShare() const { return (r + 8.0) / (r + g + b + 24.0); }
  double greenShare() const { return (g + 8.0) / (r + g + b + 24.0); }
};

Straight straightAt(const uint8_t* px) {
  const int a = px[0];
  if (a == 0) return {0.0, 0.0, 0.0};
  return {px[1] * 255.0 / a, px[2] * 255.0 / a, px[3] * 255.0 / a};
}

// A pixel under the hair mask tells the hair's colour once it is this textured.
constexpr double kCountsFrom = 0.99;
// Fewer textured pixels than this under the mask (at the reduced size), or a smaller
// share of it, are no hair.
constexpr size_t kFewest = 64;
constexpr double kTexturedShare = 0.2;
// Red's share over green's from which a neighbourhood has hair's order of channels.
constexpr double kRedOverGreen = 0.02;

}  // namespace

std::vector<double> HairLikeness::oscillation(const RawImage& reduced) {
  const int W = reduced.m_width(), H = reduced.m_height();
  const size_t count = static_cast<size_t>(W) * H;
  const uint8_t* px = reduced.m_imageData();
  std::vector<double> lum(count);
  for (size_t i = 0; i < count; ++i) lum[i] = straightAt(px + 4 * i).lightness();
  const auto L = [&](int x, int y) { return lum[static_cast<size_t>(std::clamp(y, 0, H - 1)) * W + std::clamp(x, 0, W - 1)]; };
  const int k = kTextureWindow;
  std::vector<double> swing(count);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The way the lightness travels along a run of pixels, less the way it gets:
      // nothing over an edge or a gradient, twice the amplitude of every strand.
      double across = 0, down = 0;
      for (int d = -k; d < k; ++d) {
        across += std::abs(L(x + d + 1, y) - L(x + d, y));
        down += std::abs(L(x, y + d + 1) - L(x, y + d));
      }
      across -= std::abs(L(x + k, y) - L(x - k, y));
      down -= std::abs(L(x, y + k) - L(x, y - k));
      swing[static_cast<size_t>(y) * W + x] = (across + down) / 2.0;
    }
  const BoxSums around(swing, W, H);
  std::vector<double> out(count);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) out[static_cast<size_t>(y) * W + x] = around.mean(x - 1, y - 1, 3);
  return out;
}

double HairLikeness::grain(const std::vector<double>& swings) {
  if (swings.empty()) return 0.0;
  std::vector<double> sorted = swings;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 4, sorted.end());
  return sorted[sorted.size() / 4];
}

std::vector<double> HairLikeness::texture(const RawImage& reduced) {
  std::vector<double> t = oscillation(reduced);
  if (t.empty()) return t;
  const double from = std::max(kSmoothBelow, kAboveGrain * grain(t));
  for (double& v : t) v = Utils::smoothstep<double>(from, 2.0 * from, v);
  return t;
}

HairLikeness::HairLikeness(const RawImage& reduced, const Image& hairMask)
    : width_(reduced.m_width()), height_(reduced.m_height()),
      likeness_(static_cast<size_t>(reduced.m_width()) * reduced.m_height(), 0.0) {
  const RawImage found(hairMask);
  if (found.m_width() != width_ || found.m_height() != height_ || likeness_.empty()) return;
  const std::vector<double> textured = texture(reduced);
  const uint8_t* px = reduced.m_imageData();
  const uint8_t* inHair = found.m_imageData();
  const size_t count = likeness_.size();

  // Each pixel's neighbourhood: the share of it that is textured and its mean colour.
  std::vector<double> reds(count), greens(count), blues(count);
  for (size_t i = 0; i < count; ++i) {
    const Straight c = straightAt(px + 4 * i);
    reds[i] = c.r;
    greens[i] = c.g;
    blues[i] = c.b;
  }
  const BoxSums share(textured, width_, height_), sumR(reds, width_, height_), sumG(greens, width_, height_),
      sumB(blues, width_, height_);
  const int side = 2 * kRegion + 1;
  const auto around = [&](int x, int y) {
    return Straight{sumR.mean(x - kRegion, y - kRegion, side), sumG.mean(x - kRegion, y - kRegion, side),
                    sumB.mean(x - kRegion, y - kRegion, side)};
  };

  // The found hair's colour: the mean of its textured neighbourhoods, and how far
  // their lightness strays.
  double red = 0, green = 0, light = 0, lightSquared = 0, weight = 0;
  size_t counted = 0, underMask = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const size_t i = static_cast<size_t>(y) * width_ + x;
      if (inHair[4 * i] < 128) continue;
      ++underMask;
      if (textured[i] < kCountsFrom) continue;
      const Straight c = around(x, y);
      const double w = textured[i];
      red += w * c.redShare();
      green += w * c.greenShare();
      light += w * c.lightness();
      lightSquared += w * c.lightness() * c.lightness();
      weight += w;
      ++counted;
    }
  // Found "hair" that is mostly smooth is a backdrop or a skull the rays ran on.
  if (counted < kFewest || counted < kTexturedShare * underMask) return;
  found_ = true;
  red /= weight;
  green /= weight;
  light /= weight;
  const double spread = std::sqrt(std::max(0.0, lightSquared / weight - light * light));

  // Hair is a region: where a good share of the pixels around are textured, all of it
  // counts, its smooth patches and the dark roots between strands too; but only as far
  // as the textured pixels reach (the share is shrunk back by its own reach), so the
  // smooth backdrop beside the hair's edge is not taken in.
  std::vector<double> dense(count);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      dense[static_cast<size_t>(y) * width_ + x] = Utils::smoothstep<double>(0.15, 0.45, share.mean(x - kRegion, y - kRegion, side));
  // A smooth patch inside the hair (a dark lock, a shadow between curls) is closed
  // over first: the shrink alone would widen it into a square hole of untouched hair
  // among the whitened.
  const std::vector<double> closed = PlaneFilter::most(dense, width_, height_, kRegion);
  const std::vector<double> inRegion = PlaneFilter::least(closed, width_, height_, kRegion + kShrink);
  std::vector<double> like(count, 0.0);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const double region = inRegion[static_cast<size_t>(y) * width_ + x];
      if (region <= 0.0) continue;
      const Straight c = around(x, y);
      const double hue = std::hypot(c.redShare() - red, c.greenShare() - green);
      const double off = std::abs(c.lightness() - light);
      // Hair's channels fall from red to green (black, brown, auburn, blond alike);
      // leaves and grass behind the head are at least as green as red.
      const double order = Utils::smoothstep<double>(0.0, kRedOverGreen, c.redShare() - c.greenShare());
      like[static_cast<size_t>(y) * width_ + x] = region * order * (1.0 - Utils::smoothstep<double>(0.045, 0.09, hue)) *
                                                   (1.0 - Utils::smoothstep<double>(40.0 + spread, 80.0 + spread, off));
    }
  // Softened over the pixels around, so the hair's edge fades.
  const BoxSums soft(like, width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) likeness_[static_cast<size_t>(y) * width_ + x] = soft.mean(x - 1, y - 1, 3);
}

std::vector<double> HairLikeness::hairLightnessAround(const RawImage& reduced, double fallback) const {
  std::vector<double> out(likeness_.size(), fallback);
  if (reduced.m_width() != width_ || reduced.m_height() != height_ || likeness_.empty()) return out;
  const uint8_t* px = reduced.m_imageData();
  std::vector<double> weighted(likeness_.size());
  for (size_t i = 0; i < likeness_.size(); ++i) weighted[i] = likeness_[i] * straightAt(px + 4 * i).lightness();
  const BoxSums weights(likeness_, width_, height_), sums(weighted, width_, height_);
  const int side = 2 * kRegion + 1;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const double w = weights.mean(x - kRegion, y - kRegion, side);
      // Where little hair is near, the found hair's mean stands in.
      const double k = Utils::smoothstep<double>(0.0, 0.2, w);
      const double own = w > 0.0 ? sums.mean(x - kRegion, y - kRegion, side) / w : fallback;
      out[static_cast<size_t>(y) * width_ + x] = fallback + k * (own - fallback);
    }
  return out;
}

Image HairLikeness::applied(const Image& mask) const {
  RawImage out(mask);
  if (out.m_width() != width_ || out.m_height() != height_ || likeness_.empty()) return mask;
  uint8_t* m = out.m_imageData();
  for (size_t i = 0; i < likeness_.size(); ++i) {
    const auto a = static_cast<uint8_t>(m[4 * i] * likeness_[i]);
    // White at that weight, premultiplied.
    m[4 * i] = m[4 * i + 1] = m[4 * i + 2] = m[4 * i + 3] = a;
  }
  return out.getImage();
}

#include "core/engine/RawImage.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/engine/ImageUtils.h"
#include "core/engine/Utils.h"
#include "platform/Log.h"

namespace {

// Straight (un-premultiplied) values and premultiplication, tabulated once so that the
// per-pixel work stays a lookup while the results stay those of the double formulas.
struct PixelTables {
  // straight[a][c] = trunc((255.0 / a) * c); above 255 only for bytes with c > a.
  uint16_t straight[256][256];
  // premultiplied[a][n] = trunc(n * (a / 255.0)) for a clamped straight value n.
  uint8_t premultiplied[256][256];
  PixelTables() {
    for (int a = 0; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) {
        straight[a][c] = a == 0 ? 0 : static_cast<uint16_t>((255.0 / a) * c);
        premultiplied[a][c] = static_cast<uint8_t>(c * (a / 255.0));
      }
    }
  }
};

// Built during static initialisation: the per-pixel lookups need no guard.
const PixelTables kTables;

// Mask weights m / 255.0 in double precision, stored as floats.
struct WeightTable {
  float w[256];
  WeightTable() {
    for (int m = 0; m < 256; ++m) w[m] = static_cast<float>(m / 255.0);
  }
};
const WeightTable kWeights;

inline int straightValue(const uint8_t* px, int channel) { return kTables.straight[px[0]][px[channel]]; }

// Clamps a computed straight value to 0 ... 255 and truncates it. Clamping before the
// truncation gives the same byte as truncating first, and keeps NaN and infinities (from
// degenerate arguments) away from the integer conversion: NaN becomes 0. Float results
// are clamped as floats: widening them to double first would compare the same.
template <typename F>
inline int clampToByte(F v) {
  if (!(v > F(0))) return 0;
  if (v >= F(255)) return 255;
  return static_cast<int>(v);
}

inline int clampToByte(int v) { return std::clamp(v, 0, 255); }

// The straight values and premultiplication of one alpha, looked up once per pixel.
struct AlphaTables {
  const uint16_t* straight;
  const uint8_t* premultiplied;
  explicit AlphaTables(uint8_t alpha) : straight(kTables.straight[alpha]), premultiplied(kTables.premultiplied[alpha]) {}
};

// Index of the element at ascending rank `rank` in a histogram.
template <size_t N>
int rankInHistogram(const std::vector<uint32_t>& bins, uint64_t rank) {
  uint64_t seen = 0;
  for (size_t v = 0; v < N; ++v) {
    seen += bins[v];
    if (seen > rank) return static_cast<int>(v);
  }
  return 0;
}

// Straight values reach 65025 (255 * 255) for malformed bytes (colour above alpha).
constexpr size_t kStraightRange = 65026;

}  // namespace

RawImage::RawImage(const Image& image, float scale) : scale_(scale) {
  const SizeF size = ImageUtils::getImagePixelSize(image);
  if (!allocate(size.width * scale, size.height * scale)) return;
  drawInto(image, data_);
}

RawImage::RawImage(SizeF size) { allocate(size.width, size.height); }

bool RawImage::allocate(float width, float height) {
  width_ = height_ = 0;
  data_.clear();
  // trunc of NaN, infinities or huge values is undefined; such sizes give an empty buffer.
  if (!(width >= 1.0f && height >= 1.0f)) return false;
  const double bytes = std::trunc(static_cast<double>(width)) * std::trunc(static_cast<double>(height)) * 4.0;
  if (bytes > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    Log::writef("RawImage: %.0f x %.0f pixels is too large for a pixel buffer", static_cast<double>(width),
                static_cast<double>(height));
    return false;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  data_.assign(static_cast<size_t>(bitmapByteCount()), 0);
  return true;
}

void RawImage::drawInto(const Image& image, std::vector<uint8_t>& out) const {
  QImage bitmap = image.uprightBitmap();
  if (bitmap.isNull() || out.size() != static_cast<size_t>(bitmapByteCount())) return;
  if (bitmap.width() != width_ || bitmap.height() != height_) {
    QImage stretched(width_, height_, QImage::Format_ARGB32_Premultiplied);
    stretched.fill(Qt::transparent);
    QPainter painter(&stretched);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width_, height_), bitmap);
    painter.end();
    bitmap = stretched;
  }
  // QImage holds native 32-bit words 0xAARRGGBB; the buffer's byte order is A, R, G, B
  // whatever the machine's endianness.
  uint8_t* dst = out.data();
  for (int y = 0; y < height_; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
    for (int x = 0; x < width_; ++x, dst += 4) {
      const QRgb p = line[x];
      dst[0] = static_cast<uint8_t>(qAlpha(p));
      dst[1] = static_cast<uint8_t>(qRed(p));
      dst[2] = static_cast<uint8_t>(qGreen(p));
      dst[3] = static_cast<uint8_t>(qBlue(p));
    }
  }
}

Image RawImage::getImage() const {
  if (data_.empty()) return Image();
  QImage bitmap(width_, height_, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return Image();
  const uint8_t* src = data_.data();
  for (int y = 0; y < height_; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < width_; ++x, src += 4) line[x] = qRgba(src[1], src[2], src[3], src[0]);
  }
  return Image(bitmap, ImageOrientation::Up, 1.0f);
}

void RawImage::setMask(const Image& mask) {
  mask_.clear();
  mask_.shrink_to_fit();
  if (mask.isNull() || data_.empty()) return;
  mask_.assign(static_cast<size_t>(bitmapByteCount()), 0);
  drawInto(mask, mask_);
}

RectF RawImage::convertRect(RectF rect) const {
  const PixelRect r = pixelRect(rect);
  return RectF(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
               static_cast<float>(r.height));
}

RawImage::PixelRect RawImage::pixelRect(RectF rect) const {
  // Work in double on the floored float products so that no out-of-range or
  // non-finite value is ever converted to an integer.
  const double x = std::floor(rect.origin.x * scale_);
  const double y = std::floor(rect.origin.y * scale_);
  const double w = std::floor(rect.size.width * scale_);
  const double h = std::floor(rect.size.height * scale_);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return {};
  // A negative size stands for the rectangle on the other side of its origin.
  const double x0 = std::max(std::min(x, x + w), 0.0);
  const double y0 = std::max(std::min(y, y + h), 0.0);
  const double x1 = std::min(std::max(x, x + w), static_cast<double>(width_));
  const double y1 = std::min(std::max(y, y + h), static_cast<double>(height_));
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// ---- statistics ----

RGBColor RawImage::getMedianHueInRect(RectF rect) const { return getMedianHueInRect(rect, 0.5f); }

RGBColor RawImage::getMedianHueInRect(RectF rect, float pickPosition) const {
  const PixelRect r = pixelRect(rect);
  if (r.empty()) return RGBColor();
  // Per-channel histograms of the straight values: the element at a rank of the
  // ascending order without sorting.
  std::vector<uint32_t> bins[3];
  for (auto& b : bins) b.assign(kStraightRange, 0);
  uint64_t n = 0;
  forEachCountedPixel(r, [&](const uint8_t* px) {
    for (int c = 0; c < 3; ++c) ++bins[c][straightValue(px, c + 1)];
    ++n;
  });
  if (n == 0) return RGBColor();
  const float position = static_cast<float>(n) * pickPosition;
  uint64_t index = position > 0.0f ? static_cast<uint64_t>(std::min(static_cast<double>(position), 1e18)) : 0;
  index = std::min(index, n - 1);
  // Bytes, as the colour is stored: the rank is cast to a byte (values above 255 come only from malformed bytes).
  return RGBColor{static_cast<uint8_t>(rankInHistogram<kStraightRange>(bins[0], index)),
                  static_cast<uint8_t>(rankInHistogram<kStraightRange>(bins[1], index)),
                  static_cast<uint8_t>(rankInHistogram<kStraightRange>(bins[2], index))};
}

RGBColor RawImage::getAverageHueInRect(RectF rect) const {
  const PixelRect r = pixelRect(rect);
  if (r.empty()) return RGBColor();
  // 64-bit sums: a large buffer overflows 32 bits. Adding the straight value equals
  // adding (255.0 / a) * c to an integer sum and truncating.
  int64_t sum[3] = {0, 0, 0};
  int64_t n = 0;
  forEachCountedPixel(r, [&](const uint8_t* px) {
    for (int c = 0; c < 3; ++c) sum[c] += straightValue(px, c + 1);
    ++n;
  });
  if (n == 0) return RGBColor();
  return RGBColor{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                  static_cast<uint8_t>(sum[2] / n)};
}

int RawImage::getAverageLuminosityInRect(RectF rect) const {
  const PixelRect r = pixelRect(rect);
  if (r.empty()) return -1;
  int64_t sum = 0;
  int64_t n = 0;
  forEachCountedPixel(r, [&](const uint8_t* px) {
    const uint16_t* straight = kTables.straight[px[0]];
    const int R = straight[px[1]], G = straight[px[2]], B = straight[px[3]];
    sum += (std::max(R, std::max(G, B)) + std::min(R, std::min(G, B))) / 2;
    ++n;
  });
  return n == 0 ? 0 : static_cast<int>(sum / n);
}

int RawImage::getMedianLuminosityInRect(RectF rect) const {
  const PixelRect r = pixelRect(rect);
  if (r.empty()) return -1;
  std::vector<uint32_t> bins(kStraightRange, 0);
  uint64_t n = 0;
  forEachCountedPixel(r, [&](const uint8_t* px) {
    const uint16_t* straight = kTables.straight[px[0]];
    ++bins[(straight[px[1]] + straight[px[2]] + straight[px[3]]) / 3];
    ++n;
  });
  return n == 0 ? 0 : rankInHistogram<kStraightRange>(bins, n / 2);
}

void RawImage::brightnessHistogram(const PixelRect& r, uint32_t (&bins)[256]) const {
  std::fill(std::begin(bins), std::end(bins), 0u);
  for (int y = r.y; y < r.y + r.height; ++y) {
    const uint8_t* px = &data_[4 * (static_cast<size_t>(y) * width_ + r.x)];
    for (int x = 0; x < r.width; ++x, px += 4) ++bins[(px[1] + px[2] + px[3]) / 3];
  }
}

namespace {
// First bin from the bottom and from the top whose count exceeds the threshold
// (256 and -1 when none does).
std::pair<int, int> histogramBody(const uint32_t (&bins)[256], float threshold) {
  const double t = std::trunc(static_cast<double>(threshold));
  int low = 256, high = -1;
  for (int i = 0; i < 256; ++i) {
    if (bins[i] > t) { low = i; break; }
  }
  for (int i = 255; i >= 0; --i) {
    if (bins[i] > t) { high = i; break; }
  }
  return {low, high};
}
}  // namespace

int RawImage::getContrastInRect(RectF rect) const {
  const PixelRect r = pixelRect(rect);
  if (r.empty()) return -1;
  uint32_t bins[256];
  brightnessHistogram(r, bins);
  const auto [low, high] =
      histogramBody(bins, static_cast<float>(r.width) * static_cast<float>(r.height) * 0.001f);
  return high - low;
}

// ---- colour operations ----

namespace {
// Scales the three values by one factor so that the brightest, when above
// RawImage::kShoulder, rolls off towards 255 instead of passing it: from the shoulder
// on, m becomes K + (255 - K)(1 - exp(-(m - K) / (255 - K))), which leaves the slope 1
// at the shoulder and never reaches 255.
double rolledOff(int m) {
  constexpr double K = RawImage::kShoulder;
  return K + (255.0 - K) * (1.0 - std::exp(-(m - K) / (255.0 - K)));
}

void rollOffHighlight(int (&n)[3]) {
  const int m = std::max({n[0], n[1], n[2]});
  if (m <= RawImage::kShoulder) return;
  // Every pixel of a raised transfer's highlight comes here: the curve is read from a
  // table for the values a channel can reach at up to sixteen times its reference.
  constexpr int kTable = 16 * 256;
  static const std::vector<double> table = [] {
    std::vector<double> t(kTable);
    for (int i = RawImage::kShoulder; i < kTable; ++i) t[i] = rolledOff(i);
    return t;
  }();
  const double factor = (m < kTable ? table[m] : rolledOff(m)) / m;
  for (int& v : n) v = static_cast<int>(v * factor);
}
}  // namespace

namespace {
// A channel's value worked out in single precision, as an integer that can pass 255
// (for a roll-off) but not below 0: what is not a number, or is below 0, is 0.
int unclippedByte(float v) {
  if (!(v > 0.0f)) return 0;
  return v < 1.0e8f ? static_cast<int>(v) : 100000000;
}

// Light strands lifted past white would clip into flat paint: the lifted values roll
// off below 255 and keep their shading, never below what they were before the lift.
void rollOffLift(int (&n)[3], const int (&before)[3]) {
  const int lifted[3] = {n[0], n[1], n[2]};
  rollOffHighlight(n);
  for (int c = 0; c < 3; ++c) n[c] = std::max(n[c], std::min(before[c], lifted[c]));
}
}  // namespace

RGBColor RawImage::interpolatedColorFrom(RGBColor a, RGBColor to, float at) {
  // NaN (from a degenerate mapping) counts as the start colour.
  const float t = at > 0.0f ? std::min(at, 1.0f) : 0.0f;
  auto mix = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(static_cast<float>(x) * (1.0f - t) + static_cast<float>(y) * t);
  };
  return RGBColor{mix(a.red, to.red), mix(a.green, to.green), mix(a.blue, to.blue)};
}

void RawImage::setHueLeft(RGBColor left, RGBColor right) {
  setHueLeft(left, PointF(0.0f, 0.0f), right, PointF(static_cast<float>(width_), 0.0f));
}

void RawImage::setHueLeft(RGBColor left, PointF leftPoint, RGBColor right, PointF rightPoint) {
  if (!useHardEncodedAverage_) {
    const float half = static_cast<float>(width_ / 2);
    averageLeft_ = getMedianHueInRect(RectF(0.0f, 0.0f, half, static_cast<float>(height_)));
    averageRight_ = getMedianHueInRect(RectF(half, 0.0f, half, static_cast<float>(height_)));
  }
  // Target and reference colours depend on the column only. The per-pixel quotient
  // s * target / reference has s * target < 2^24 and a reference of 1 ... 255, where
  // (s * target * ceil(2^32 / reference)) >> 32 is the exact integer quotient; a zero
  // reference gives 0.
  // Where a channel is raised (target above reference), the scaled highlights would
  // pass 255 and clip, one channel before the others: on skin darker than the target
  // they burn white and turn green or yellow. In those columns a pixel whose brightest
  // scaled channel passes kShoulder has all three channels scaled down by one factor
  // that rolls the brightest off smoothly towards 255: no channel clips, the hue stays,
  // and everything below the shoulder is as scaled.
  struct Column {
    uint32_t target[3];
    uint64_t reciprocal[3];
    bool raised;
  };
  std::vector<Column> columns(static_cast<size_t>(width_));
  for (int x = 0; x < width_; ++x) {
    // Equal x bounds map to +-infinity off the bound; the interpolation clamps it.
    const float t = Utils::mapValue(static_cast<float>(x), leftPoint.x, rightPoint.x, 0.0f, 1.0f);
    const RGBColor target = interpolatedColorFrom(left, right, t);
    const RGBColor reference = interpolatedColorFrom(averageLeft_, averageRight_, t);
    const uint8_t targets[3] = {target.red, target.green, target.blue};
    const uint8_t references[3] = {reference.red, reference.green, reference.blue};
    for (int c = 0; c < 3; ++c) {
      const uint64_t d = references[c];
      columns[x].target[c] = d == 0 ? 0 : targets[c];
      columns[x].reciprocal[c] = d == 0 ? 0 : ((uint64_t{1} << 32) + d - 1) / d;
    }
    columns[x].raised = false;
    for (int c = 0; c < 3; ++c) columns[x].raised |= references[c] != 0 && targets[c] > references[c];
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* px = &data_[4 * static_cast<size_t>(y) * width_];
    for (int x = 0; x < width_; ++x, px += 4) {
      if (px[0] == 0) continue;
      const AlphaTables t(px[0]);
      const Column& col = columns[x];
      int n[3];
      for (int c = 0; c < 3; ++c) {
        const uint64_t product = uint64_t{t.straight[px[c + 1]]} * col.target[c];
        n[c] = static_cast<int>((product * col.reciprocal[c]) >> 32);
      }
      if (col.raised) rollOffHighlight(n);
      for (int c = 0; c < 3; ++c) px[c + 1] = t.premultiplied[clampToByte(n[c])];
    }
  }
}

void RawImage::setHueWithLuminosityLeft(RGBColor left, RGBColor right, float strenght, int luminosityLeft,
                                        int luminosityRight) {
  int aL, aR;
  if (useHardEncodedAverage_) {
    aL = averageLuminosityLeft_;
    aR = averageLuminosityRight_;
  } else {
    const float half = static_cast<float>(width_ / 2);
    aL = getAverageLuminosityInRect(RectF(0.0f, 0.0f, half, static_cast<float>(height_)));
    aR = getAverageLuminosityInRect(RectF(half, 0.0f, half, static_cast<float>(height_)));
  }
  const int dL = luminosityLeft - aL;
  const int dR = luminosityRight - aR;
  const bool sameColor = left == right;
  const float W = static_cast<float>(width_);
  struct Column {
    float pull[3];  // strenght * (colour - mean), the per-channel pull at full ratio
    int rangeC;
    float shift;
  };
  std::vector<Column> columns(static_cast<size_t>(width_));
  for (int x = 0; x < width_; ++x) {
    RGBColor C = left;
    double shift = dL;
    if (!sameColor) {
      C = interpolatedColorFrom(left, right, static_cast<float>(x) / W);
      // width_ > 0 here, so the mapping is finite.
      shift = std::trunc(static_cast<double>(
          Utils::mapValue(static_cast<float>(x), 0.0f, W, static_cast<float>(dL), static_cast<float>(dR))));
    }
    const int cc[3] = {C.red, C.green, C.blue};
    const int mean = (cc[0] + cc[1] + cc[2]) / 3;
    Column& col = columns[x];
    for (int c = 0; c < 3; ++c) col.pull[c] = strenght * static_cast<float>(cc[c] - mean);
    col.rangeC = std::max({cc[0], cc[1], cc[2]}) - std::min({cc[0], cc[1], cc[2]});
    col.shift = static_cast<float>(shift);
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* px = &data_[4 * static_cast<size_t>(y) * width_];
    for (int x = 0; x < width_; ++x, px += 4) {
      if (px[0] == 0) continue;
      const Column& col = columns[x];
      const AlphaTables t(px[0]);
      const int s[3] = {t.straight[px[1]], t.straight[px[2]], t.straight[px[3]]};
      const int rangeP = std::max({s[0], s[1], s[2]}) - std::min({s[0], s[1], s[2]});
      const int hi = std::max(col.rangeC, rangeP);
      const float ratio =
          hi == 0 ? 0.0f : static_cast<float>(std::min(col.rangeC, rangeP)) / static_cast<float>(hi);
      for (int c = 0; c < 3; ++c) {
        const float n = static_cast<float>(s[c]) + ratio * col.pull[c] + col.shift;
        px[c + 1] = t.premultiplied[clampToByte(n)];
      }
    }
  }
}

void RawImage::addLuminosity(int k) {
  // The amount added depends on the mask alpha only.
  float amount[256];
  for (int m = 0; m < 256; ++m) amount[m] = static_cast<float>(k) * kWeights.w[m];
  forEachMaskedPixel([&amount](uint8_t* px, uint8_t m) {
    const AlphaTables t(px[0]);
    const float a = amount[m];
    for (int c = 1; c <= 3; ++c) px[c] = t.premultiplied[clampToByte(static_cast<float>(t.straight[px[c]]) + a)];
  });
}

void RawImage::setContrast(float c) {
  const int m = getMedianLuminosityInRect(RectF(0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)));
  setContrast(c, m);
}

void RawImage::setContrast(float c, int medianLuminosity) { setContrast(c, medianLuminosity, 0, 255); }

void RawImage::setContrast(float c, int medianLuminosity, int minLum, int maxLum) {
  contrastAround(c, [medianLuminosity](size_t) { return medianLuminosity; }, minLum, maxLum, false);
}

void RawImage::setContrast(float c, const std::vector<uint8_t>& medians) {
  if (medians.size() != data_.size() / 4) return;
  const uint8_t* m = medians.data();
  contrastAround(c, [m](size_t i) { return static_cast<int>(m[i]); }, 0, 255, true);
}

template <typename MedianAt>
void RawImage::contrastAround(float c, MedianAt medianAt, int minLum, int maxLum, bool rollOff) {
  const int q = (maxLum - minLum) / 4;
  const int lower = minLum + q;
  const int upper = maxLum - q;
  const bool fullRange = minLum == 0 || maxLum == 255;
  const uint8_t* const first = data_.data();
  // Captured by value: the byte stores through px could alias anything reached by
  // reference, which would be reloaded after every store.
  forEachMaskedPixel([=](uint8_t* px, uint8_t m) {
    const AlphaTables t(px[0]);
    const float w = kWeights.w[m];
    const int s[3] = {t.straight[px[1]], t.straight[px[2]], t.straight[px[3]]};
    const int medianLuminosity = medianAt(static_cast<size_t>(px - first) / 4);
    float fade = 1.0f;
    if (!fullRange) {
      const int lum = (s[0] + s[1] + s[2]) / 3;
      if (lum < lower) {
        fade = 1.0f - static_cast<float>(lower - lum) / static_cast<float>(lower);
      } else if (lum > upper) {
        fade = 1.0f - static_cast<float>(lum - upper) / static_cast<float>(upper);
      }
    }
    float v[3];
    for (int ch = 0; ch < 3; ++ch)
      v[ch] = static_cast<float>(s[ch]) - w * (c * static_cast<float>(medianLuminosity - s[ch])) * fade;
    if (!rollOff) {
      for (int ch = 0; ch < 3; ++ch) px[ch + 1] = t.premultiplied[clampToByte(v[ch])];
      return;
    }
    int n[3] = {unclippedByte(v[0]), unclippedByte(v[1]), unclippedByte(v[2])};
    rollOffLift(n, s);
    for (int ch = 0; ch < 3; ++ch) px[ch + 1] = t.premultiplied[clampToByte(n[ch])];
  });
}

void RawImage::setSaturation(int s) {
  // weight * (s / 255.0) depends on the mask alpha only.
  double factor[256];
  for (int m = 0; m < 256; ++m) factor[m] = static_cast<double>(kWeights.w[m]) * (s / 255.0);
  forEachMaskedPixel([&factor](uint8_t* px, uint8_t m) {
    const AlphaTables t(px[0]);
    const double f = factor[m];
    const int v[3] = {t.straight[px[1]], t.straight[px[2]], t.straight[px[3]]};
    const int mean = (v[0] + v[1] + v[2]) / 3;
    for (int c = 0; c < 3; ++c) px[c + 1] = t.premultiplied[clampToByte(v[c] - f * (v[c] - mean))];
  });
}

void RawImage::setFastBlur(int level, int pass) {
  for (int p = 0; p < pass; ++p) {
    if (p % 2 == 0) {
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) doFastBlurAtX(x, y, level, false);
    } else {
      for (int y = height_; y >= 0; --y)
        for (int x = width_; x >= 0; --x) doFastBlurAtX(x, y, level, true);
    }
  }
}

void RawImage::doFastBlurAtX(int x, int Y, int level, bool direction) {
  const int y = Y;
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || level <= 0) return;
  // Backward (YES) arms span -level ... level - 1 around the centre, forward (NO) arms
  // level ... -level + 1; the centre counts once in each arm.
  const int from = direction ? -level : -level + 1;
  const int to = direction ? level - 1 : level;
  uint32_t sum[4] = {0, 0, 0, 0};
  uint32_t n = 0;
  auto add = [&](int sx, int sy) {
    const uint8_t* px = &data_[4 * (static_cast<size_t>(sy) * width_ + sx)];
    for (int c = 0; c < 4; ++c) sum[c] += px[c];
    ++n;
  };
  const int y0 = std::max(y + from, 0), y1 = std::min(y + to, height_ - 1);
  for (int sy = y0; sy <= y1; ++sy) add(x, sy);
  const int x0 = std::max(x + from, 0), x1 = std::min(x + to, width_ - 1);
  for (int sx = x0; sx <= x1; ++sx) add(sx, y);
  if (n == 0) return;
  uint8_t* px = &data_[4 * (static_cast<size_t>(y) * width_ + x)];
  for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>(sum[c] / n);
}

void RawImage::applyWhiteHairsEffectWithLuminosity(int luminosity, float /*contrast*/, float desaturation,
                                                   int /*medianLum*/) {
  whiteHairs([luminosity](size_t) { return luminosity; }, desaturation);
}

void RawImage::applyWhiteHairsEffect(const std::vector<uint8_t>& luminosities, float desaturation) {
  if (luminosities.size() != data_.size() / 4) return;
  const uint8_t* l = luminosities.data();
  whiteHairs([l](size_t i) { return static_cast<int>(l[i]); }, desaturation);
}

template <typename LuminosityAt>
void RawImage::whiteHairs(LuminosityAt luminosityAt, float desaturation) {
  // Without a mask the weight is 0: the pixels are only un-premultiplied and
  // premultiplied again.
  const bool masked = hasMask();
  float weight[256];
  for (int m = 0; m < 256; ++m) weight[m] = masked ? kWeights.w[m] : 0.0f;
  const uint8_t* const first = data_.data();
  // desaturation is captured by value: the byte stores through px could alias it.
  forEachMaskedPixel([&weight, luminosityAt, first, desaturation](uint8_t* px, uint8_t m) {
    const AlphaTables t(px[0]);
    const float w = weight[m];
    const float added = static_cast<float>(luminosityAt(static_cast<size_t>(px - first) / 4)) * w;
    // q is the value truncated to an integer, clamped to a range where the conversion is
    // defined (beyond it the luminosity saturates). The sum is never NaN and the bounds
    // are integers, so converting the clamped sum truncates to the same integer.
    int q[3];
    for (int c = 0; c < 3; ++c)
      q[c] = static_cast<int>(std::clamp(static_cast<float>(t.straight[px[c + 1]]) + added, -1.0e8f, 1.0e8f));
    const int mean = (q[0] + q[1] + q[2]) / 3;
    int n[3];
    for (int c = 0; c < 3; ++c)
      n[c] = unclippedByte(static_cast<float>(q[c]) - w * (desaturation * static_cast<float>(q[c] - mean)));
    const int before[3] = {t.straight[px[1]], t.straight[px[2]], t.straight[px[3]]};
    rollOffLift(n, before);
    for (int c = 0; c < 3; ++c) px[c + 1] = t.premultiplied[clampToByte(n[c])];
  });
}

void RawImage::autoContrastWithSrcRect(RectF rect) {
  const PixelRect r = pixelRect(rect);
  if (r.empty()) return;
  uint32_t bins[256];
  brightnessHistogram(r, bins);
  const auto [low, high] =
      histogramBody(bins, static_cast<float>(width_) * static_cast<float>(height_) * 0.001f);
  uint8_t lut[256];
  for (int v = 0; v < 256; ++v) {
    if (low == high) {
      // The mapping would divide by zero: a step at the single populated bin.
      lut[v] = v > low ? 255 : 0;
    } else {
      const float mapped = Utils::mapValue(static_cast<float>(v), static_cast<float>(low),
                                           static_cast<float>(high), 0.0f, 255.0f);
      lut[v] = static_cast<uint8_t>(clampToByte(static_cast<double>(mapped)));
    }
  }
  for (size_t offset = 0; offset < data_.size(); offset += 4) {
    for (int c = 1; c <= 3; ++c) data_[offset + c] = lut[data_[offset + c]];
  }
}

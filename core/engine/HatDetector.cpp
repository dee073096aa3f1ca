#include "core/engine/HatDetector.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine/HairExtractor.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/RawImage.h"
#include "core/engine/SkinLikeness.h"
#include "core/engine/VectorUtils.h"

namespace {
// Below this spread of lightness a window is smooth: cloth or felt, not strands.
constexpr double kSmooth = 6.0;
// Strands: the fine texture's gradients (after the window's mean gradient, its
// shading, is taken out) line up (coherence of their structure tensor, 0 for noise, 1
// for parallel lines) across the head rather than along it (a brim, a band or a seam
// runs across: its gradients point up), and are stronger than a camera's noise in
// a dark cloth.
constexpr double kStrandCoherence = 0.5;
constexpr double kStrandEnergy = 0.5;     // root mean square gradient, levels per pixel
constexpr double kStrandMaxAngle = 50.0;  // degrees from the across direction
}  // namespace

bool HatDetector::strands(const QImage& upright, RectF window, PointF across) {
  const QRect box = QRectF(window.x(), window.y(), window.width(), window.height()).toAlignedRect() & upright.rect();
  if (box.width() < 3 || box.height() < 3) return false;
  const PointF u = vectorNormalize(across);
  const PointF up(u.y, -u.x);
  const int w = box.width(), h = box.height();
  std::vector<double> light(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(upright.constScanLine(box.y() + y)) + box.x();
    for (int x = 0; x < w; ++x) light[static_cast<size_t>(y) * w + x] = (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / 3.0;
  }
  // Gradients in the head's frame, then their mean (the shading) taken out. Central
  // differences: one-sided ones share a pixel, which lines noise up at 45 degrees.
  std::vector<std::pair<double, double>> g;
  g.reserve(static_cast<size_t>(w - 2) * (h - 2));
  double meanA = 0, meanU = 0;
  const auto at = [&light, w](int x, int y) { return light[static_cast<size_t>(y) * w + x]; };
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      const double dx = (at(x + 1, y) - at(x - 1, y)) / 2.0;
      const double dy = (at(x, y + 1) - at(x, y - 1)) / 2.0;
      g.emplace_back(dx * u.x + dy * u.y, dx * up.x + dy * up.y);
      meanA += g.back().first;
      meanU += g.back().second;
    }
  meanA /= static_cast<double>(g.size());
  meanU /= static_cast<double>(g.size());
  double aa = 0, uu = 0, au = 0;
  for (const auto& [a, v] : g) {
    aa += (a - meanA) * (a - meanA);
    uu += (v - meanU) * (v - meanU);
    au += (a - meanA) * (v - meanU);
  }
  const double n = static_cast<double>(g.size());
  aa /= n, uu /= n, au /= n;
  const double energy = aa + uu;
  if (!(std::sqrt(energy) >= kStrandEnergy)) return false;
  const double coherence = std::sqrt((aa - uu) * (aa - uu) + 4.0 * au * au) / energy;
  const double angle = 0.5 * std::atan2(2.0 * au, aa - uu) * 180.0 / M_PI;
  return coherence >= kStrandCoherence && std::abs(angle) <= kStrandMaxAngle;
}

QImage HatDetector::upright(const Image& picture) {
  QImage upright = picture.uprightBitmap();
  if (upright.depth() != 32) upright = upright.convertToFormat(QImage::Format_RGB32);
  return upright;
}

HatDetector::Band HatDetector::band(const RawImage& raw, const Image& picture, PointF eyeL, PointF eyeR,
                                    PointF eyebrowL, PointF eyebrowR, float span) {
  Band band;
  band.across = eyeR - eyeL;
  band.span = span;
  if (picture.isNull() || !(vectorLength(band.across) > 0.0f) || !(span > 0.0f)) return band;
  const PointF u = vectorNormalize(band.across);
  const PointF up(u.y, -u.x);  // away from the mouth, y down
  const PointF brows = (eyebrowL + eyebrowR) * 0.5f;
  const SizeF size = ImageUtils::getImagePixelSize(picture);
  const float window = 0.05f * span;
  for (int i = 0; i < kAcross; ++i)
    for (int j = 0; j < kUp; ++j) {
      const float a = -0.4f + 0.8f * static_cast<float>(i) / (kAcross - 1);
      const float b = 0.1f + 0.35f * static_cast<float>(j) / (kUp - 1);
      const PointF p = brows + u * (a * span) + up * (b * span);
      if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < size.width && p.y < size.height)) continue;
      const RectF r(p.x - window / 2.0f, p.y - window / 2.0f, window, window);
      band.windows.push_back({j, r, raw.getAverageHueInRect(r)});
    }
  // The skin: the cheeks below the eyes, which no hat covers.
  const auto cheek = [&](PointF eye) {
    const PointF c = eye - up * (0.15f * span);
    return raw.getAverageHueInRect(RectF(c.x - 0.1f * span, c.y - 0.04f * span, 0.2f * span, 0.08f * span));
  };
  band.skinLeft = cheek(eyeL);
  band.skinRight = cheek(eyeR);
  return band;
}

double HatDetector::skinLike(const Band& band, RGBColor colour) {
  return std::max(SkinLikeness::likeness(colour, band.skinLeft), SkinLikeness::likeness(colour, band.skinRight));
}

float HatDetector::fabricShare(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR,
                               float span) {
  if (picture.isNull()) return -1.0f;
  const RawImage raw(picture, HairExtractor::reducedScale());
  const Band sampled = band(raw, picture, eyeL, eyeR, eyebrowL, eyebrowR, span);
  if (sampled.windows.empty()) return -1.0f;
  QImage whole;
  return fabricShareOf(raw, sampled, picture, whole);
}

float HatDetector::fabricShareOf(const RawImage& raw, const Band& sampled, const Image& picture, QImage& whole) {
  // Strands are looked for at the picture's own size: the reduced copy blurs them.
  if (whole.isNull()) whole = upright(picture);
  int fabric[kUp] = {};
  for (const Window& w : sampled.windows) {
    const RGBColor c = w.colour;
    if (skinLike(sampled, c) >= 0.3) continue;
    if (HairExtractor::hairColoured(c)) continue;
    // The spread of lightness in the window: strands of grey or white hair.
    const RectF px = raw.convertRect(w.rect);
    double sum = 0, squares = 0;
    int n = 0;
    const uint8_t* data = raw.m_imageData();
    for (int y = static_cast<int>(px.y()); y < static_cast<int>(px.y() + px.height()); ++y)
      for (int x = static_cast<int>(px.x()); x < static_cast<int>(px.x() + px.width()); ++x) {
        const uint8_t* q = data + 4 * (static_cast<size_t>(y) * raw.m_width() + x);
        const double l = (q[1] + q[2] + q[3]) / 3.0;
        sum += l;
        squares += l * l;
        ++n;
      }
    const double mean = n > 0 ? sum / n : 0.0;
    const double spread = n > 0 ? std::sqrt(std::max(0.0, squares / n - mean * mean)) : 0.0;
    if (spread < kSmooth && !strands(whole, w.rect, sampled.across)) ++fabric[w.row];
  }
  float most = 0.0f;
  for (int j = 0; j < kUp; ++j) most = std::max(most, static_cast<float>(fabric[j]) / kAcross);
  return most;
}

std::optional<RGBColor> HatDetector::evenClothRow(const Band& sampled, const Image& picture, QImage& whole,
                                                  RGBColor* skin) {
  for (int j = 0; j < kUp; ++j) {
    std::vector<const Window*> row;
    for (const Window& w : sampled.windows)
      if (w.row == j) row.push_back(&w);
    // A row cut by the picture's edge does not tell a head's width.
    if (row.size() < static_cast<size_t>(kAcross)) continue;
    double sum = 0, squares = 0, darkest = 255, like = 0, r = 0, g = 0, b = 0;
    for (const Window* w : row) {
      const double l = w->colour.brightness();
      sum += l;
      squares += l * l;
      darkest = std::min(darkest, l);
      like += skinLike(sampled, w->colour) / kAcross;
      r += w->colour.red, g += w->colour.green, b += w->colour.blue;
    }
    const double mean = sum / kAcross;
    const double spread = std::sqrt(std::max(0.0, squares / kAcross - mean * mean));
    if (spread > kEvenCloth || darkest < kClothLightFrom || like >= kClothSkinLike) continue;
    if (whole.isNull()) whole = upright(picture);
    if (std::any_of(row.begin(), row.end(), [&](const Window* w) { return strands(whole, w->rect, sampled.across); }))
      continue;
    if (skin) {
      // The cheek nearer the cloth in lightness: the one lit alike.
      const RGBColor cloth = RGBColor::clamped(static_cast<int>(std::lround(r / kAcross)),
                                               static_cast<int>(std::lround(g / kAcross)),
                                               static_cast<int>(std::lround(b / kAcross)));
      const auto apart = [&cloth](RGBColor c) { return std::abs(c.brightness() - cloth.brightness()); };
      *skin = apart(sampled.skinLeft) <= apart(sampled.skinRight) ? sampled.skinLeft : sampled.skinRight;
      return cloth;
    }
    return RGBColor{};
  }
  return std::nullopt;
}

bool HatDetector::evenClothCovers(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR,
                                  float span) {
  if (picture.isNull()) return false;
  const RawImage raw(picture, HairExtractor::reducedScale());
  QImage whole;
  return evenClothRow(band(raw, picture, eyeL, eyeR, eyebrowL, eyebrowR, span), picture, whole, nullptr).has_value();
}

bool HatDetector::skinHuedClothCovers(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL,
                                      PointF eyebrowR, float span) {
  if (picture.isNull()) return false;
  const RawImage raw(picture, HairExtractor::reducedScale());
  QImage whole;
  return skinHuedCloth(band(raw, picture, eyeL, eyeR, eyebrowL, eyebrowR, span), picture, whole);
}

bool HatDetector::skinHuedCloth(const Band& sampled, const Image& picture, QImage& whole) {
  RGBColor skin;
  const std::optional<RGBColor> cloth = evenClothRow(sampled, picture, whole, &skin);
  if (!cloth) return false;
  const double skinSum = skin.red + skin.green + skin.blue;
  if (!(skinSum > 0.0)) return false;
  const double light = (cloth->red + cloth->green + cloth->blue) / skinSum;
  return light < kClothDarkerThanSkin || light > kClothLighterThanSkin;
}

bool HatDetector::coversHead(const Image& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR,
                             float span) {
  if (picture.isNull()) return false;
  // One reduced copy and one upright picture for both tests.
  const RawImage raw(picture, HairExtractor::reducedScale());
  const Band sampled = band(raw, picture, eyeL, eyeR, eyebrowL, eyebrowR, span);
  if (sampled.windows.empty()) return false;
  QImage whole;
  return fabricShareOf(raw, sampled, picture, whole) >= kHatShare || skinHuedCloth(sampled, picture, whole);
}

#include "core/engine/FringeCover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/engine/PlaneFilter.h"
#include "core/engine/Utils.h"
#include "core/engine/VectorUtils.h"

namespace {


double dot(PointF a, PointF b) { return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y; }

// Lightness as the eye weighs the channels, 0 ... 255.
double luma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

}  // namespace

void FringeCover::cover(QImage& picture, PointF eyeL, PointF eyeR, PointF eyebrowL, PointF eyebrowR, float span,
                        RGBColor skinL, RGBColor skinR) {
  if (picture.isNull() || !(span > 0.0f)) return;
  if (picture.format() != QImage::Format_ARGB32_Premultiplied && picture.format() != QImage::Format_RGB32)
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const PointF across = vectorNormalize(eyeR - eyeL);
  if (!across.isFinite()) return;
  const PointF up(across.y, -across.x);
  const double e = span;

  // The band: from a little above the line through the brows (the brows' hairs stay)
  // to well under the scalp; across, from beyond one brow's end to beyond the other's.
  const double browsL = dot(eyebrowL, across), browsR = dot(eyebrowR, across);
  const double upL = dot(eyebrowL, up), upR = dot(eyebrowR, up);
  if (!(browsR > browsL)) return;
  const double middle = (browsL + browsR) / 2.0, half = (browsR - browsL) / 2.0 + 0.2 * e;
  const double bottom = 0.03 * e, lifted = 0.07 * e, top = 0.4 * e, sides = 0.08 * e;
  const double skinLumaL = luma(skinL.red, skinL.green, skinL.blue), skinLumaR = luma(skinR.red, skinR.green, skinR.blue);

  // The band's bounding box in pixels.
  double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
  for (double s : {middle - half, middle + half})
    for (double t : {std::min(upL, upR) + bottom, std::max(upL, upR) + top}) {
      const double x = s * across.x + t * up.x, y = s * across.y + t * up.y;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  const int x0 = std::max(0, static_cast<int>(std::floor(minX))), x1 = std::min(picture.width() - 1, static_cast<int>(std::ceil(maxX)));
  const int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(picture.height() - 1, static_cast<int>(std::ceil(maxY)));

  if (x1 < x0 || y1 < y0) return;

  // Where hair is, first on its own and then grown by a few pixels: the blurred rims of
  // the hairs, half hair and half skin, would otherwise stay behind as a dark line.
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<float> hair(static_cast<size_t>(w) * h, 0.0f);
  const auto at = [w](std::vector<float>& v, int x, int y) -> float& { return v[static_cast<size_t>(y) * w + x]; };
  const auto straight = [](QRgb px, int channel) {
    const int a = qAlpha(px);
    return a == 0 ? 0.0 : channel * 255.0 / a;
  };
  const auto along = [&](PointF p) { return std::clamp((dot(p, across) - browsL) / (browsR - browsL), 0.0, 1.0); };
  for (int y = y0; y <= y1; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = x0; x <= x1; ++x) {
      const QRgb px = row[x];
      if (qAlpha(px) == 0) continue;
      const double skinLuma = skinLumaL + along(PointF(x + 0.5f, y + 0.5f)) * (skinLumaR - skinLumaL);
      if (!(skinLuma > 0.0)) continue;
      const double seen = luma(straight(px, qRed(px)), straight(px, qGreen(px)), straight(px, qBlue(px)));
      // Hair is much darker than the skin; a shadow, a crease or a freckle is not.
      at(hair, x - x0, y - y0) = static_cast<float>(Utils::smoothstep<double>(0.35, 0.55, (skinLuma - seen) / skinLuma));
    }
  }
  if (std::none_of(hair.begin(), hair.end(), [](float v) { return v > 0.0f; })) return;
  const int reach = std::max(1, static_cast<int>(std::lround(0.012 * e)));
  // Then softened over as far as it grew, so that what is painted has no edge of its
  // own while the hair itself stays painted whole.
  std::vector<float> grown = PlaneFilter::meanFadingOut(PlaneFilter::most(hair, w, h, reach), w, h, reach);

  // The paint is the forehead's own skin where enough of it shows between the hairs
  // (each half of the band apart, as the light falls), else the skin given.
  const auto bandWeight = [&](PointF p, double k) {
    const double t = dot(p, up) - (upL + k * (upR - upL));
    return Utils::smoothstep<double>(bottom, lifted, t) * (1.0 - Utils::smoothstep<double>(top - sides, top, t)) *
           (1.0 - Utils::smoothstep<double>(half - sides, half, std::abs(dot(p, across) - middle)));
  };
  std::array<std::array<std::vector<int>, 3>, 2> skinSeen;
  int bandPixels[2] = {0, 0};
  for (int y = y0; y <= y1; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = x0; x <= x1; ++x) {
      const PointF p(x + 0.5f, y + 0.5f);
      const double k = along(p);
      if (bandWeight(p, k) < 0.5) continue;
      const int side = k < 0.5 ? 0 : 1;
      ++bandPixels[side];
      if (at(grown, x - x0, y - y0) > 0.0f || qAlpha(row[x]) == 0) continue;
      const QRgb px = row[x];
      skinSeen[side][0].push_back(static_cast<int>(straight(px, qRed(px))));
      skinSeen[side][1].push_back(static_cast<int>(straight(px, qGreen(px))));
      skinSeen[side][2].push_back(static_cast<int>(straight(px, qBlue(px))));
    }
  }
  RGBColor paintL = skinL, paintR = skinR;
  for (int side = 0; side < 2; ++side) {
    auto& seen = skinSeen[side];
    if (seen[0].empty() || seen[0].size() < 0.1 * bandPixels[side]) continue;
    const auto median = [](std::vector<int>& v) {
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return v[v.size() / 2];
    };
    (side == 0 ? paintL : paintR) = RGBColor::clamped(median(seen[0]), median(seen[1]), median(seen[2]));
  }

  for (int y = y0; y <= y1; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = x0; x <= x1; ++x) {
      const float hairHere = at(grown, x - x0, y - y0);
      if (hairHere <= 0.0f) continue;
      const PointF p(x + 0.5f, y + 0.5f);
      const double k = along(p);
      const double weight = hairHere * bandWeight(p, k);
      if (weight <= 0.0) continue;
      const QRgb px = row[x];
      const int a = qAlpha(px);
      const auto paint = [&](int channel, int left, int right) {
        const double own = straight(px, channel), skin = left + k * (right - left);
        return static_cast<int>(std::lround((own + weight * (skin - own)) * a / 255.0));
      };
      row[x] = qRgba(paint(qRed(px), paintL.red, paintR.red), paint(qGreen(px), paintL.green, paintR.green),
                     paint(qBlue(px), paintL.blue, paintR.blue), a);
    }
  }
}

#include "core/engine/SoftOutline.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// One box blur of `radius` along rows (`alongRows`) or columns of a premultiplied
// picture; what lies beyond the picture counts as transparent.
void boxBlur(QImage& image, int radius, bool alongRows) {
  const int w = image.width(), h = image.height();
  const int lines = alongRows ? h : w, length = alongRows ? w : h;
  const int window = 2 * radius + 1;
  std::vector<QRgb> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int i) -> QRgb& {
      return alongRows ? reinterpret_cast<QRgb*>(image.scanLine(l))[i] : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
    };
    for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
    int sum[4] = {0, 0, 0, 0};
    const auto add = [&sum](QRgb p, int sign) {
      sum[0] += sign * qAlpha(p), sum[1] += sign * qRed(p), sum[2] += sign * qGreen(p), sum[3] += sign * qBlue(p);
    };
    for (int i = 0; i < std::min(radius, length); ++i) add(line[static_cast<size_t>(i)], 1);
    for (int i = 0; i < length; ++i) {
      if (i + radius < length) add(line[static_cast<size_t>(i + radius)], 1);
      if (i - radius - 1 >= 0) add(line[static_cast<size_t>(i - radius - 1)], -1);
      at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
    }
  }
}

}  // namespace

QImage SoftOutline::widened(const QImage& picture, int pad, double width, int bottomRows) {
  if (picture.isNull()) return picture;
  pad = std::max(0, pad);
  QImage out(picture.width() + 2 * pad, picture.height() + pad, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  {
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(pad, pad, picture);
  }
  if (!(width >= 1.0)) return out;

  // The fade is smooth: it is worked out on a reduced copy. Three box blurs make a
  // near-Gaussian of deviation radius + 1/2. The coverage added beyond the edge is the
  // square of twice the blurred coverage: whole at the edge, falling from 90 % to 10 %
  // over about 0.95 deviations outside it, and then soon gone, so that a dark backdrop
  // is not lit by a faint glow far from the head.
  const int step = std::clamp(static_cast<int>(width / 8.0), 1, 8);
  const int rw = (out.width() + step - 1) / step, rh = (out.height() + step - 1) / step;
  QImage blurred(rw, rh, QImage::Format_ARGB32_Premultiplied);
  blurred.fill(Qt::transparent);
  {
    QPainter painter(&blurred);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(1.0 / step, 1.0 / step);
    painter.drawImage(pad, pad, picture);
  }
  const int radius = std::max(1, static_cast<int>(std::lround(width / (0.95 * step) - 0.5)));
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(blurred, radius, true);
    boxBlur(blurred, radius, false);
  }

  // The reduced blur read back between its pixels, only where the picture is not
  // already whole.
  const auto sample = [&blurred, rw, rh, step](int x, int y, double out[4]) {
    const double fx = std::clamp((x + 0.5) / step - 0.5, 0.0, rw - 1.0), fy = std::clamp((y + 0.5) / step - 0.5, 0.0, rh - 1.0);
    const int ix = std::min(static_cast<int>(fx), rw - 2 < 0 ? 0 : rw - 2), iy = std::min(static_cast<int>(fy), rh - 2 < 0 ? 0 : rh - 2);
    const int jx = std::min(ix + 1, rw - 1), jy = std::min(iy + 1, rh - 1);
    const double tx = fx - ix, ty = fy - iy;
    const QRgb* top = reinterpret_cast<const QRgb*>(blurred.constScanLine(iy));
    const QRgb* bottom = reinterpret_cast<const QRgb*>(blurred.constScanLine(jy));
    const QRgb p[4] = {top[ix], top[jx], bottom[ix], bottom[jx]};
    const double w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    for (int c = 0; c < 4; ++c) out[c] = 0.0;
    for (int k = 0; k < 4; ++k) {
      out[0] += w[k] * qAlpha(p[k]), out[1] += w[k] * qRed(p[k]), out[2] += w[k] * qGreen(p[k]);
      out[3] += w[k] * qBlue(p[k]);
    }
  };

  const int h = out.height();
  for (int y = 0; y < h; ++y) {
    const int fromBottom = h - 1 - y;
    const double rowWeight = bottomRows > 0 ? std::min(1.0, static_cast<double>(fromBottom) / bottomRows) : 1.0;
    if (rowWeight <= 0.0) continue;
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int covered = qAlpha(row[x]);
      if (covered == 255) continue;
      double soft[4];
      sample(x, y, soft);
      const double seen = soft[0];
      if (seen < 0.5) continue;
      // The fade's colour is the blurred picture's straight colour; laid under what the
      // picture already covers.
      const double twice = std::min(1.0, 2.0 * seen / 255.0);
      const double k = twice * twice * rowWeight * (255 - covered) / seen;
      const auto mix = [k](int own, double added) { return std::min(255, own + static_cast<int>(k * added + 0.5)); };
      row[x] = qRgba(mix(qRed(row[x]), soft[1]), mix(qGreen(row[x]), soft[2]), mix(qBlue(row[x]), soft[3]),
                     mix(covered, seen));
    }
  }
  return out;
}

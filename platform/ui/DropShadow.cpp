#include "platform/ui/DropShadow.h"

#include <vector>

QImage DropShadow::of(const QImage& source, int radius, float alpha) {
  const QImage layer = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = layer.width(), h = layer.height();
  std::vector<float> a(static_cast<size_t>(w) * h), tmp(a.size());
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = qAlpha(row[x]) / 255.0f;
  }
  const auto pass = [&](std::vector<float>& from, std::vector<float>& to, bool horizontal) {
    const int n = horizontal ? w : h, lines = horizontal ? h : w;
    for (int l = 0; l < lines; ++l) {
      for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k) {
          const int j = i + k;
          if (j < 0 || j >= n) continue;
          sum += horizontal ? from[static_cast<size_t>(l) * w + j] : from[static_cast<size_t>(j) * w + l];
        }
        (horizontal ? to[static_cast<size_t>(l) * w + i] : to[static_cast<size_t>(i) * w + l]) = sum / (2 * radius + 1);
      }
    }
  };
  if (radius > 0) {
    for (int round = 0; round < 2; ++round) {
      pass(a, tmp, true);
      pass(tmp, a, false);
    }
  }
  QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
  shadow.setDevicePixelRatio(source.devicePixelRatio());
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < w; ++x)
      row[x] = qRgba(0, 0, 0, static_cast<int>(a[static_cast<size_t>(y) * w + x] * alpha * 255.0f));
  }
  return shadow;
}

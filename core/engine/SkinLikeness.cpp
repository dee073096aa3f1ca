#include "core/engine/SkinLikeness.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine/RawImage.h"
#include "core/engine/Utils.h"

double SkinLikeness::likeness(RGBColor colour, RGBColor skin) {
  const double s = colour.red + colour.green + colour.blue, k = skin.red + skin.green + skin.blue;
  if (k == 0.0) return 1.0;
  if (s == 0.0) return 0.0;
  // Hue and saturation as the share of red and of green: a shadow or a highlight on
  // skin keeps them, grey hair, a blue backdrop or red lips do not.
  const double chroma = std::hypot(colour.red / s - skin.red / k, colour.green / s - skin.green / k);
  const double light = s / k;
  return (1.0 - Utils::smoothstep<double>(0.03, 0.06, chroma)) * Utils::smoothstep<double>(0.45, 0.7, light) * (1.0 - Utils::smoothstep<double>(1.45, 1.8, light));
}

QImage SkinLikeness::mask(const Image& picture, RGBColor skinA, RGBColor skinB, float scale) {
  if (picture.isNull()) return QImage();
  const RawImage copy(picture, scale);
  const int W = copy.m_width(), H = copy.m_height();
  if (W <= 0 || H <= 0) return QImage();
  const uint8_t* px = copy.m_imageData();
  std::vector<double> weight(static_cast<size_t>(W) * H, 0.0);
  for (size_t i = 0; i < weight.size(); ++i) {
    const int a = px[4 * i];
    if (a == 0) continue;
    const auto straight = [&](int c) { return static_cast<uint8_t>(std::min(255, px[4 * i + c] * 255 / a)); };
    const RGBColor c{straight(1), straight(2), straight(3)};
    weight[i] = std::max(likeness(c, skinA), likeness(c, skinB));
  }
  // Softened over a pixel around: single pixels of noise do not punch holes.
  QImage out(W, H, QImage::Format_Grayscale8);
  for (int y = 0; y < H; ++y) {
    uchar* line = out.scanLine(y);
    for (int x = 0; x < W; ++x) {
      double sum = 0;
      int n = 0;
      for (int yy = std::max(0, y - 1); yy <= std::min(H - 1, y + 1); ++yy)
        for (int xx = std::max(0, x - 1); xx <= std::min(W - 1, x + 1); ++xx, ++n) sum += weight[static_cast<size_t>(yy) * W + xx];
      line[x] = static_cast<uchar>(std::lround(255.0 * sum / n));
    }
  }
  return out;
}

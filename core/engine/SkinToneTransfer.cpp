#include "core/engine/SkinToneTransfer.h"

#include <QImage>

#include "core/engine/SkinLikeness.h"

namespace {

void transfer(RawImage& picture, RGBColor fromLeft, RGBColor fromRight, RGBColor toLeft, RGBColor toRight,
              PointF leftPoint, PointF rightPoint) {
  picture.setUseHardEncodedAverage(true);
  picture.setAverageLeft(fromLeft);
  picture.setAverageRight(fromRight);
  picture.setHueLeft(toLeft, leftPoint, toRight, rightPoint);
}

}  // namespace

RGBColor SkinToneTransfer::grey(RGBColor c) {
  const uint8_t b = static_cast<uint8_t>(c.brightness());
  return RGBColor{b, b, b};
}

void SkinToneTransfer::apply(RawImage& picture, RGBColor fromLeft, RGBColor fromRight, RGBColor toLeft,
                             RGBColor toRight, PointF leftPoint, PointF rightPoint) {
  const int W = picture.m_width(), H = picture.m_height();
  if (W <= 0 || H <= 0) return;
  const QImage skin = SkinLikeness::mask(picture.getImage(), fromLeft, fromRight, 0.5f)
                          .scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  RawImage lightness(picture);
  transfer(picture, fromLeft, fromRight, toLeft, toRight, leftPoint, rightPoint);
  transfer(lightness, grey(fromLeft), grey(fromRight), grey(toLeft), grey(toRight), leftPoint, rightPoint);
  if (skin.size() != QSize(W, H)) return;
  // Both buffers hold the same alphas: their premultiplied bytes mix as they are.
  uint8_t* out = picture.m_imageData();
  const uint8_t* plain = lightness.m_imageData();
  for (int y = 0; y < H; ++y) {
    const uchar* weight = skin.constScanLine(y);
    for (int x = 0; x < W; ++x) {
      const int w = weight[x];
      if (w == 255) continue;
      const size_t i = 4 * (static_cast<size_t>(y) * W + x);
      for (int c = 1; c < 4; ++c) out[i + c] = static_cast<uint8_t>((out[i + c] * w + plain[i + c] * (255 - w) + 127) / 255);
    }
  }
}

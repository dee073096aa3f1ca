#include "core/engine/SkinToneTransfer.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine/SkinLikeness.h"

namespace {

// The skin-likeness mask is read at this share of the face's size: soft enough.
constexpr float kLikenessScale = 0.25f;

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
                             RGBColor toRight, PointF leftPoint, PointF rightPoint, RectF face) {
  const int W = picture.m_width(), H = picture.m_height();
  if (W <= 0 || H <= 0) return;
  QRect area(0, 0, W, H);
  if (!face.isEmpty()) area &= QRectF(face.x(), face.y(), face.width(), face.height()).toAlignedRect();
  if (area.isEmpty()) {
    transfer(picture, fromLeft, fromRight, toLeft, toRight, leftPoint, rightPoint);
    return;
  }
  // The face before the transfer, its rows copied as they are: how much each pixel is
  // skin, and the lightness change alone (its columns counted from the face's left edge).
  RawImage lightness(SizeF(static_cast<float>(area.width()), static_cast<float>(area.height())));
  for (int y = 0; y < area.height(); ++y)
    std::memcpy(lightness.m_imageData() + 4 * static_cast<size_t>(y) * area.width(),
                picture.m_imageData() + 4 * (static_cast<size_t>(y + area.y()) * W + area.x()), 4 * area.width());
  const QImage skin = SkinLikeness::mask(lightness.getImage(), fromLeft, fromRight, kLikenessScale);
  const PointF shift(static_cast<float>(area.x()), 0.0f);
  transfer(lightness, grey(fromLeft), grey(fromRight), grey(toLeft), grey(toRight), leftPoint - shift,
           rightPoint - shift);
  transfer(picture, fromLeft, fromRight, toLeft, toRight, leftPoint, rightPoint);
  if (skin.isNull()) return;
  // The skin weight read between the small mask's pixels: each row's weights once,
  // then across. Both buffers hold the same alphas: their premultiplied bytes mix as
  // they are.
  const int mw = skin.width(), mh = skin.height();
  std::vector<int> x0(area.width()), x1(area.width());
  std::vector<float> tx(area.width()), row(mw);
  for (int x = 0; x < area.width(); ++x) {
    const float f = std::clamp((static_cast<float>(x) + 0.5f) * mw / area.width() - 0.5f, 0.0f, mw - 1.0f);
    x0[x] = static_cast<int>(f);
    x1[x] = std::min(x0[x] + 1, mw - 1);
    tx[x] = f - static_cast<float>(x0[x]);
  }
  uint8_t* out = picture.m_imageData();
  const uint8_t* plain = lightness.m_imageData();
  for (int y = 0; y < area.height(); ++y) {
    const float f = std::clamp((static_cast<float>(y) + 0.5f) * mh / area.height() - 0.5f, 0.0f, mh - 1.0f);
    const int y0 = static_cast<int>(f), y1 = std::min(y0 + 1, mh - 1);
    const float ty = f - static_cast<float>(y0);
    const uchar *r0 = skin.constScanLine(y0), *r1 = skin.constScanLine(y1);
    for (int k = 0; k < mw; ++k) row[k] = r0[k] + ty * static_cast<float>(r1[k] - r0[k]);
    uint8_t* o = out + 4 * (static_cast<size_t>(y + area.y()) * W + area.x());
    const uint8_t* p = plain + 4 * static_cast<size_t>(y) * area.width();
    for (int x = 0; x < area.width(); ++x, o += 4, p += 4) {
      const int w = static_cast<int>(row[x0[x]] + tx[x] * (row[x1[x]] - row[x0[x]]) + 0.5f);
      if (w >= 255) continue;
      for (int c = 1; c < 4; ++c) o[c] = static_cast<uint8_t>((o[c] * w + p[c] * (255 - w) + 127) / 255);
    }
  }
}

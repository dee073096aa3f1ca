// A face with an open smile for the mouth tests, on a 640 x 960 photo: eyes 170 apart
// at (235, 380) and (405, 380), the mouth marker at (320, 560) between the teeth. Red
// lips from x 240 to 400 part into an opening from x 252 to 388, its middle column
// from y 554 to 572 (10 px above the marker to 12 below, a lens narrowing to the
// corners): ivory teeth with dark seams 17 px apart, one of them through the marker,
// and the dark of the mouth along the opening's lower edge.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "LevelFace.h"

namespace openSmile {

const QColor kSkin(214, 164, 140), kLips(185, 85, 90), kTeeth(226, 221, 210), kDark(60, 25, 28);
constexpr int kTop = 554, kBottom = 572;

// A lens from `left` to `right` along y = 563, reaching up to `top` and down to `bottom`
// at its middle.
inline QPainterPath lens(double left, double right, double top, double bottom) {
  QPainterPath p;
  const double mid = (left + right) / 2.0, y = 563.0;
  p.moveTo(left, y);
  p.cubicTo(left + (mid - left) * 0.4, y - (y - top) * 1.33, right - (right - mid) * 0.4, y - (y - top) * 1.33, right, y);
  p.cubicTo(right - (right - mid) * 0.4, y + (bottom - y) * 1.33, left + (mid - left) * 0.4, y + (bottom - y) * 1.33, left, y);
  p.closeSubpath();
  return p;
}

inline QImage photo(bool open = true, QColor lips = kLips, QColor teeth = kTeeth) {
  QImage q(640, 960, QImage::Format_ARGB32_Premultiplied);
  q.fill(kSkin);
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(lens(240, 400, 538, 590), lips);
  if (!open) return q;
  const QPainterPath opening = lens(252, 388, kTop, kBottom);
  p.fillPath(opening, teeth);
  p.setClipPath(opening);
  p.fillRect(QRectF(240, kBottom - 3, 160, 10), kDark);
  p.setPen(QPen(QColor(150, 140, 130), 1.5));
  for (double x = 320 - 4 * 17; x <= 320 + 4 * 17; x += 17) p.drawLine(QPointF(x, 540), QPointF(x, kBottom - 3));
  return q;
}

// The same smile as a soft, small or upscaled photo shows it: the teeth blurred into
// the lips keep some of their red (pinkish, not ivory), and the lips are paler, so the
// teeth are hardly 70 brighter than the lips.
const QColor kSoftLips(172, 110, 102), kSoftTeeth(224, 186, 176);
inline QImage softSmile() { return photo(true, kSoftLips, kSoftTeeth); }

// A wide smile on dark ruddy skin, same face: the opening (x 240 to 400, y 530 to 596)
// is so tall that both samples of the open-mouth test fall on teeth. Its top row of
// teeth is shaded, the mouth behind them darker than the dark lips, then the lower
// teeth.
const QColor kRuddySkin(109, 61, 46), kRuddyLips(122, 51, 46), kShadedTeeth(165, 142, 124), kMidTeeth(192, 172, 150),
    kBrightTeeth(226, 208, 180), kDarkMouth(40, 18, 20);
constexpr int kWideTop = 530, kWideBottom = 596;

inline QPainterPath wideOpening() {
  QPainterPath p;
  p.addRoundedRect(QRectF(240, kWideTop, 160, kWideBottom - kWideTop), 24, 24);
  return p;
}

inline QImage darkWideSmile() {
  QImage q(640, 960, QImage::Format_ARGB32_Premultiplied);
  q.fill(kRuddySkin);
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath lips;
  lips.addRoundedRect(QRectF(228, kWideTop - 14, 184, kWideBottom - kWideTop + 28), 34, 34);
  p.fillPath(lips, kRuddyLips);
  p.setClipPath(wideOpening());
  const auto band = [&p](int from, int to, QColor c) { p.fillRect(QRectF(230, from, 180, to - from), c); };
  band(kWideTop, 543, kShadedTeeth);
  band(543, 548, kMidTeeth);
  band(548, 566, kBrightTeeth);
  band(566, 572, kDarkMouth);
  band(572, kWideBottom, kMidTeeth);
  p.setPen(QPen(QColor(140, 120, 105), 1.5));
  for (double x = 320 - 4 * 17; x <= 320 + 4 * 17; x += 17) p.drawLine(QPointF(x, kWideTop), QPointF(x, 566));
  return q;
}

inline ChoicesSnapshot face() { return faceSession({235, 380}, {405, 380}, {320, 560}, {320, 660}); }

}  // namespace openSmile

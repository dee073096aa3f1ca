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

inline QImage photo(bool open = true) {
  QImage q(640, 960, QImage::Format_ARGB32_Premultiplied);
  q.fill(kSkin);
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(lens(240, 400, 538, 590), kLips);
  if (!open) return q;
  const QPainterPath opening = lens(252, 388, kTop, kBottom);
  p.fillPath(opening, kTeeth);
  p.setClipPath(opening);
  p.fillRect(QRectF(240, kBottom - 3, 160, 10), kDark);
  p.setPen(QPen(QColor(150, 140, 130), 1.5));
  for (double x = 320 - 4 * 17; x <= 320 + 4 * 17; x += 17) p.drawLine(QPointF(x, 540), QPointF(x, kBottom - 3));
  return q;
}

inline ChoicesSnapshot face() { return faceSession({235, 380}, {405, 380}, {320, 560}, {320, 660}); }

}  // namespace openSmile

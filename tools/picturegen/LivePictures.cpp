#include "LivePictures.h"
#include "PaintSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

using namespace PaintSupport;

namespace {

// The bubble: a cream card whose left 70 points hold a coral disc with a movie
// camera; the message label sits on the rest. The card leaves a clear margin for
// the shadow the message view casts around it.
void messageBackground(QPainter& p, qreal w, qreal h) {
  p.setPen(QPen(QColor(0xD9, 0xC4, 0xA8), 1.0));
  p.setBrush(kCream);
  p.drawRoundedRect(QRectF(4.5, 4.5, w - 9.0, h - 9.0), 12, 12);
  const QPointF c(36, h / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(kCoral);
  p.drawEllipse(c, 19, 19);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(c.x() - 11, c.y() - 7, 14, 14), 3, 3);
  QPainterPath lens;
  lens.moveTo(c.x() + 4, c.y() - 2);
  lens.lineTo(c.x() + 11, c.y() - 7);
  lens.lineTo(c.x() + 11, c.y() + 7);
  lens.lineTo(c.x() + 4, c.y() + 2);
  lens.closeSubpath();
  p.drawPath(lens);
}

// The record button: a white ring around a red light, dim when off, glowing when on.
void recordButton(QPainter& p, qreal w, qreal h, bool on) {
  const QPointF c(w / 2, h / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 90));
  p.drawEllipse(c, w / 2 - 1, h / 2 - 1);
  p.setPen(QPen(Qt::white, 4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, w / 2 - 4, h / 2 - 4);
  QRadialGradient light(c, w * 0.32);
  if (on) {
    light.setColorAt(0.0, QColor(0xFF, 0x8A, 0x7A));
    light.setColorAt(0.6, QColor(0xF0, 0x2A, 0x1E));
    light.setColorAt(1.0, QColor(0xC8, 0x16, 0x10));
  } else {
    light.setColorAt(0.0, QColor(0x8A, 0x3A, 0x32));
    light.setColorAt(1.0, QColor(0x5C, 0x1C, 0x18));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(light);
  p.drawEllipse(c, w * 0.3, h * 0.3);
}

}  // namespace

std::map<QString, std::function<QImage()>> LivePictures::all() {
  Makers out;
  addBothScales(out, QStringLiteral("live-message-bg"), 300, 60, messageBackground);
  addBothScales(out, QStringLiteral("live-bt-record-off"), 64, 64,
                [](QPainter& p, qreal w, qreal h) { recordButton(p, w, h, false); });
  addBothScales(out, QStringLiteral("live-bt-record-on"), 64, 64,
                [](QPainter& p, qreal w, qreal h) { recordButton(p, w, h, true); });
  return out;
}

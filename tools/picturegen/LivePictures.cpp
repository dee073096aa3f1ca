#include "LivePictures.h"
#include "PaintSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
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

// The guide over the live picture: the screen darkened around a face-sized oval
// centred where the live screen wants the eyes-and-mouth centre; a dashed white rim
// while looking for the face ("out"), a solid green one once it is there ("in").
Draw overlay(QPointF centre, QSizeF oval, bool found) {
  return [=](QPainter& p, qreal w, qreal h) {
    p.fillRect(QRectF(0, 0, w, h), QColor(0, 0, 0, 120));
    const QRectF hole(centre.x() - oval.width() / 2, centre.y() - oval.height() / 2, oval.width(), oval.height());
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(hole);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);
    if (found) {
      p.setPen(QPen(QColor(0x6C, 0xD0, 0x4E, 110), 10));
      p.drawEllipse(hole);
      p.setPen(QPen(QColor(0x7C, 0xE0, 0x5A), 4));
    } else {
      QPen dashed(QColor(255, 255, 255, 230), 3);
      dashed.setDashPattern({4, 3});
      dashed.setCapStyle(Qt::RoundCap);
      p.setPen(dashed);
    }
    p.drawEllipse(hole);
  };
}

// A small round button of the live screen: a dark disc with a white rim.
void darkDisc(QPainter& p, qreal w, qreal h) {
  p.setPen(QPen(QColor(255, 255, 255, 220), 2));
  p.setBrush(QColor(0, 0, 0, 120));
  p.drawEllipse(QRectF(3, 3, w - 6, h - 6));
}

void switchButton(QPainter& p, qreal w, qreal h) {
  darkDisc(p, w, h);
  const QPointF c(w / 2, h / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(c.x() - 9, c.y() - 5, 18, 12), 2, 2);
  p.drawRect(QRectF(c.x() - 4, c.y() - 8, 8, 4));
  p.setBrush(QColor(0, 0, 0, 160));
  p.drawEllipse(c + QPointF(0, 1), 3.5, 3.5);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(c.x() - 14, c.y() - 14, 28, 28), 30 * 16, 100 * 16);
  p.drawArc(QRectF(c.x() - 14, c.y() - 14, 28, 28), 210 * 16, 100 * 16);
}

void torchButton(QPainter& p, qreal w, qreal h) {
  darkDisc(p, w, h);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF, 0xD8, 0x4A));
  p.drawPolygon(QPolygonF{QPointF(w * 0.55, h * 0.2), QPointF(w * 0.34, h * 0.54), QPointF(w * 0.49, h * 0.54),
                          QPointF(w * 0.43, h * 0.8), QPointF(w * 0.67, h * 0.44), QPointF(w * 0.52, h * 0.44)});
}

// Back to the live picture from the player: a cream disc with a small chevron and a
// coral movie camera.
void backToVideo(QPainter& p, qreal w, qreal h) {
  creamDisc(p, w, h);
  p.setPen(QPen(kBrown, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF{QPointF(w * 0.3, h * 0.38), QPointF(w * 0.2, h * 0.5), QPointF(w * 0.3, h * 0.62)});
  p.setPen(Qt::NoPen);
  p.setBrush(kCoral);
  p.drawRoundedRect(QRectF(w * 0.36, h * 0.38, w * 0.28, h * 0.24), 2.5, 2.5);
  p.drawPolygon(QPolygonF{QPointF(w * 0.62, h * 0.5), QPointF(w * 0.8, h * 0.37), QPointF(w * 0.8, h * 0.63)});
}

// The player's save button: a cream pill with the disc buttons' shadow, under a
// title the button draws.
void savePill(QPainter& p, qreal w, qreal h) { shadowedPill(p, QRectF(3, 3, w - 6, h - 6), kCream, 80, 1); }

void playButton(QPainter& p, qreal w, qreal h) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawEllipse(QRectF(2, 4, w - 4, h - 4));
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(QRectF(2, 2, w - 4, h - 4));
  p.setBrush(kCoral);
  p.drawPolygon(QPolygonF{QPointF(w * 0.4, h * 0.3), QPointF(w * 0.72, h * 0.5), QPointF(w * 0.4, h * 0.7)});
}

// The stabilize marker: a white ring with a coral dot, readable on any skin.
void marker(QPainter& p, qreal w, qreal h) {
  const QPointF c(w / 2, h / 2);
  p.setPen(QPen(QColor(0, 0, 0, 90), 4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, w / 2 - 3, h / 2 - 3);
  p.setPen(QPen(Qt::white, 2));
  p.drawEllipse(c, w / 2 - 3, h / 2 - 3);
  p.setPen(Qt::NoPen);
  p.setBrush(kCoral);
  p.drawEllipse(c, 2.5, 2.5);
}

}  // namespace

std::map<QString, std::function<QImage()>> LivePictures::all() {
  Makers out;
  addBothScales(out, QStringLiteral("live-message-bg"), 300, 60, messageBackground);
  addBothScales(out, QStringLiteral("live-bt-record-off"), 64, 64,
                [](QPainter& p, qreal w, qreal h) { recordButton(p, w, h, false); });
  addBothScales(out, QStringLiteral("live-bt-record-on"), 64, 64,
                [](QPainter& p, qreal w, qreal h) { recordButton(p, w, h, true); });
  // The phone's guide is tall enough for the tall phone too; the oval stays where the
  // placement test looks (160, 240), the tablet's at (384, 495).
  addBothScales(out, QStringLiteral("live-overlay-out"), 320, 568, overlay({160, 240}, {240, 330}, false));
  addBothScales(out, QStringLiteral("live-overlay-in"), 320, 568, overlay({160, 240}, {240, 330}, true));
  addBothScales(out, QStringLiteral("live-overlay-ipad-out"), 768, 1024, overlay({384, 495}, {390, 540}, false));
  addBothScales(out, QStringLiteral("live-overlay-ipad-in"), 768, 1024, overlay({384, 495}, {390, 540}, true));
  addBothScales(out, QStringLiteral("live-marker"), 20, 20, marker);
  addBothScales(out, QStringLiteral("live-bt-back-home"), 44, 44, roundBackButton);
  addBothScales(out, QStringLiteral("live-bt-back-video"), 44, 44, backToVideo);
  addBothScales(out, QStringLiteral("live-bt-play"), 80, 80, playButton);
  addBothScales(out, QStringLiteral("live-bt-save"), 124, 44, savePill);
  addBothScales(out, QStringLiteral("live-bt-switch"), 44, 44, switchButton);
  addBothScales(out, QStringLiteral("live-bt-torch"), 44, 44, torchButton);
  return out;
}

#include "PaintSupport.h"

#include <QPainterPath>

namespace PaintSupport {

QImage paint(qreal w, qreal h, qreal scale, const Draw& draw, const QColor& background, QImage::Format format) {
  QImage image(qRound(w * scale), qRound(h * scale), format);
  image.fill(background);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  draw(p, w, h);
  return image;
}

void creamDisc(QPainter& p, qreal w, qreal h) {
  QColor shadow = kBrown;
  shadow.setAlpha(80);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawEllipse(QRectF(3, 4, w - 6, h - 6));
  p.setBrush(kCream);
  p.drawEllipse(QRectF(3, 3, w - 6, h - 6));
}

void shadowedPill(QPainter& p, const QRectF& pill, const QColor& fill, int shadowAlpha, qreal drop) {
  const qreal r = pill.height() / 2;
  QColor shadow = kBrown;
  shadow.setAlpha(shadowAlpha);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawRoundedRect(pill.translated(0, drop), r, r);
  p.setBrush(fill);
  p.drawRoundedRect(pill, r, r);
}

void roundBackButton(QPainter& p, qreal w, qreal h) {
  creamDisc(p, w, h);
  p.setPen(QPen(kBrown, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath chevron;
  chevron.moveTo(w / 2 + 3, h / 2 - 8);
  chevron.lineTo(w / 2 - 5, h / 2);
  chevron.lineTo(w / 2 + 3, h / 2 + 8);
  p.drawPath(chevron);
}

void crossDisc(QPainter& p, qreal w, qreal h, const QColor& disc, const QColor& cross, qreal margin, qreal arm,
               qreal stroke, int shadeAlpha, qreal shadeDrop) {
  p.setPen(Qt::NoPen);
  if (shadeAlpha > 0) {
    p.setBrush(QColor(0, 0, 0, shadeAlpha));
    p.drawEllipse(QRectF(margin, margin + shadeDrop, w - 2 * margin, h - 2 * margin));
  }
  p.setBrush(disc);
  p.drawEllipse(QRectF(margin, margin, w - 2 * margin, h - 2 * margin));
  p.setPen(QPen(cross, w * stroke, Qt::SolidLine, Qt::RoundCap));
  const qreal a = w * arm;
  p.drawLine(QPointF(a, a), QPointF(w - a, h - a));
  p.drawLine(QPointF(w - a, a), QPointF(a, h - a));
}

void addBothScales(Makers& out, const QString& name, qreal w, qreal h, const Draw& draw) {
  out.emplace(name + QStringLiteral(".png"), [=] { return paint(w, h, 1.0, draw); });
  out.emplace(name + QStringLiteral("@2x.png"), [=] { return paint(w, h, 2.0, draw); });
}

}  // namespace PaintSupport

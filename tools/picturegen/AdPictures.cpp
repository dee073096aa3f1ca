#include "AdPictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "PaintSupport.h"

using namespace PaintSupport;

namespace {

const QColor kSand(0xE9, 0xD3, 0xB8);
const QColor kGold(0xE9, 0xB4, 0x3C);
const QColor kGreen(0x4E, 0x9A, 0x52);

// A white chevron pointing right, drawn faintly over the text ad's right end.
void bannerArrow(QPainter& p, qreal w, qreal h) {
  p.setPen(QPen(Qt::white, w * 0.28, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath chevron;
  chevron.moveTo(w * 0.2, h * 0.12);
  chevron.lineTo(w * 0.8, h * 0.5);
  chevron.lineTo(w * 0.2, h * 0.88);
  p.drawPath(chevron);
}

// A small cream disc with a brown cross and a soft shade under it.
void bannerClose(QPainter& p, qreal w, qreal h) { crossDisc(p, w, h, kCream, kBrown, 2, 0.34, 0.1, 70, 1); }

// An empty icon slot: a rounded square outlined in dashes on a faint fill.
void placeholder(QPainter& p, qreal w, qreal h) {
  QPainterPath tile;
  tile.addRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 10, 10);
  p.fillPath(tile, QColor(255, 255, 255, 22));
  QPen dashes(QColor(255, 255, 255, 90), 1.5, Qt::DashLine, Qt::RoundCap);
  dashes.setDashPattern({3, 3});
  p.setPen(dashes);
  p.drawPath(tile);
  p.setPen(QPen(QColor(255, 255, 255, 90), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w / 2, h * 0.36), QPointF(w / 2, h * 0.64));
  p.drawLine(QPointF(w * 0.36, h / 2), QPointF(w * 0.64, h / 2));
}

// The collection's title: two lines in cream and coral over a thin rule.
void collectionTitle(QPainter& p, qreal w, qreal h) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(qRound(h * 0.36));
  p.setFont(font);
  p.setPen(kCream);
  p.drawText(QRectF(0, 0, w, h * 0.5), Qt::AlignCenter, QStringLiteral("More funny faces"));
  font.setBold(false);
  font.setItalic(true);
  font.setPixelSize(qRound(h * 0.28));
  p.setFont(font);
  p.setPen(kCoral);
  p.drawText(QRectF(0, h * 0.48, w, h * 0.4), Qt::AlignCenter, QStringLiteral("from the Tarvek team"));
  p.setPen(QPen(QColor(kCoral.red(), kCoral.green(), kCoral.blue(), 150), 1.0));
  p.drawLine(QPointF(w * 0.2, h - 2), QPointF(w * 0.8, h - 2));
}

// A curved white arrow pointing up, at the icons above it.
void collectionArrow(QPainter& p, qreal w, qreal h) {
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath stem;
  stem.moveTo(w * 0.85, h * 0.9);
  stem.cubicTo(w * 0.45, h * 0.9, w * 0.5, h * 0.45, w * 0.5, h * 0.12);
  p.drawPath(stem);
  QPainterPath head;
  head.moveTo(w * 0.3, h * 0.32);
  head.lineTo(w * 0.5, h * 0.1);
  head.lineTo(w * 0.7, h * 0.32);
  p.drawPath(head);
}

// A white arrow pointing left, at the icons before it.
void collectionArrow2(QPainter& p, qreal w, qreal h) {
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(w * 0.12, h / 2), QPointF(w * 0.9, h / 2));
  QPainterPath head;
  head.moveTo(w * 0.4, h * 0.15);
  head.lineTo(w * 0.12, h / 2);
  head.lineTo(w * 0.4, h * 0.85);
  p.drawPath(head);
}

// The special ad's paper: the home screen's cream with soft sand blots and a
// warmer light from the top.
void paper(QPainter& p, qreal w, qreal h) {
  QLinearGradient light(QPointF(0, 0), QPointF(0, h));
  light.setColorAt(0.0, kCream.lighter(104));
  light.setColorAt(1.0, kCream.darker(106));
  p.fillRect(QRectF(0, 0, w, h), light);
  const QPointF blots[] = {{0.15, 0.2}, {0.85, 0.35}, {0.3, 0.7}, {0.75, 0.85}, {0.5, 0.05}};
  for (const QPointF& b : blots) {
    QRadialGradient blot(QPointF(b.x() * w, b.y() * h), w * 0.45);
    QColor sand = kSand;
    sand.setAlpha(70);
    blot.setColorAt(0.0, sand);
    blot.setColorAt(1.0, QColor(sand.red(), sand.green(), sand.blue(), 0));
    p.fillRect(QRectF(0, 0, w, h), blot);
  }
  p.setPen(QPen(QColor(kCoral.red(), kCoral.green(), kCoral.blue(), 40), 1.0));
  for (qreal y = 24; y < h; y += 24) p.drawLine(QPointF(0, y), QPointF(w, y));
}

// The speech bubble, white where the tint goes: a rounded body over its 30 x 30
// points, a tail out of its bottom-right corner, and a soft shade below and to the
// right, all within the corner that keeps its size when the bubble stretches.
void bubble(QPainter& p, qreal w, qreal h) {
  const qreal body = w - 10;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, body, body), 8, 8);
  QPainterPath tail;
  tail.moveTo(body - 9, body - 1);
  tail.quadTo(body - 1, body + 2, body + 7, body + 7);
  tail.quadTo(body, body - 2, body - 1, body - 9);
  tail.closeSubpath();
  shape = shape.united(tail);
  for (int i = 4; i >= 1; --i) {
    p.fillPath(shape.translated(i * 0.8, i * 1.0), QColor(255, 255, 255, 22));
  }
  p.fillPath(shape, Qt::white);
  Q_UNUSED(h);
}

// A ribbon across the top-right corner with a word along it.
std::function<void(QPainter&, qreal, qreal)> ribbon(const QColor& colour, const QString& word) {
  return [=](QPainter& p, qreal w, qreal h) {
    QPainterPath band;
    band.moveTo(w * 0.3, 0);
    band.lineTo(w * 0.62, 0);
    band.lineTo(w, h * 0.38);
    band.lineTo(w, h * 0.7);
    band.closeSubpath();
    QLinearGradient shade(QPointF(w * 0.5, 0), QPointF(w, h * 0.5));
    shade.setColorAt(0.0, colour.lighter(115));
    shade.setColorAt(1.0, colour.darker(120));
    p.fillPath(band.translated(0.8, 1.2), QColor(0, 0, 0, 60));
    p.fillPath(band, shade);
    p.save();
    p.translate(w * 0.73, h * 0.27);
    p.rotate(45.0);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(qRound(h * 0.2));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(-w * 0.4, -h * 0.12, w * 0.8, h * 0.24), Qt::AlignCenter, word);
    p.restore();
  };
}

// The special ad's close button: a brown disc with a cream cross and a shade.
void specialClose(QPainter& p, qreal w, qreal h) { crossDisc(p, w, h, kBrown, kCream, 3, 0.35, 0.09, 60, 1); }

// An opaque JPEG picture at 1x and 2x.
void addOpaque(Makers& out, const QString& name, qreal w, qreal h, const Draw& draw) {
  out.emplace(name + QStringLiteral(".jpg"), [=] { return paint(w, h, 1.0, draw, kCream, QImage::Format_RGB32); });
  out.emplace(name + QStringLiteral("@2x.jpg"), [=] { return paint(w, h, 2.0, draw, kCream, QImage::Format_RGB32); });
}

}  // namespace

std::map<QString, std::function<QImage()>> AdPictures::all() {
  Makers out;
  addBothScales(out, QStringLiteral("ad-banner-arrow"), 14, 36, bannerArrow);
  addBothScales(out, QStringLiteral("ad-banner-bt-close"), 26, 26, bannerClose);
  addBothScales(out, QStringLiteral("ad-banner-collection-placeholder"), 57, 57, placeholder);
  addBothScales(out, QStringLiteral("ad-banner-collection-title"), 220, 50, collectionTitle);
  addBothScales(out, QStringLiteral("ad-banner-collection-arrow"), 40, 34, collectionArrow);
  addBothScales(out, QStringLiteral("ad-banner-collection-arrow2"), 28, 18, collectionArrow2);
  addOpaque(out, QStringLiteral("common-background"), 320, 568, paper);
  addOpaque(out, QStringLiteral("common-background-ipad"), 768, 1024, paper);
  addBothScales(out, QStringLiteral("special-ad-bubble"), 40, 40, bubble);
  addBothScales(out, QStringLiteral("special-ad-badge-free"), 50, 50, ribbon(kGreen, QStringLiteral("FREE")));
  addBothScales(out, QStringLiteral("special-ad-badge-new"), 50, 50, ribbon(kGold, QStringLiteral("NEW")));
  addBothScales(out, QStringLiteral("special-ad-close"), 36, 36, specialClose);
  return out;
}

#include "PromoPictures.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "PaintSupport.h"

using namespace PaintSupport;

namespace {

const QColor kSand(0xE9, 0xD3, 0xB8);

QPainterPath cornerTriangle(qreal w, qreal h) {
  QPainterPath path;
  path.moveTo(4, h);
  path.lineTo(w, 4);
  path.lineTo(w, h);
  path.closeSubpath();
  return path;
}

void buttonDark(QPainter& p, qreal w, qreal h) { p.fillPath(cornerTriangle(w, h), Qt::black); }

// Inside the triangle only (transparent elsewhere, so darkening leaves the rest
// alone): white, which darkens nothing, but for a soft fold along the diagonal and
// a shade towards the corner.
void buttonShadow(QPainter& p, qreal w, qreal h) {
  const QPainterPath triangle = cornerTriangle(w, h);
  p.fillPath(triangle, Qt::white);
  QLinearGradient fold(QPointF(w / 2, h / 2), QPointF(w / 2 + 14, h / 2 + 14));
  fold.setColorAt(0.0, QColor(120, 120, 120));
  fold.setColorAt(1.0, Qt::white);
  p.fillPath(triangle, fold);
  QRadialGradient corner(QPointF(w, h), w * 0.5);
  corner.setColorAt(0.0, QColor(200, 200, 200));
  corner.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.fillPath(triangle, corner);
}

// Dark brown paper with a rounded top edge, lighter at the top, and a coral rule:
// the panel's grey titles and names read on it.
void panelPaper(QPainter& p, qreal w, qreal h) {
  QPainterPath sheet;
  sheet.addRoundedRect(QRectF(0, 0, w, h + 20), 14, 14);
  QLinearGradient shade(QPointF(0, 0), QPointF(0, h));
  shade.setColorAt(0.0, kBrown.lighter(135));
  shade.setColorAt(0.25, kBrown);
  shade.setColorAt(1.0, kBrown.darker(130));
  p.fillPath(sheet, shade);
  p.setPen(QPen(QColor(kCoral.red(), kCoral.green(), kCoral.blue(), 170), 2));
  p.drawLine(QPointF(24, 8), QPointF(w - 24, 8));
}

void closeButton(QPainter& p, qreal w, qreal h) { crossDisc(p, w, h, kCream, kBrown, 1, 0.32, 0.1); }

void iconTile(QPainter& p, qreal w, qreal h) {
  QPainterPath tile;
  tile.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 10, 10);
  QLinearGradient shade(QPointF(0, 0), QPointF(0, h));
  shade.setColorAt(0.0, kSand.lighter(108));
  shade.setColorAt(1.0, kSand.darker(110));
  p.fillPath(tile, shade);
  p.setPen(QPen(QColor(0, 0, 0, 40), 1));
  p.drawPath(tile);
}

}  // namespace

std::map<QString, std::function<QImage()>> PromoPictures::all() {
  Makers out;
  addBothScales(out, QStringLiteral("moreapps-bt-dark"), 80, 80, buttonDark);
  addBothScales(out, QStringLiteral("moreapps-bt-shadow"), 80, 80, buttonShadow);
  addBothScales(out, QStringLiteral("moreapps-background"), 320, 405, panelPaper);
  addBothScales(out, QStringLiteral("moreapps-background-ipad"), 768, 949, panelPaper);
  addBothScales(out, QStringLiteral("moreapps-bt-close"), 30, 30, closeButton);
  addBothScales(out, QStringLiteral("moreapps-icon-background"), 55, 55, iconTile);
  return out;
}

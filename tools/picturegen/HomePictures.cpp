#include "HomePictures.h"
#include "PaintSupport.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace PaintSupport;

namespace {

const QColor kSand(0xE9, 0xD3, 0xB8);

// The home screen's opaque pictures sit on the cream background without alpha.
QImage paintHome(qreal w, qreal h, qreal scale, const Draw& draw, bool opaque) {
  return opaque ? PaintSupport::paint(w, h, scale, draw, kCream, QImage::Format_RGB32)
                : PaintSupport::paint(w, h, scale, draw);
}

// Adds "name" at 1x and "name@2x" drawn by the same code.
void addBoth(std::map<QString, std::function<QImage()>>& out, const QString& base, const QString& ext, qreal w,
             qreal h, const Draw& draw, bool opaque = false) {
  out[base + ext] = [=] { return paintHome(w, h, 1.0, draw, opaque); };
  out[base + "@2x" + ext] = [=] { return paintHome(w, h, 2.0, draw, opaque); };
}

// Dark brown outside a quarter circle: the window's rounded corner.
Draw corner(bool right, bool bottom) {
  return [=](QPainter& p, qreal w, qreal h) {
    QPainterPath outside;
    outside.addRect(0, 0, w, h);
    QPainterPath round;
    const QPointF c(right ? 0 : w, bottom ? 0 : h);
    round.addEllipse(c, w, h);
    p.fillPath(outside.subtracted(round), kBrown);
  };
}

// The photo frame: a soft coral border with rounded inner corners around a hole.
Draw frame(qreal border) {
  return [=](QPainter& p, qreal w, qreal h) {
    QPainterPath outer;
    outer.addRoundedRect(QRectF(0, 0, w, h), border * 1.6, border * 1.6);
    QPainterPath hole;
    hole.addRoundedRect(QRectF(border, border, w - 2 * border, h - 2 * border), border, border);
    p.fillPath(outer.subtracted(hole), kCoral);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(border - 0.5, border - 0.5, w - 2 * border + 1, h - 2 * border + 1), border, border);
  };
}

void drawTitle(QPainter& p, const QRectF& r, qreal size) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(qRound(size));
  p.setFont(font);
  p.setPen(kBrown);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("Tarvek"));
}

// A round face with puffed cheeks: the product's mark beside the title.
void drawFaceMark(QPainter& p, QPointF c, qreal r) {
  p.setPen(Qt::NoPen);
  p.setBrush(kCoral);
  p.drawEllipse(c, r * 1.15, r);
  p.setBrush(kCream);
  p.drawEllipse(c + QPointF(-r * 0.38, -r * 0.2), r * 0.14, r * 0.14);
  p.drawEllipse(c + QPointF(r * 0.38, -r * 0.2), r * 0.14, r * 0.14);
  p.setPen(QPen(kCream, r * 0.12, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(c.x() - r * 0.35, c.y() - r * 0.05, r * 0.7, r * 0.5), 200 * 16, 140 * 16);
}

Draw logo() {
  return [](QPainter& p, qreal w, qreal h) {
    drawFaceMark(p, QPointF(h * 0.55, h / 2), h * 0.4);
    drawTitle(p, QRectF(h * 0.9, 0, w - h * 0.9, h), h * 0.62);
  };
}

Draw info() {
  return [](QPainter& p, qreal w, qreal h) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBrown);
    p.drawEllipse(QRectF(1, 1, w - 2, h - 2));
    p.setBrush(kCream);
    p.drawEllipse(QPointF(w / 2, h * 0.3), w * 0.07, w * 0.07);
    p.drawRoundedRect(QRectF(w * 0.44, h * 0.42, w * 0.12, h * 0.36), w * 0.05, w * 0.05);
  };
}

void cameraIcon(QPainter& p, QPointF c, qreal s, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(c.x() - s, c.y() - s * 0.6, 2 * s, s * 1.4), s * 0.25, s * 0.25);
  p.drawRoundedRect(QRectF(c.x() - s * 0.4, c.y() - s * 0.85, s * 0.8, s * 0.4), s * 0.12, s * 0.12);
  p.setBrush(color == kCream ? kCoral : kCream);
  p.drawEllipse(c + QPointF(0, s * 0.1), s * 0.45, s * 0.45);
  p.setBrush(color);
  p.drawEllipse(c + QPointF(0, s * 0.1), s * 0.25, s * 0.25);
}

// The start button: a coral pill with a camera and a plus, "take a new photo".
Draw start() {
  return [](QPainter& p, qreal w, qreal h) {
    p.setPen(Qt::NoPen);
    p.setBrush(kCoral);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), h / 2 - 1, h / 2 - 1);
    cameraIcon(p, QPointF(w / 2 - h * 0.3, h / 2), h * 0.3, kCream);
    p.setPen(QPen(kCream, h * 0.09, Qt::SolidLine, Qt::RoundCap));
    const QPointF plus(w / 2 + h * 0.45, h / 2);
    p.drawLine(plus + QPointF(-h * 0.16, 0), plus + QPointF(h * 0.16, 0));
    p.drawLine(plus + QPointF(0, -h * 0.16), plus + QPointF(0, h * 0.16));
  };
}

void videoIcon(QPainter& p, QPointF c, qreal s) {
  p.setPen(Qt::NoPen);
  p.setBrush(kCream);
  p.drawRoundedRect(QRectF(c.x() - s, c.y() - s * 0.55, s * 1.35, s * 1.1), s * 0.2, s * 0.2);
  QPolygonF lens;
  lens << QPointF(c.x() + s * 0.45, c.y()) << QPointF(c.x() + s, c.y() - s * 0.45)
       << QPointF(c.x() + s, c.y() + s * 0.45);
  p.drawPolygon(lens);
  p.setBrush(kCoral);
  p.drawEllipse(QPointF(c.x() - s * 0.65, c.y() - s * 0.25), s * 0.12, s * 0.12);
}

Draw live(bool tile) {
  return [=](QPainter& p, qreal w, qreal h) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBrown);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), tile ? 22 : h / 2 - 1, tile ? 22 : h / 2 - 1);
    videoIcon(p, QPointF(w / 2, h / 2), std::min(w, h) * 0.3);
  };
}

// The tablet's source tiles: camera, a stack of photos, and the social album.
Draw tile(int kind) {
  return [=](QPainter& p, qreal w, qreal h) {
    p.setPen(Qt::NoPen);
    p.setBrush(kind == 2 ? kBrown : kCoral);
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 22, 22);
    const QPointF c(w / 2, h / 2);
    const qreal s = w * 0.28;
    if (kind == 0) {
      cameraIcon(p, c, s, kCream);
    } else if (kind == 1) {
      for (int i = 2; i >= 0; --i) {
        p.save();
        p.translate(c);
        p.rotate(-12 + 12 * i);
        p.setBrush(i == 0 ? kCream : kSand);
        p.drawRoundedRect(QRectF(-s * 0.8, -s, s * 1.6, s * 2), s * 0.12, s * 0.12);
        p.restore();
      }
      p.setBrush(kCoral);
      p.drawEllipse(c + QPointF(0, -s * 0.25), s * 0.35, s * 0.35);
      p.drawChord(QRectF(c.x() - s * 0.6, c.y() + s * 0.2, s * 1.2, s), 0, 180 * 16);
    } else {
      p.setBrush(kCream);
      p.drawEllipse(c, s, s);
      QFont font(QStringLiteral("DejaVu Sans"));
      font.setBold(true);
      font.setPixelSize(qRound(s * 1.5));
      p.setFont(font);
      p.setPen(kBrown);
      p.drawText(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s), Qt::AlignCenter, QStringLiteral("f"));
    }
  };
}

// A placeholder portrait: a flat cartoon face; the odd pictures are the face as it
// is, the even ones the same face fattened, as a result of the library would be.
Draw portrait(int k) {
  return [=](QPainter& p, qreal w, qreal h) {
    const int person = (k - 1) / 2;
    const bool fat = k % 2 == 0;
    const QColor backgrounds[] = {QColor(0xF3, 0xC9, 0x9F), QColor(0xB9, 0xD7, 0xC8), QColor(0xC9, 0xC3, 0xE6)};
    const QColor skins[] = {QColor(0xF1, 0xC9, 0xA8), QColor(0xC6, 0x8E, 0x62), QColor(0xE8, 0xB9, 0x94)};
    const QColor hairs[] = {kBrown, QColor(0x1E, 0x17, 0x12), QColor(0xB0, 0x5A, 0x2E)};
    p.fillRect(QRectF(0, 0, w, h), backgrounds[person]);
    const QPointF c(w / 2, h * 0.48);
    const qreal fw = w * (fat ? 0.36 : 0.27);
    const qreal fh = h * (fat ? 0.27 : 0.25);
    // Shoulders.
    p.setPen(Qt::NoPen);
    p.setBrush(person == 1 ? kCoral : kBrown.lighter(160));
    p.drawRoundedRect(QRectF(w * (fat ? 0.08 : 0.14), h * 0.78, w * (fat ? 0.84 : 0.72), h * 0.4), w * 0.2, w * 0.2);
    p.setBrush(skins[person]);
    p.drawRect(QRectF(c.x() - w * 0.08, c.y() + fh * 0.7, w * 0.16, h * 0.15));
    // Hair behind, face, hair on top.
    p.setBrush(hairs[person]);
    if (person == 2) p.drawEllipse(QPointF(c.x(), c.y() + fh * 0.1), fw * 1.15, fh * 1.2);
    p.setBrush(skins[person]);
    p.drawEllipse(c, fw, fh);
    if (fat) {
      p.drawEllipse(QPointF(c.x(), c.y() + fh * 0.85), fw * 0.6, fh * 0.3);
      p.setPen(QPen(skins[person].darker(125), w * 0.012));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(c.x() - fw * 0.45, c.y() + fh * 0.75, fw * 0.9, fh * 0.35), 200 * 16, 140 * 16);
      p.setPen(Qt::NoPen);
    }
    p.setBrush(hairs[person]);
    QPainterPath hair;
    hair.moveTo(c.x() - fw * 1.02, c.y() - fh * 0.1);
    hair.cubicTo(c.x() - fw, c.y() - fh * 1.4, c.x() + fw, c.y() - fh * 1.4, c.x() + fw * 1.02, c.y() - fh * 0.1);
    hair.cubicTo(c.x() + fw * 0.6, c.y() - fh * 0.7, c.x() - fw * 0.4, c.y() - fh * 0.8, c.x() - fw * 1.02,
                 c.y() - fh * 0.1);
    p.drawPath(hair);
    // Eyes, cheeks and mouth.
    const qreal eyeY = c.y() - fh * 0.05;
    const qreal eyeDx = w * 0.1;
    p.setBrush(kBrown);
    p.drawEllipse(QPointF(c.x() - eyeDx, eyeY), w * 0.022, w * 0.026);
    p.drawEllipse(QPointF(c.x() + eyeDx, eyeY), w * 0.022, w * 0.026);
    QColor blush = kCoral;
    blush.setAlpha(fat ? 120 : 70);
    p.setBrush(blush);
    const qreal cheek = fat ? 0.62 : 0.55;
    p.drawEllipse(QPointF(c.x() - fw * cheek, c.y() + fh * 0.3), w * (fat ? 0.07 : 0.045), w * 0.04);
    p.drawEllipse(QPointF(c.x() + fw * cheek, c.y() + fh * 0.3), w * (fat ? 0.07 : 0.045), w * 0.04);
    p.setPen(QPen(kBrown, w * 0.016, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const qreal mw = w * (fat ? 0.16 : 0.12);
    p.drawArc(QRectF(c.x() - mw / 2, c.y() + fh * 0.3, mw, fh * 0.3), 200 * 16, 140 * 16);
  };
}

}  // namespace

std::map<QString, std::function<QImage()>> HomePictures::all() {
  std::map<QString, std::function<QImage()>> out;
  const char* corners[] = {"corner-top-left", "corner-top-right", "corner-bottom-left", "corner-bottom-right"};
  for (int i = 0; i < 4; ++i) addBoth(out, corners[i], ".png", 8, 8, corner(i % 2 == 1, i >= 2));
  addBoth(out, "home-frame", ".png", 274, 362, frame(10));
  addBoth(out, "home-frame-ipad", ".png", 354, 682, frame(10));
  addBoth(out, "home-logo", ".png", 170, 40, logo());
  addBoth(out, "home-logo-ipad", ".png", 300, 70, logo());
  addBoth(out, "home-info", ".png", 30, 30, info());
  addBoth(out, "home-info-ipad", ".png", 44, 44, info());
  addBoth(out, "home-start", ".png", 170, 50, start());
  addBoth(out, "home-live", ".png", 96, 50, live(false));
  addBoth(out, "home-live-ipad", ".png", 110, 110, live(true));
  addBoth(out, "home-camera-ipad", ".png", 110, 110, tile(0));
  addBoth(out, "home-library-ipad", ".png", 110, 110, tile(1));
  addBoth(out, "home-facebook-ipad", ".png", 110, 110, tile(2));
  for (int k = 1; k <= 4; ++k) addBoth(out, QStringLiteral("home-default-%1").arg(k), ".jpg", 110, 165, portrait(k), true);
  for (int k = 1; k <= 6; ++k)
    addBoth(out, QStringLiteral("home-default-%1-ipad").arg(k), ".jpg", 150, 200, portrait(k), true);
  return out;
}

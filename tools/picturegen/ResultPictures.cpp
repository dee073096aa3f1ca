#include "ResultPictures.h"
#include "PaintSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>
#include <vector>

using namespace PaintSupport;

namespace {

const QColor kDeepCoral(0xC9, 0x5A, 0x44);
const QColor kBun(0xE9, 0xA8, 0x5C);
const QColor kLettuce(0x8D, 0xB8, 0x5A);
const QColor kCheese(0xF4, 0xC4, 0x42);
const QColor kPatty(0x7A, 0x4A, 0x30);

struct Picture {
  const char* name;
  qreal w, h;
  Draw draw;
};

// Stage drapes: a cream backdrop behind two coral curtains gathered to the sides,
// a valance along the top and soft folds; a clear middle for the spinner.
void curtain(QPainter& p, qreal w, qreal h) {
  p.fillRect(QRectF(0, 0, w, h), kCream);
  QRandomGenerator rng(7);
  const qreal valance = h * 0.09;
  for (int side = 0; side < 2; ++side) {
    const qreal inner = side == 0 ? w * 0.30 : w * 0.70;
    const qreal outer = side == 0 ? 0.0 : w;
    QPainterPath drape;
    drape.moveTo(outer, 0);
    drape.lineTo(inner, 0);
    drape.cubicTo(inner, h * 0.45, (inner + outer) / 2 + (side == 0 ? 12 : -12), h * 0.7, (inner + outer) / 2, h);
    drape.lineTo(outer, h);
    drape.closeSubpath();
    p.fillPath(drape, kCoral);
    p.save();
    p.setClipPath(drape);
    const int folds = 5;
    for (int i = 0; i < folds; ++i) {
      const qreal t = (i + 0.5) / folds;
      const qreal x = outer + (inner - outer) * t;
      QColor shade = kDeepCoral;
      shade.setAlpha(90 + static_cast<int>(rng.bounded(60)));
      p.setPen(QPen(shade, w * 0.018, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(x, valance), QPointF(outer + ((inner + outer) / 2 - outer) * t, h));
    }
    p.restore();
    // The tie-back that gathers the drape.
    const qreal tieX = side == 0 ? w * 0.12 : w * 0.88;
    p.setPen(Qt::NoPen);
    p.setBrush(kBrown);
    p.drawRoundedRect(QRectF(tieX - w * 0.07, h * 0.62, w * 0.14, h * 0.018), 3, 3);
  }
  QPainterPath top;
  top.moveTo(0, 0);
  top.lineTo(w, 0);
  top.lineTo(w, valance);
  const int scallops = 8;
  for (int i = scallops; i > 0; --i) {
    const qreal x0 = w * i / scallops;
    const qreal x1 = w * (i - 1) / scallops;
    top.quadTo((x0 + x1) / 2, valance + h * 0.035, x1, valance);
  }
  top.closeSubpath();
  p.fillPath(top, kDeepCoral);
  p.setPen(QPen(kBrown, h * 0.008));
  p.drawLine(QPointF(0, h * 0.006), QPointF(w, h * 0.006));
}

// The spinner: a burger built up layer by layer over frames 1 to 5 on a cream disc.
Draw hamburger(int layers) {
  return [layers](QPainter& p, qreal w, qreal h) {
    const qreal cx = w / 2, cy = h / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF9, 0xF1, 235));
    p.drawEllipse(QPointF(cx, cy), w * 0.48, h * 0.48);
    const qreal bw = w * 0.62;
    const qreal x0 = cx - bw / 2;
    p.setBrush(kBun);
    p.drawRoundedRect(QRectF(x0, cy + h * 0.12, bw, h * 0.11), h * 0.05, h * 0.05);  // bottom bun
    if (layers >= 2) {
      p.setBrush(kPatty);
      p.drawRoundedRect(QRectF(x0 - w * 0.02, cy + h * 0.03, bw + w * 0.04, h * 0.10), h * 0.05, h * 0.05);
    }
    if (layers >= 3) {
      p.setBrush(kCheese);
      QPainterPath cheese;
      cheese.moveTo(x0, cy + h * 0.02);
      cheese.lineTo(x0 + bw, cy + h * 0.02);
      cheese.lineTo(x0 + bw * 0.7, cy + h * 0.08);
      cheese.lineTo(x0 + bw * 0.55, cy + h * 0.02);
      cheese.closeSubpath();
      p.drawPath(cheese);
      p.drawRect(QRectF(x0, cy - h * 0.005, bw, h * 0.03));
    }
    if (layers >= 4) {
      p.setBrush(kLettuce);
      QPainterPath leaf;
      leaf.moveTo(x0 - w * 0.03, cy - h * 0.01);
      for (int i = 0; i <= 8; ++i) {
        const qreal x = x0 - w * 0.03 + (bw + w * 0.06) * i / 8.0;
        leaf.lineTo(x, cy - h * (i % 2 ? 0.07 : 0.035));
      }
      leaf.lineTo(x0 + bw + w * 0.03, cy + h * 0.005);
      leaf.lineTo(x0 - w * 0.03, cy + h * 0.005);
      leaf.closeSubpath();
      p.drawPath(leaf);
    }
    if (layers >= 5) {
      p.setBrush(kBun);
      QPainterPath crown;
      crown.moveTo(x0, cy - h * 0.06);
      crown.cubicTo(x0, cy - h * 0.30, x0 + bw, cy - h * 0.30, x0 + bw, cy - h * 0.06);
      crown.closeSubpath();
      p.drawPath(crown);
      p.setBrush(kCream);
      for (const QPointF s : {QPointF(-0.12, -0.2), QPointF(0.02, -0.24), QPointF(0.14, -0.18)}) {
        p.drawEllipse(QPointF(cx + s.x() * w, cy + s.y() * h), w * 0.02, h * 0.012);
      }
    }
  };
}

// The shake hint: a rounded coral label with a phone between two wiggle marks.
void shakeHint(QPainter& p, qreal w, qreal h) {
  p.setPen(Qt::NoPen);
  QColor shadow = kBrown;
  shadow.setAlpha(60);
  p.setBrush(shadow);
  p.drawRoundedRect(QRectF(3, 4, w - 4, h - 4), 16, 16);
  p.setBrush(kCoral);
  p.drawRoundedRect(QRectF(1, 1, w - 4, h - 4), 16, 16);
  const qreal cx = w / 2, cy = h / 2 - 1;
  p.save();
  p.translate(cx, cy);
  p.rotate(-12);
  p.setBrush(kCream);
  p.drawRoundedRect(QRectF(-13, -22, 26, 44), 5, 5);
  p.setBrush(kCoral);
  p.drawRoundedRect(QRectF(-9, -16, 18, 28), 2, 2);
  p.setBrush(kCream);
  p.drawEllipse(QPointF(0, 17), 2, 2);
  p.restore();
  p.setPen(QPen(kCream, 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  for (const qreal s : {-1.0, 1.0}) {
    for (int i = 0; i < 2; ++i) {
      const qreal r = 24 + i * 8;
      const QRectF arc(cx - r, cy - r, 2 * r, 2 * r);
      p.drawArc(arc, static_cast<int>((s < 0 ? 150 : -30) * 16), 60 * 16);
    }
  }
}

// The bar buttons: a coral disc with a cream symbol; the symbols are drawn in a
// 24-unit box centred on the disc.
using Symbol = std::function<void(QPainter&)>;

Draw button(Symbol symbol) {
  return [symbol](QPainter& p, qreal w, qreal h) {
    p.setPen(Qt::NoPen);
    p.setBrush(kCoral);
    const qreal r = std::min(w, h) / 2 - 2;
    p.drawEllipse(QPointF(w / 2, h / 2), r, r);
    p.save();
    p.translate(w / 2, h / 2);
    p.scale(r / 17.0, r / 17.0);
    p.setPen(QPen(kCream, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    symbol(p);
    p.restore();
  };
}

void homeSymbol(QPainter& p) {
  QPainterPath house;
  house.moveTo(-9, -1);
  house.lineTo(0, -9);
  house.lineTo(9, -1);
  house.moveTo(-6, -3);
  house.lineTo(-6, 8);
  house.lineTo(6, 8);
  house.lineTo(6, -3);
  p.drawPath(house);
  p.drawLine(QPointF(-1.5, 8), QPointF(-1.5, 3));
  p.drawLine(QPointF(1.5, 3), QPointF(1.5, 8));
  p.drawLine(QPointF(-1.5, 3), QPointF(1.5, 3));
}

void deleteSymbol(QPainter& p) {
  p.drawLine(QPointF(-8, -6), QPointF(8, -6));
  p.drawLine(QPointF(-3, -9), QPointF(3, -9));
  QPainterPath bin;
  bin.moveTo(-6, -6);
  bin.lineTo(-5, 9);
  bin.lineTo(5, 9);
  bin.lineTo(6, -6);
  p.drawPath(bin);
  p.drawLine(QPointF(-2, -2), QPointF(-2, 5));
  p.drawLine(QPointF(2, -2), QPointF(2, 5));
}

void shareSymbol(QPainter& p) {
  QPainterPath tray;
  tray.moveTo(-8, 0);
  tray.lineTo(-8, 8);
  tray.lineTo(8, 8);
  tray.lineTo(8, 0);
  p.drawPath(tray);
  p.drawLine(QPointF(0, 4), QPointF(0, -9));
  p.drawLine(QPointF(-4.5, -5), QPointF(0, -9.5));
  p.drawLine(QPointF(4.5, -5), QPointF(0, -9.5));
}

void mailSymbol(QPainter& p) {
  p.drawRoundedRect(QRectF(-9, -6.5, 18, 13), 1.5, 1.5);
  p.drawPolyline(QPolygonF({QPointF(-9, -6), QPointF(0, 1.5), QPointF(9, -6)}));
}

void switchSymbol(QPainter& p) {
  p.drawArc(QRectF(-8, -8, 16, 16), 30 * 16, 150 * 16);
  p.drawArc(QRectF(-8, -8, 16, 16), 210 * 16, 150 * 16);
  p.drawPolyline(QPolygonF({QPointF(3.5, -9.5), QPointF(7.5, -4.5), QPointF(1.5, -3)}));
  p.drawPolyline(QPolygonF({QPointF(-3.5, 9.5), QPointF(-7.5, 4.5), QPointF(-1.5, 3)}));
}

void tweetSymbol(QPainter& p) {
  // A small bird.
  QPainterPath bird;
  bird.moveTo(-9, 3);
  bird.cubicTo(-4, 9, 7, 6, 8, -4);
  bird.lineTo(10, -7);
  bird.lineTo(7, -6.5);
  bird.cubicTo(5, -10, -1, -8, 1, -2);
  bird.cubicTo(-3, -2, -6, -4, -8, -7);
  bird.cubicTo(-9, -3, -7, 0, -5, 1);
  bird.closeSubpath();
  p.setBrush(kCream);
  p.setPen(Qt::NoPen);
  p.drawPath(bird);
}

void filtersSymbol(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(-3, -2.5), 5.5, 5.5);
  p.drawEllipse(QPointF(3, -2.5), 5.5, 5.5);
  p.drawEllipse(QPointF(0, 3), 5.5, 5.5);
}

void facebookSymbol(QPainter& p) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(20);
  p.setFont(font);
  p.setPen(kCream);
  p.drawText(QRectF(-10, -12, 20, 24), Qt::AlignCenter, QStringLiteral("f"));
}

}  // namespace

namespace ResultPictures {

std::map<QString, std::function<QImage()>> all() {
  const qreal t = 60.0 / 44.0;  // tablet buttons are 60 pt
  std::vector<Picture> pictures = {
      {"result-rideau", 320, 568, curtain},
      {"result-rideau-ipad", 768, 1024, curtain},
      {"result-shake", 110, 80, shakeHint},
  };
  for (int i = 1; i <= 5; ++i) {
    static const char* kNames[] = {"hamburger1", "hamburger2", "hamburger3", "hamburger4", "hamburger5"};
    pictures.push_back({kNames[i - 1], 95, 95, hamburger(i)});
  }
  const struct {
    const char* name;
    const char* tablet;
    Symbol symbol;
  } buttons[] = {
      {"result-bt-home", "result-bt-home-ipad", homeSymbol},
      {"result-bt-delete", "result-bt-delete-ipad", deleteSymbol},
      {"result-bt-share", "result-bt-share-ipad", shareSymbol},
      {"result-bt-mail", "result-bt-mail-ipad", mailSymbol},
      {"result-bt-switch", "result-bt-switch-ipad", switchSymbol},
      {"result-bt-tweet", "result-bt-tweet-ipad", tweetSymbol},
      {"result-bt-filters", "result-bt-filters-ipad", filtersSymbol},
      {"result-bt-facebook", "result-bt-facebook-ipad", facebookSymbol},
  };
  for (const auto& b : buttons) {
    pictures.push_back({b.name, 44, 44, button(b.symbol)});
    pictures.push_back({b.tablet, 44 * t, 44 * t, button(b.symbol)});
  }
  std::map<QString, std::function<QImage()>> out;
  for (const Picture& pic : pictures) addBothScales(out, QString::fromLatin1(pic.name), pic.w, pic.h, pic.draw);
  return out;
}

}  // namespace ResultPictures

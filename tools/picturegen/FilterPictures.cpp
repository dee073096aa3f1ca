#include "FilterPictures.h"
#include "PaintSupport.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <vector>

using namespace PaintSupport;

namespace {

const QColor kSkin(0xF2, 0xC4, 0xA0);
const QColor kSkinShade(0xD9, 0x9F, 0x7E);

QFont font(qreal pixelSize, bool bold = true) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(qMax(1, qRound(pixelSize)));
  f.setBold(bold);
  return f;
}

// What makes each filter's face different.
struct Face {
  qreal width = 1.0;  // face width relative to a plain face
  int chins = 1;
  bool grey = false, wrinkles = false, bald = false, crooked = false, moustache = false, glamour = false;
  QColor tint = kCoral;  // the card's background accent
};

void drawFace(QPainter& p, qreal w, qreal h, const Face& f) {
  // Card.
  QLinearGradient card(0, 0, 0, h);
  card.setColorAt(0, kCream);
  card.setColorAt(1, f.tint.lighter(135));
  p.setPen(Qt::NoPen);
  p.setBrush(card);
  p.drawRoundedRect(QRectF(0, 0, w, h), w * 0.16, w * 0.16);

  const qreal cx = w / 2, cy = h * 0.5, fw = w * 0.36 * f.width, fh = h * 0.40;
  // Hair behind the face.
  if (!f.bald) {
    p.setBrush(f.glamour ? QColor(0x8A, 0x4B, 0x2A) : f.grey ? QColor(0xC9, 0xC3, 0xBC) : QColor(0x5A, 0x3A, 0x28));
    if (f.glamour)
      p.drawEllipse(QRectF(cx - fw * 1.15, cy - fh * 1.15, fw * 2.3, fh * 2.5));
    else
      p.drawEllipse(QRectF(cx - fw * 1.02, cy - fh * 1.12, fw * 2.04, fh * 1.3));
  }
  // Chins below the face.
  p.setBrush(kSkin);
  for (int i = f.chins; i >= 1; --i)
    p.drawEllipse(QRectF(cx - fw * (0.62 - 0.08 * i), cy + fh * (0.45 + 0.22 * i), fw * (1.24 - 0.16 * i), fh * 0.5));
  // Face.
  QRadialGradient skin(QPointF(cx - fw * 0.3, cy - fh * 0.3), fw * 1.6);
  skin.setColorAt(0, kSkin.lighter(106));
  skin.setColorAt(1, kSkinShade);
  p.setBrush(skin);
  p.drawEllipse(QRectF(cx - fw, cy - fh, fw * 2, fh * 2));
  if (f.bald) {
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(cx - fw * 0.45, cy - fh * 0.92, fw * 0.6, fh * 0.3));
  }
  // Chin folds.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kSkinShade.darker(115), w * 0.018, Qt::SolidLine, Qt::RoundCap));
  for (int i = 1; i <= f.chins; ++i)
    p.drawArc(QRectF(cx - fw * 0.5, cy + fh * (0.55 + 0.22 * (i - 1)), fw, fh * 0.4), 200 * 16, 140 * 16);
  // Cheeks.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE8, 0x73, 0x5A, 90));
  p.drawEllipse(QRectF(cx - fw * 0.85, cy + fh * 0.05, fw * 0.5, fh * 0.32));
  p.drawEllipse(QRectF(cx + fw * 0.35, cy + fh * 0.05, fw * 0.5, fh * 0.32));
  // Eyes.
  const qreal tilt = f.crooked ? fh * 0.08 : 0.0;
  p.setBrush(kBrown);
  const qreal er = w * (f.crooked ? 0.034 : 0.03);
  p.drawEllipse(QPointF(cx - fw * 0.38, cy - fh * 0.12 - tilt), er * (f.crooked ? 1.4 : 1.0), er);
  p.drawEllipse(QPointF(cx + fw * 0.38, cy - fh * 0.12 + tilt), er, er);
  if (f.glamour) {
    p.setPen(QPen(kBrown, w * 0.012));
    p.drawLine(QPointF(cx - fw * 0.5, cy - fh * 0.2), QPointF(cx - fw * 0.56, cy - fh * 0.28));
    p.drawLine(QPointF(cx + fw * 0.5, cy - fh * 0.2), QPointF(cx + fw * 0.56, cy - fh * 0.28));
  }
  if (f.wrinkles) {
    p.setPen(QPen(kSkinShade.darker(125), w * 0.012, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
      p.drawArc(QRectF(cx - fw * 0.45, cy - fh * (0.75 - 0.1 * i), fw * 0.9, fh * 0.3), 30 * 16, 120 * 16);
  }
  // Mouth.
  p.setPen(QPen(f.glamour ? QColor(0xC8, 0x2E, 0x4A) : kBrown, w * (f.glamour ? 0.035 : 0.022), Qt::SolidLine,
                Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(cx - fw * 0.3, cy + fh * 0.12 + tilt, fw * 0.6, fh * 0.3), 200 * 16, 140 * 16);
  if (f.moustache) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4A, 0x2E, 0x1E));
    QPainterPath m;
    m.moveTo(cx, cy + fh * 0.15);
    m.cubicTo(cx - fw * 0.2, cy + fh * 0.02, cx - fw * 0.55, cy + fh * 0.1, cx - fw * 0.6, cy + fh * 0.3);
    m.cubicTo(cx - fw * 0.4, cy + fh * 0.22, cx - fw * 0.2, cy + fh * 0.28, cx, cy + fh * 0.2);
    m.cubicTo(cx + fw * 0.2, cy + fh * 0.28, cx + fw * 0.4, cy + fh * 0.22, cx + fw * 0.6, cy + fh * 0.3);
    m.cubicTo(cx + fw * 0.55, cy + fh * 0.1, cx + fw * 0.2, cy + fh * 0.02, cx, cy + fh * 0.15);
    p.drawPath(m);
  }
}

Draw face(Face f) {
  return [f](QPainter& p, qreal w, qreal h) { drawFace(p, w, h, f); };
}

// A sibling product's icon: a rounded square in its colour with its initial.
Draw appIcon(QColor color, QChar initial) {
  return [color, initial](QPainter& p, qreal w, qreal h) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, color.lighter(120));
    g.setColorAt(1, color);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, w, h), w * 0.2, w * 0.2);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QRectF(w * 0.1, h * 0.08, w * 0.8, h * 0.45));
    p.setPen(kCream);
    p.setFont(font(h * 0.55));
    p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QString(initial));
  };
}

void lock(QPainter& p, qreal w, qreal h) {
  p.setPen(QPen(kCream, w * 0.08));
  p.setBrush(kCoral);
  p.drawEllipse(QRectF(w * 0.04, h * 0.04, w * 0.92, h * 0.92));
  p.setPen(QPen(kCream, w * 0.09, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(w * 0.36, h * 0.22, w * 0.28, h * 0.34), 0, 180 * 16);
  p.drawLine(QPointF(w * 0.36, h * 0.39), QPointF(w * 0.36, h * 0.45));
  p.drawLine(QPointF(w * 0.64, h * 0.39), QPointF(w * 0.64, h * 0.45));
  p.setPen(Qt::NoPen);
  p.setBrush(kCream);
  p.drawRoundedRect(QRectF(w * 0.28, h * 0.44, w * 0.44, h * 0.32), w * 0.05, w * 0.05);
  p.setBrush(kCoral);
  p.drawEllipse(QPointF(w * 0.5, h * 0.58), w * 0.05, w * 0.05);
}

void stripBackground(QPainter& p, qreal w, qreal h) {
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, QColor(0x5A, 0x40, 0x31));
  g.setColorAt(0.08, QColor(0x4A, 0x34, 0x28));
  g.setColorAt(1, kBrown);
  p.fillRect(QRectF(0, 0, w, h), g);
  // A few soft warm spots, from a fixed seed, so the panel is not flat.
  QRandomGenerator random(108);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 14; ++i) {
    const qreal x = random.bounded(w), y = random.bounded(h), r = 20 + random.bounded(40.0);
    QRadialGradient spot(QPointF(x, y), r);
    spot.setColorAt(0, QColor(0xE8, 0x73, 0x5A, 26));
    spot.setColorAt(1, QColor(0xE8, 0x73, 0x5A, 0));
    p.setBrush(spot);
    p.drawEllipse(QPointF(x, y), r, r);
  }
  p.fillRect(QRectF(0, 0, w, 1), QColor(0xE8, 0x73, 0x5A, 160));
}

Draw pill(QColor fill, QColor border, qreal radius) {
  return [fill, border, radius](QPainter& p, qreal w, qreal h) {
    const qreal line = border.alpha() ? 2.0 : 0.0;
    p.setPen(line > 0 ? QPen(border, line) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(line / 2, line / 2, w - line, h - line), radius, radius);
  };
}

Draw roundGlyph(const std::function<void(QPainter&, qreal w, qreal h)>& glyph) {
  return [glyph](QPainter& p, qreal w, qreal h) {
    p.setPen(Qt::NoPen);
    p.setBrush(kCoral);
    p.drawEllipse(QRectF(w * 0.06, h * 0.06, w * 0.88, h * 0.88));
    p.setPen(QPen(kCream, w * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    glyph(p, w, h);
  };
}

Draw letterGlyph(const QString& text) {
  return roundGlyph([text](QPainter& p, qreal w, qreal h) {
    p.setFont(font(h * 0.55));
    p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, text);
  });
}

void header(QPainter& p, qreal w, qreal h) {
  p.fillRect(QRectF(0, 0, w, h), kCream);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE8, 0x73, 0x5A, 50));
  p.drawEllipse(QRectF(-w * 0.2, -h * 0.9, w * 1.4, h * 1.6));
  // The product's face, fattened, as the logo.
  p.save();
  p.translate(w / 2 - 45, 10);
  Face logo;
  logo.width = 1.25;
  logo.chins = 2;
  drawFace(p, 90, 90, logo);
  p.restore();
  p.setPen(kBrown);
  p.setFont(font(26));
  p.drawText(QRectF(0, 102, w, 34), Qt::AlignCenter, QStringLiteral("Tarvek"));
}

struct Picture {
  QString name;  // with extension
  qreal w, h;    // points
  Draw draw;
  bool opaque = false;
};

}  // namespace

namespace FilterPictures {

std::map<QString, std::function<QImage()>> all() {
  std::vector<Picture> pictures;
  const auto filter = [&pictures](const char* name, Face f) {
    pictures.push_back({QStringLiteral("filter-%1.png").arg(QLatin1String(name)), 85, 85, face(f)});
  };
  filter("chubby", {1.15, 2});
  filter("triple-chin", {1.2, 3, false, false, false, false, false, false, QColor(0xF0, 0x9A, 0x62)});
  filter("old-round", {1.15, 2, true, true, false, false, false, false, QColor(0xB8, 0x9C, 0x86)});
  filter("puffy", {1.25, 1, false, false, false, false, false, false, QColor(0xF2, 0xB0, 0x7A)});
  filter("round", {1.35, 1, false, false, false, false, false, false, QColor(0xE8, 0x90, 0x6A)});
  filter("bald-fat", {1.2, 2, false, false, true, false, false, false, QColor(0xD8, 0x8C, 0x6C)});
  filter("ugly-fat", {1.2, 2, false, false, false, true, false, false, QColor(0x9C, 0xA8, 0x6A)});
  filter("plump", {1.1, 2, false, false, false, false, false, false, QColor(0xF4, 0xA6, 0x8E)});
  filter("heavy", {1.3, 3, false, false, false, false, false, false, QColor(0xC8, 0x6A, 0x50)});
  filter("moustache", {1.15, 2, false, false, false, false, true, false, QColor(0xB0, 0x7A, 0x52)});
  filter("jowly", {1.25, 2, false, false, false, false, false, false, QColor(0xEA, 0x84, 0x70)});
  filter("stout", {1.2, 1, false, false, false, false, false, false, QColor(0xD0, 0x98, 0x70)});
  filter("portly", {1.28, 2, false, false, false, false, false, false, QColor(0xE0, 0x7C, 0x5E)});
  filter("glamour", {1.15, 2, false, false, false, false, false, true, QColor(0xE6, 0x86, 0x9A)});
  filter("big", {1.4, 2, false, false, false, false, false, false, QColor(0xF0, 0x80, 0x50)});

  const struct {
    const char* name;
    QColor color;
  } apps[] = {
      {"tarvek", kCoral},
      {"selvik", QColor(0x9A, 0x7B, 0x63)},
      {"dunmir", QColor(0xC9, 0x8B, 0x3E)},
      {"zorvan", QColor(0x7E, 0x8C, 0x4E)},
      {"fenwix", QColor(0x6B, 0x4A, 0x33)},
      {"ravelle", QColor(0xC8, 0x5A, 0x7A)},
      {"kaplin", QColor(0x4F, 0x7C, 0x86)},
      {"vesprane", QColor(0x8A, 0x5C, 0x9E)},
  };
  for (const auto& app : apps)
    pictures.push_back({QStringLiteral("icon_%1.png").arg(QLatin1String(app.name)), 57, 57,
                        appIcon(app.color, QChar(app.name[0]).toUpper())});
  // The application's own icon; the live screen's availability test reads it.
  pictures.push_back({QStringLiteral("Icon.png"), 57, 57, appIcon(kCoral, QChar('T'))});

  pictures.push_back({"filters-lock.png", 22, 22, lock});
  pictures.push_back({"result-filters-background.jpg", 320, 140, stripBackground, true});
  pictures.push_back({"result-filters-background-ipad.jpg", 768, 140, stripBackground, true});
  pictures.push_back({"share-button-bg.png", 30, 44, pill(kCoral, QColor(0xC9, 0x5A, 0x44), 12)});
  pictures.push_back({"infos-header.png", 320, 150, header});
  pictures.push_back({"infos-row-bg.png", 260, 40, pill(Qt::white, kCoral, 20)});
  pictures.push_back({"infos-bt-copyrights.png", 110, 28, pill(kCoral, QColor(Qt::transparent), 14)});
  pictures.push_back({"infos-bg-copyrights.png", 24, 24, pill(QColor(0xE6, 0xF3, 0xF6), kCoral, 6)});
  pictures.push_back({"infos-bt-back.png", 44, 44, roundGlyph([](QPainter& p, qreal w, qreal h) {
                        p.drawPolyline(QPolygonF{QPointF(w * 0.56, h * 0.3), QPointF(w * 0.38, h * 0.5),
                                                 QPointF(w * 0.56, h * 0.7)});
                      })});
  pictures.push_back({"infos-bt-close.png", 36, 36, roundGlyph([](QPainter& p, qreal w, qreal h) {
                        p.drawLine(QPointF(w * 0.35, h * 0.35), QPointF(w * 0.65, h * 0.65));
                        p.drawLine(QPointF(w * 0.65, h * 0.35), QPointF(w * 0.35, h * 0.65));
                      })});
  pictures.push_back({"infos-icon-site.png", 28, 28, roundGlyph([](QPainter& p, qreal w, qreal h) {
                        p.setPen(QPen(kCream, w * 0.06));
                        p.drawEllipse(QRectF(w * 0.28, h * 0.28, w * 0.44, h * 0.44));
                        p.drawEllipse(QRectF(w * 0.41, h * 0.28, w * 0.18, h * 0.44));
                        p.drawLine(QPointF(w * 0.28, h * 0.5), QPointF(w * 0.72, h * 0.5));
                      })});
  pictures.push_back({"infos-icon-facebook.png", 28, 28, letterGlyph(QStringLiteral("f"))});
  pictures.push_back({"infos-icon-twitter.png", 28, 28, letterGlyph(QStringLiteral("t"))});

  std::map<QString, std::function<QImage()>> out;
  for (const Picture& pic : pictures) {
    const qsizetype dot = pic.name.lastIndexOf('.');
    for (const qreal scale : {1.0, 2.0}) {
      const QString name = scale > 1.0 ? pic.name.left(dot) + "@2x" + pic.name.mid(dot) : pic.name;
      out.emplace(name, [pic, scale] { return paint(pic.w, pic.h, scale, pic.draw, pic.opaque ? kBrown : QColor(Qt::transparent)); });
    }
  }
  return out;
}

}  // namespace FilterPictures

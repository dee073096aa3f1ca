#include "MarkersPictures.h"
#include "PaintSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

using namespace PaintSupport;

namespace {

const QColor kSkin(0xF1, 0xC9, 0xA8);

// A pointer outline: a soft cream halo under a coral line, readable on any photo,
// and a dot on the exact point the marker stands for (the picture's centre).
void strokeMarker(QPainter& p, const QPainterPath& path, qreal width, qreal w, qreal h) {
  p.save();
  p.translate(w / 2.0, h / 2.0);
  QColor halo = kCream;
  halo.setAlpha(210);
  p.strokePath(path, QPen(halo, width + 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.strokePath(path, QPen(kCoral, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setPen(QPen(halo, 1.5));
  p.setBrush(kCoral);
  p.drawEllipse(QPointF(0, 0), 2.6 * width / 2.5, 2.6 * width / 2.5);
  p.restore();
}

// Shapes drawn about the centre in units where the phone pointer is 1.
QPainterPath eyeShape(qreal k) {
  QPainterPath path;
  path.addEllipse(QPointF(0, 0), 12 * k, 12 * k);
  for (int i = 0; i < 4; ++i) {
    const qreal a = i * M_PI / 2.0;
    path.moveTo(std::cos(a) * 15 * k, std::sin(a) * 15 * k);
    path.lineTo(std::cos(a) * 20 * k, std::sin(a) * 20 * k);
  }
  return path;
}

QPainterPath mouthShape(qreal k) {
  QPainterPath path;
  path.moveTo(-30 * k, 0);
  path.cubicTo(-18 * k, -13 * k, -8 * k, -12 * k, 0, -7 * k);
  path.cubicTo(8 * k, -12 * k, 18 * k, -13 * k, 30 * k, 0);
  path.cubicTo(18 * k, 15 * k, -18 * k, 15 * k, -30 * k, 0);
  path.moveTo(-30 * k, 0);
  path.lineTo(30 * k, 0);
  return path;
}

QPainterPath chinShape(qreal k) {
  QPainterPath path;
  path.moveTo(-26 * k, -14 * k);
  path.quadTo(0, 14 * k, 26 * k, -14 * k);
  return path;
}

QPainterPath earShape(qreal k) {  // the left ear: its rim bulges to the left
  QPainterPath path;
  path.moveTo(6 * k, -20 * k);
  path.cubicTo(-10 * k, -28 * k, -20 * k, -6 * k, -12 * k, 8 * k);
  path.cubicTo(-8 * k, 15 * k, -4 * k, 22 * k, 4 * k, 22 * k);
  path.moveTo(2 * k, -10 * k);
  path.cubicTo(-8 * k, -12 * k, -10 * k, 4 * k, -2 * k, 8 * k);
  return path;
}

QPainterPath eyebrowShape(qreal k) {  // the left eyebrow: its outer end lower
  QPainterPath path;
  path.moveTo(-26 * k, 7 * k);
  path.quadTo(-8 * k, -13 * k, 26 * k, -3 * k);
  return path;
}

QPainterPath noseShape(qreal k) {
  QPainterPath path;
  path.moveTo(-3 * k, -20 * k);
  path.cubicTo(-5 * k, -8 * k, -12 * k, 2 * k, -12 * k, 8 * k);
  path.cubicTo(-12 * k, 14 * k, -5 * k, 13 * k, 0, 11 * k);
  path.cubicTo(5 * k, 13 * k, 12 * k, 14 * k, 12 * k, 8 * k);
  return path;
}

Draw pointerDraw(std::function<QPainterPath(qreal)> shape, qreal k) {
  return [shape, k](QPainter& p, qreal w, qreal h) { strokeMarker(p, shape(k), 2.5 * k, w, h); };
}

// The lens: an opaque shape (mask) and its rim (overlay) of the same size.
QPainterPath lensShape(qreal w, qreal h, qreal lensW, qreal lensH) {
  QPainterPath path;
  const QRectF r((w - lensW) / 2.0, (h - lensH) / 2.0, lensW, lensH);
  if (lensW == lensH) path.addEllipse(r);
  else path.addRoundedRect(r, std::min(lensW, lensH) * 0.35, std::min(lensW, lensH) * 0.35);
  return path;
}

Draw maskDraw(qreal lensW, qreal lensH) {
  return [=](QPainter& p, qreal w, qreal h) { p.fillPath(lensShape(w, h, lensW, lensH), kCream); };
}

Draw overlayDraw(qreal lensW, qreal lensH) {
  return [=](QPainter& p, qreal w, qreal h) {
    const QPainterPath lens = lensShape(w, h, lensW, lensH);
    QColor shade = kBrown;
    shade.setAlpha(70);
    p.strokePath(lens, QPen(shade, 7));
    p.strokePath(lens, QPen(kCoral, 4));
    p.strokePath(lensShape(w, h, lensW - 6, lensH - 6), QPen(QColor(255, 255, 255, 120), 1.2));
    // A soft shine across the top left of the glass.
    p.save();
    p.setClipPath(lens);
    QColor shine(255, 255, 255, 60);
    p.setPen(QPen(shine, lensW * 0.08, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc((w - lensW) / 2.0 + lensW * 0.14, (h - lensH) / 2.0 + lensH * 0.14, lensW * 0.72,
                     lensH * 0.72);
    p.drawArc(arc, 100 * 16, 60 * 16);
    p.restore();
  };
}

void bubble(QPainter& p, qreal w, qreal h) { shadowedPill(p, QRectF(1, 0, w - 2, h - 2), kCoral, 90, 2); }

// The help drawings: a flat face with the features to place drawn in coral with
// a marker ring, the others in brown.
enum Feature { Eyes = 1, Ears = 2, Eyebrows = 4, Nose = 8, Mouth = 16, Chin = 32 };

Draw helpFace(int highlighted) {
  return [highlighted](QPainter& p, qreal w, qreal h) {
    const qreal cx = w / 2.0, cy = h / 2.0 + 1;
    const auto pen = [&](int feature, qreal width) {
      return QPen((highlighted & feature) ? kCoral : kBrown, (highlighted & feature) ? width * 1.6 : width,
                  Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };
    // Ears behind the face.
    p.setPen(pen(Ears, 1.6));
    p.setBrush(kSkin);
    p.drawEllipse(QPointF(cx - 21, cy), 5.5, 8.5);
    p.drawEllipse(QPointF(cx + 21, cy), 5.5, 8.5);
    p.setPen(QPen(kBrown, 1.8));
    p.setBrush(kSkin);
    p.drawEllipse(QPointF(cx, cy), 20, 26);
    // Hair.
    QPainterPath hair;
    hair.moveTo(cx - 20, cy - 6);
    hair.cubicTo(cx - 22, cy - 30, cx + 22, cy - 30, cx + 20, cy - 6);
    hair.cubicTo(cx + 12, cy - 16, cx - 6, cy - 20, cx - 20, cy - 6);
    p.setBrush(kBrown);
    p.drawPath(hair);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(Eyebrows, 1.6));
    p.drawArc(QRectF(cx - 15, cy - 9, 10, 6), 20 * 16, 140 * 16);
    p.drawArc(QRectF(cx + 5, cy - 9, 10, 6), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush((highlighted & Eyes) ? kCoral : kBrown);
    p.drawEllipse(QPointF(cx - 8, cy - 1), 2.2, 2.2);
    p.drawEllipse(QPointF(cx + 8, cy - 1), 2.2, 2.2);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(Nose, 1.4));
    p.drawArc(QRectF(cx - 3.5, cy + 3, 7, 5), 200 * 16, 140 * 16);
    p.setPen(pen(Mouth, 1.6));
    p.drawArc(QRectF(cx - 7, cy + 9, 14, 6), 200 * 16, 140 * 16);
    p.setPen(pen(Chin, 1.6));
    if (highlighted & Chin) p.drawArc(QRectF(cx - 9, cy + 17, 18, 9), 200 * 16, 140 * 16);
    // Marker rings on the features to place.
    p.setPen(QPen(kCoral, 1.6));
    const auto ring = [&](qreal x, qreal y) { p.drawEllipse(QPointF(x, y), 5, 5); };
    if (highlighted & Eyes) ring(cx - 8, cy - 1), ring(cx + 8, cy - 1);
    if (highlighted & Ears) ring(cx - 21, cy), ring(cx + 21, cy);
    if (highlighted & Nose) ring(cx, cy + 6);
    if (highlighted & Mouth) ring(cx, cy + 12);
    if (highlighted & Chin) ring(cx, cy + 25);
  };
}

void validButton(QPainter& p, qreal w, qreal h) {
  QColor shadow = kBrown;
  shadow.setAlpha(80);
  p.setPen(Qt::NoPen);
  p.setBrush(shadow);
  p.drawRoundedRect(QRectF(2, 3, w - 4, h - 4), (h - 4) / 2, (h - 4) / 2);
  p.setBrush(kCoral);
  p.drawRoundedRect(QRectF(2, 1, w - 4, h - 4), (h - 4) / 2, (h - 4) / 2);
  const qreal k = h / 40.0;
  p.setPen(QPen(Qt::white, 4.0 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath check;
  check.moveTo(w / 2 - 10 * k, h / 2);
  check.lineTo(w / 2 - 3 * k, h / 2 + 7 * k);
  check.lineTo(w / 2 + 11 * k, h / 2 - 8 * k);
  p.drawPath(check);
}

struct Picture {
  const char* name;  // without ".png"
  qreal w, h;        // points
  Draw draw;
};

}  // namespace

namespace MarkersPictures {

std::map<QString, std::function<QImage()>> all() {
  const qreal t = 1.4;  // tablet pictures: the faces are larger on screen there
  const std::vector<Picture> pictures = {
      {"pointer", 44, 44, pointerDraw(eyeShape, 1)},
      {"pointer-eye-ipad", 44 * t, 44 * t, pointerDraw(eyeShape, t)},
      {"pointer_mouth", 70, 40, pointerDraw(mouthShape, 1)},
      {"pointer-mouth-ipad", 70 * t, 40 * t, pointerDraw(mouthShape, t)},
      {"pointer_chin", 60, 36, pointerDraw(chinShape, 1)},
      {"pointer-chin-ipad", 60 * t, 36 * t, pointerDraw(chinShape, t)},
      {"pointer_ear", 36, 52, pointerDraw(earShape, 1)},
      {"pointer-ear-ipad", 36 * t, 52 * t, pointerDraw(earShape, t)},
      {"pointer_eyebrow", 60, 32, pointerDraw(eyebrowShape, 1)},
      {"pointer-eyebrow-ipad", 60 * t, 32 * t, pointerDraw(eyebrowShape, t)},
      {"pointer_nose", 36, 46, pointerDraw(noseShape, 1)},
      {"pointer-nose-ipad", 36 * t, 46 * t, pointerDraw(noseShape, t)},
      {"adjust-loupe-mask", 110, 110, maskDraw(100, 100)},
      {"adjust-loupe-overlay", 110, 110, overlayDraw(100, 100)},
      {"adjust-loupe-mouth-mask", 150, 110, maskDraw(140, 96)},
      {"adjust-loupe-mouth-overlay", 150, 110, overlayDraw(140, 96)},
      {"adjust-loupe-mouth-mask-ipad", 210, 150, maskDraw(200, 136)},
      {"adjust-loupe-mouth-overlay-ipad", 210, 150, overlayDraw(200, 136)},
      {"adjust-loupe-mask-ipad", 150, 150, maskDraw(140, 140)},
      {"adjust-loupe-overlay-ipad", 150, 150, overlayDraw(140, 140)},
      {"adjust-loupe-ear-mask-ipad", 140, 180, maskDraw(126, 166)},
      {"adjust-loupe-ear-overlay-ipad", 140, 180, overlayDraw(126, 166)},
      {"adjust-loupe-message", 140, 26, bubble},
      {"adjust-help-eyes", 64, 64, helpFace(Eyes)},
      {"adjust-help-ears", 64, 64, helpFace(Ears)},
      {"adjust-help-eyebrows", 64, 64, helpFace(Eyebrows)},
      {"adjust-help-chin-mouth", 64, 64, helpFace(Chin | Mouth)},
      {"adjust-help-nose", 64, 64, helpFace(Nose)},
      {"adjust-back", 44, 44, roundBackButton},
      {"adjust-validate", 120, 44, validButton},
      {"adjust-validate-ipad", 160, 56, validButton},
  };
  std::map<QString, std::function<QImage()>> out;
  for (const Picture& pic : pictures) addBothScales(out, QString::fromLatin1(pic.name), pic.w, pic.h, pic.draw);
  return out;
}

}  // namespace MarkersPictures

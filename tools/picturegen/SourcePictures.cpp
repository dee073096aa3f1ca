#include "SourcePictures.h"
#include "PaintSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

using namespace PaintSupport;

namespace {

const QColor kSkin(0xF1, 0xC9, 0xA8);
const QColor kPaper(0xFF, 0xF8, 0xF0);

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// A soft rounded card with its shadow below it.
void card(QPainter& p, const QRectF& r, qreal radius, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(kBrown, 60));
  p.drawRoundedRect(r.translated(0, 2), radius, radius);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

// A simple round face looking at the viewer, centred at c, of radius r.
void face(QPainter& p, QPointF c, qreal r, bool turned = false) {
  p.setPen(QPen(kBrown, r * 0.08));
  p.setBrush(kSkin);
  p.drawEllipse(c, r * 0.82, r);
  const qreal shift = turned ? r * 0.35 : 0.0;
  p.setBrush(kBrown);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(c.x() - r * 0.3 + shift, c.y() - r * 0.15), r * 0.09, r * 0.11);
  p.drawEllipse(QPointF(c.x() + r * 0.3 + shift, c.y() - r * 0.15), r * 0.09, r * 0.11);
  p.setPen(QPen(kCoral, r * 0.1, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(c.x() - r * 0.3 + shift, c.y() + r * 0.1, r * 0.6, r * 0.4), 200 * 16, 140 * 16);
}

void mark(QPainter& p, QPointF c, qreal r, bool good) {
  p.setPen(Qt::NoPen);
  p.setBrush(good ? kCoral : kBrown);
  p.drawEllipse(c, r, r);
  p.setPen(QPen(Qt::white, r * 0.32, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath path;
  if (good) {
    path.moveTo(c.x() - r * 0.45, c.y());
    path.lineTo(c.x() - r * 0.1, c.y() + r * 0.4);
    path.lineTo(c.x() + r * 0.5, c.y() - r * 0.35);
  } else {
    path.moveTo(c.x() - r * 0.4, c.y() - r * 0.4);
    path.lineTo(c.x() + r * 0.4, c.y() + r * 0.4);
    path.moveTo(c.x() + r * 0.4, c.y() - r * 0.4);
    path.lineTo(c.x() - r * 0.4, c.y() + r * 0.4);
  }
  p.drawPath(path);
}

void cameraIcon(QPainter& p, QPointF c, qreal s) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBrown);
  p.drawRoundedRect(QRectF(c.x() - s * 0.5, c.y() - s * 0.3, s, s * 0.7), s * 0.12, s * 0.12);
  p.drawRoundedRect(QRectF(c.x() - s * 0.18, c.y() - s * 0.42, s * 0.36, s * 0.2), s * 0.05, s * 0.05);
  p.setBrush(kCream);
  p.drawEllipse(QPointF(c.x(), c.y() + s * 0.05), s * 0.23, s * 0.23);
  p.setBrush(kCoral);
  p.drawEllipse(QPointF(c.x(), c.y() + s * 0.05), s * 0.14, s * 0.14);
}

void pictureIcon(QPainter& p, QPointF c, qreal s) {
  const QRectF frame(c.x() - s * 0.5, c.y() - s * 0.38, s, s * 0.76);
  p.setPen(QPen(kBrown, s * 0.07));
  p.setBrush(kPaper);
  p.drawRoundedRect(frame, s * 0.08, s * 0.08);
  p.setPen(Qt::NoPen);
  p.setBrush(kCoral);
  p.drawEllipse(QPointF(c.x() + s * 0.22, c.y() - s * 0.15), s * 0.09, s * 0.09);
  QPainterPath hills;
  hills.moveTo(frame.left() + s * 0.06, frame.bottom() - s * 0.06);
  hills.lineTo(c.x() - s * 0.15, c.y() - s * 0.05);
  hills.lineTo(c.x() + s * 0.05, c.y() + s * 0.15);
  hills.lineTo(c.x() + s * 0.2, c.y() + s * 0.02);
  hills.lineTo(frame.right() - s * 0.06, frame.bottom() - s * 0.06);
  hills.closeSubpath();
  p.setBrush(kBrown);
  p.drawPath(hills);
}

void albumIcon(QPainter& p, QPointF c, qreal s) {
  // Two stacked pictures with people on them: photos shared by friends.
  p.save();
  p.translate(c);
  p.rotate(-8);
  p.setPen(QPen(kBrown, s * 0.06));
  p.setBrush(kCream);
  p.drawRoundedRect(QRectF(-s * 0.45, -s * 0.4, s * 0.8, s * 0.65), s * 0.07, s * 0.07);
  p.restore();
  p.setPen(QPen(kBrown, s * 0.06));
  p.setBrush(kPaper);
  const QRectF front(c.x() - s * 0.38, c.y() - s * 0.28, s * 0.82, s * 0.66);
  p.drawRoundedRect(front, s * 0.07, s * 0.07);
  p.setPen(Qt::NoPen);
  p.setBrush(kCoral);
  p.drawEllipse(QPointF(front.center().x() - s * 0.14, front.center().y() - s * 0.06), s * 0.09, s * 0.09);
  p.drawPie(QRectF(front.center().x() - s * 0.3, front.center().y() + s * 0.06, s * 0.32, s * 0.3), 0, 180 * 16);
  p.setBrush(kBrown);
  p.drawEllipse(QPointF(front.center().x() + s * 0.15, front.center().y() - s * 0.06), s * 0.09, s * 0.09);
  p.drawPie(QRectF(front.center().x() - s * 0.01, front.center().y() + s * 0.06, s * 0.32, s * 0.3), 0, 180 * 16);
}

Draw sourceButton(void (*icon)(QPainter&, QPointF, qreal)) {
  return [icon](QPainter& p, qreal w, qreal h) {
    card(p, QRectF(3, 2, w - 6, h - 8), 18, kPaper);
    p.setPen(QPen(kCoral, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4.5, 3.5, w - 9, h - 11), 17, 17);
    icon(p, QPointF(w / 2, (h - 6) / 2), w * 0.52);
  };
}

void tips(QPainter& p, qreal w, qreal h) {
  // Three portraits: a face looking at the camera is right; a turned face and a
  // face too small in the picture are not.
  const qreal cell = w / 3;
  for (int i = 0; i < 3; ++i) {
    const QRectF r(i * cell + 8, 8, cell - 16, h - 20);
    card(p, r, 12, kPaper);
    p.save();
    p.setClipRect(r.adjusted(4, 4, -4, -4));
    const QPointF c = r.center() + QPointF(0, 4);
    if (i == 0) face(p, c, r.height() * 0.3);
    if (i == 1) face(p, c, r.height() * 0.3, true);
    if (i == 2) face(p, c + QPointF(r.width() * 0.2, -r.height() * 0.18), r.height() * 0.1);
    p.restore();
    mark(p, QPointF(r.right() - 10, r.bottom() - 10), 10, i == 0);
  }
}

void detectionCard(QPainter& p, qreal w, qreal h) {
  card(p, QRectF(4, 3, w - 8, h - 9), 22, kCream);
  p.setPen(QPen(withAlpha(kCoral, 200), 3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(10, 9, w - 20, h - 21), 17, 17);
}

Draw spinnerFrame(int index) {
  return [index](QPainter& p, qreal w, qreal h) {
    const QPointF c(w / 2, h / 2);
    for (int k = 0; k < 8; ++k) {
      // The lit dot moves clockwise one place a frame and leaves a fading trail.
      const int age = (index - k + 8) % 8;
      const qreal angle = (k * 45.0 - 90.0) * M_PI / 180.0;
      const QPointF dot = c + QPointF(std::cos(angle), std::sin(angle)) * (w * 0.36);
      QColor color = age == 0 ? kCoral : kBrown;
      color.setAlpha(age == 0 ? 255 : std::max(40, 200 - age * 30));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(dot, age == 0 ? w * 0.1 : w * 0.075, age == 0 ? w * 0.1 : w * 0.075);
    }
  };
}

// The face guide over the camera preview: a dashed oval where the face goes, in the
// middle of the preview's 4:3 area, with soft corners dimmed around it.
Draw cameraOverlay(qreal ovalWidth) {
  return [ovalWidth](QPainter& p, qreal w, qreal) {
    const qreal previewHeight = w * 4.0 / 3.0;
    const QRectF oval(w / 2 - ovalWidth / 2, previewHeight / 2 - ovalWidth * 0.68, ovalWidth, ovalWidth * 1.3);
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, w, previewHeight));
    QPainterPath hole;
    hole.addEllipse(oval);
    p.fillPath(outside.subtracted(hole), withAlpha(kBrown, 70));
    p.setPen(QPen(withAlpha(kCream, 230), std::max(2.0, w / 160), Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(oval);
  };
}

void shutter(QPainter& p, qreal w, qreal h) {
  p.setPen(QPen(kCream, 4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(3, 3, w - 6, h - 6));
  p.setPen(Qt::NoPen);
  p.setBrush(kCoral);
  p.drawEllipse(QRectF(9, 9, w - 18, h - 18));
}

void roundControl(QPainter& p, qreal w, qreal h) {
  p.setPen(Qt::NoPen);
  p.setBrush(kCream);
  p.drawEllipse(QRectF(4, 4, w - 8, h - 8));
}

void cancelControl(QPainter& p, qreal w, qreal h) {
  roundControl(p, w, h);
  p.setPen(QPen(kBrown, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(w / 2 - 6, h / 2 - 6), QPointF(w / 2 + 6, h / 2 + 6));
  p.drawLine(QPointF(w / 2 + 6, h / 2 - 6), QPointF(w / 2 - 6, h / 2 + 6));
}

void switchControl(QPainter& p, qreal w, qreal h) {
  roundControl(p, w, h);
  p.setPen(QPen(kBrown, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const QRectF ring(w / 2 - 9, h / 2 - 9, 18, 18);
  p.drawArc(ring, 30 * 16, 150 * 16);
  p.drawArc(ring, 210 * 16, 150 * 16);
  p.setBrush(kBrown);
  const QPointF a(w / 2 + 9 * std::cos(M_PI / 6), h / 2 - 9 * std::sin(M_PI / 6));
  p.drawPolygon(QPolygonF({a + QPointF(-4, -2), a + QPointF(4, -2), a + QPointF(0, 4)}));
  const QPointF b(w / 2 - 9 * std::cos(M_PI / 6), h / 2 + 9 * std::sin(M_PI / 6));
  p.drawPolygon(QPolygonF({b + QPointF(-4, 2), b + QPointF(4, 2), b + QPointF(0, -4)}));
}

void libraryChoose(QPainter& p, qreal w, qreal h) {
  card(p, QRectF(4, 3, w - 8, h - 9), 20, kPaper);
  p.setPen(QPen(kCoral, 2.5, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(10, 9, w - 20, h - 21), 15, 15);
  pictureIcon(p, QPointF(w / 2, h / 2 - 3), std::min(w, h) * 0.55);
}

void faceFrame(QPainter& p, qreal w, qreal h) {
  card(p, QRectF(1, 1, w - 2, h - 3), 12, kPaper);
  p.setPen(QPen(kCoral, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2, 2, w - 4, h - 5), 11, 11);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(kSkin, 120));
  p.drawRoundedRect(QRectF(6, 6, w - 12, h - 13), 6, 6);
}

void instructions(QPainter& p, qreal w, qreal h) {
  card(p, QRectF(6, 4, w - 12, h - 12), 24, kCream);
  const QRectF photo(28, 24, h - 60, h - 60);
  card(p, photo, 14, kPaper);
  face(p, photo.center() + QPointF(0, 4), photo.height() * 0.3);
  mark(p, QPointF(photo.right() - 8, photo.bottom() - 8), 14, true);
  // An arrow from the picture down to the source buttons.
  p.setPen(QPen(kCoral, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath arrow;
  arrow.moveTo(photo.right() + 30, photo.center().y() - 20);
  arrow.quadTo(w - 40, photo.center().y() - 10, w - 60, h - 40);
  p.drawPath(arrow);
  p.setBrush(kCoral);
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({QPointF(w - 74, h - 52), QPointF(w - 46, h - 50), QPointF(w - 62, h - 26)}));
}

// Stands for a Facebook thumbnail or album cover until it has loaded: a pale
// square with a faint picture in its middle.
void thumbnailPlaceholder(QPainter& p, qreal w, qreal h) {
  p.fillRect(QRectF(0, 0, w, h), QColor(0xE4, 0xE1, 0xDC));
  p.setOpacity(0.35);
  pictureIcon(p, QPointF(w / 2, h / 2), w * 0.45);
}

struct Picture {
  QString name;  // without ".png"
  qreal w, h;    // points
  Draw draw;
};

}  // namespace

namespace SourcePictures {

std::map<QString, std::function<QImage()>> all() {
  std::vector<Picture> pictures = {
      {"choose-camera", 90, 104, sourceButton(cameraIcon)},
      {"choose-library", 90, 104, sourceButton(pictureIcon)},
      {"choose-facebook", 90, 104, sourceButton(albumIcon)},
      {"choose-tips", 300, 120, tips},
      {"choose-back", 44, 44, roundBackButton},
      {"choice-face-detection", 270, 140, detectionCard},
      {"camera_overlay", 320, 480, cameraOverlay(190)},
      {"camera-overlay-ipad", 768, 1024, cameraOverlay(440)},
      {"camera-shutter", 64, 64, shutter},
      {"camera-switch", 44, 44, switchControl},
      {"picker-cancel", 44, 44, cancelControl},
      {"library-choose", 150, 130, libraryChoose},
      {"face-chooser-photo-bg-120", 120, 120, faceFrame},
      {"face-chooser-photo-bg-150", 150, 150, faceFrame},
      {"home-choose-instructions-ipad", 420, 220, instructions},
      {"thumbnail_placeholder", 75, 75, thumbnailPlaceholder},
  };
  for (int i = 1; i <= 8; ++i)
    pictures.push_back({QStringLiteral("activity-indicator%1").arg(i), 45, 45, spinnerFrame(i - 1)});
  std::map<QString, std::function<QImage()>> out;
  for (const Picture& pic : pictures) addBothScales(out, pic.name, pic.w, pic.h, pic.draw);
  return out;
}

}  // namespace SourcePictures

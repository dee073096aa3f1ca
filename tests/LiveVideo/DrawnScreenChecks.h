// Test support for the live screen's render tests, beside DrawnLayout's checks: the
// window drawn at the device's scale, whether a widget's own drawing shows as it is
// at its place, and the drawing saved to $TARVEK_RENDER_DIR when that names a
// folder, for a look.
#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/ui/AppWindow.h"
#include "tests/platform/ui/DrawnLayout.h"

namespace DrawnScreen {

// The window as drawn, at the device's scale, its pixels per point known.
inline QImage drawn(const AppWindow& window) {
  QImage shot = window.renderImage();
  if (window.width() > 0) shot.setDevicePixelRatio(double(shot.width()) / window.width());
  return shot;
}

// The share of the widget's own opaque drawing (its pictures, its words) that the
// window shows as it is at the widget's place: nothing moved it, hid it, clipped it
// or drew over it. Places under `covers` (widgets meant to lie on top) are left out.
inline double shareDrawn(const QImage& shot, QWidget* widget, const std::vector<QRect>& covers = {}) {
  const qreal scale = shot.devicePixelRatio();
  const QImage alone = AppWindow::renderImage(widget, float(scale)).convertToFormat(QImage::Format_ARGB32);
  const QPoint origin = DrawnLayout::placeOf(widget).topLeft() * scale;
  int opaque = 0, same = 0;
  for (int y = 0; y < alone.height(); ++y) {
    for (int x = 0; x < alone.width(); ++x) {
      const QRgb want = alone.pixel(x, y);
      const QPoint at = origin + QPoint(x, y);
      if (qAlpha(want) < 250 || !shot.rect().contains(at)) continue;
      const QPointF inPoints(at.x() / scale, at.y() / scale);
      bool covered = false;
      for (const QRect& c : covers) covered = covered || QRectF(c).contains(inPoints);
      if (covered) continue;
      ++opaque;
      const QRgb got = shot.pixel(at);
      if (std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) + std::abs(qBlue(got) - qBlue(want)) <= 24)
        ++same;
    }
  }
  return opaque == 0 ? 0.0 : double(same) / opaque;
}

inline void saveIfAsked(const QImage& shot, const QString& name) {
  const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(QDir(dir).filePath(name + QStringLiteral(".png")), "PNG"));
}

}  // namespace DrawnScreen

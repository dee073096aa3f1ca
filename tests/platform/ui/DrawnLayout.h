// Checks of what a screen draws, for the render tests: parts wholly inside the
// window, parts that do not overlap, texts that fit their place, and the colours a
// window's rendered picture shows over a part. Places are in points, as the widgets
// have them; a picture is read at the scale it was rendered at.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace DrawnLayout {

// Where the widget shows in its window.
inline QRect placeOf(const QWidget* widget) {
  return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

inline std::string nameOf(const QWidget* widget) {
  const QString name = widget->objectName();
  return (name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name).toStdString();
}

// Every part shown and wholly inside its window.
inline void expectInsideWindow(const std::vector<QWidget*>& parts) {
  for (QWidget* part : parts) {
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->isVisibleTo(part->window())) << nameOf(part) << " is not shown";
    const QRect window = part->window()->rect();
    EXPECT_TRUE(window.contains(placeOf(part))) << nameOf(part) << " at (" << placeOf(part).x() << ", "
                                                << placeOf(part).y() << ") " << placeOf(part).width() << "x"
                                                << placeOf(part).height() << " leaves the window";
  }
}

// No two parts overlap.
inline void expectApart(const std::vector<QWidget*>& parts) {
  for (size_t i = 0; i < parts.size(); ++i)
    for (size_t j = i + 1; j < parts.size(); ++j)
      EXPECT_FALSE(placeOf(parts[i]).intersects(placeOf(parts[j])))
          << nameOf(parts[i]) << " and " << nameOf(parts[j]) << " overlap";
}

// The label's text is drawn whole: on one line it is no wider than the label; wrapped,
// its lines are no taller.
inline void expectTextFits(const QLabel* label) {
  ASSERT_NE(label, nullptr);
  const QFontMetrics metrics(label->font());
  const QString text = label->text();
  EXPECT_FALSE(text.isEmpty()) << nameOf(label) << " shows no text";
  if (label->wordWrap()) {
    const QRect needed = metrics.boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, text);
    EXPECT_LE(needed.height(), label->contentsRect().height()) << "\"" << text.toStdString() << "\" is cut";
  } else {
    EXPECT_LE(metrics.horizontalAdvance(text), label->contentsRect().width()) << "\"" << text.toStdString() << "\" is cut";
  }
}

// The picture's pixels over a place given in points.
inline QRect pixelsOf(const QRect& points, float scale) {
  return QRect(QPoint(int(points.left() * scale), int(points.top() * scale)),
               QSize(int(points.width() * scale), int(points.height() * scale)));
}

inline bool near(QRgb a, const QColor& b, int tolerance) {
  return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
         std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The share (0 to 1) of the picture's pixels over `points` that are of `colour`.
inline double shareOf(const QImage& picture, float scale, const QRect& points, const QColor& colour,
                      int tolerance = 12) {
  const QRect area = pixelsOf(points, scale).intersected(picture.rect());
  if (area.isEmpty()) return 0.0;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  qint64 hits = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) hits += near(rgb.pixel(x, y), colour, tolerance) ? 1 : 0;
  return double(hits) / double(area.width() * area.height());
}

// The share (0 to 1) of the picture's pixels over `points` whose every channel is
// above `level`: a light line or text on a dark ground.
inline double shareLighterThan(const QImage& picture, float scale, const QRect& points, int level) {
  const QRect area = pixelsOf(points, scale).intersected(picture.rect());
  if (area.isEmpty()) return 0.0;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  qint64 hits = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      hits += qRed(p) > level && qGreen(p) > level && qBlue(p) > level ? 1 : 0;
    }
  return double(hits) / double(area.width() * area.height());
}

// The number of clearly different colours over `points`: one for a plain area,
// more where something is drawn.
inline int coloursOver(const QImage& picture, float scale, const QRect& points) {
  const QRect area = pixelsOf(points, scale).intersected(picture.rect());
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  std::vector<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) {
      const QRgb p = rgb.pixel(x, y);
      bool known = false;
      for (QRgb s : seen) known = known || near(p, QColor(s), 24);
      if (!known) seen.push_back(p);
      if (seen.size() > 16) return int(seen.size());
    }
  return int(seen.size());
}

}  // namespace DrawnLayout

/*
 * Draws an image stretched to a size in points, keeping its left and top caps unscaled, with
 * qDrawBorderPixmap. The result carries the source's scale. A null image or a non-positive size
 * gives an empty Image.
 */
#include "core/screens/StretchableImage.h"

#include <QPainter>
#include <QtWidgets/qdrawutil.h>
#include <algorithm>
#include <cmath>

Image stretchableImage(const Image& image, SizeF size, float leftCap, float topCap) {
  if (image.isNull() || size.width <= 0.0f || size.height <= 0.0f) return Image();
  // A non-positive scale is taken as 1.
  const float scale = image.scale() > 0.0f ? image.scale() : 1.0f;
  const QImage source = image.uprightBitmap();
  // The output is in pixels: 100 by 40 pt at scale 2 gives 200 by 80.
  const QSize out(static_cast<int>(std::lround(size.width * scale)),
                  static_cast<int>(std::lround(size.height * scale)));
  QImage canvas(out, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  // Caps in pixels; the stretched middle is the one column and row after the caps.
  const int left = std::clamp(static_cast<int>(std::lround(leftCap * scale)), 0, std::max(0, source.width() - 1));
  const int top = std::clamp(static_cast<int>(std::lround(topCap * scale)), 0, std::max(0, source.height() - 1));
  // For example, a 40 px wide source at scale 2 with a 14 pt cap gives left 28 and right 40 - 28 -
  // 2 = 10, leaving a 2 px middle to stretch.
  const int right = std::max(0, source.width() - left - static_cast<int>(std::lround(scale)));
  const int bottom = std::max(0, source.height() - top - static_cast<int>(std::lround(scale)));
  const QMargins margins(left, top, right, bottom);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, QRect(QPoint(0, 0), out), margins, QPixmap::fromImage(source), source.rect(),
                      margins, QTileRules(Qt::StretchTile));
  }
  return Image(canvas, ImageOrientation::Up, scale);
}

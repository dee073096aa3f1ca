// Text drawn with a soft drop shadow beneath it, as the promotion pictures draw
// their captions: the text goes on a layer of the target's size with the painter's
// transform and clip, the layer's blurred shadow is drawn first, moved by an offset
// that, like the phone's context shadows, ignores the transform (device points).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

class ShadowedText {
 public:
  struct Shadow {
    QPointF offset;        // points, not turned by the transform
    qreal blur = 1.0;      // points
    float opacity = 0.5f;  // of black
  };

  // Draws `text` in `rect` (user space of `painter`, which paints on a QImage of
  // `scale` pixels a point) with `flags` (Qt alignment and wrapping).
  static void draw(QPainter& painter, qreal scale, const QRectF& rect, int flags, const QString& text,
                   const QFont& font, const QColor& color, const Shadow& shadow);
};

#include "core/promo/ShadowedText.h"

#include <QImage>
#include <cmath>

#include "platform/ui/DropShadow.h"

void ShadowedText::draw(QPainter& painter, qreal scale, const QRectF& rect, int flags, const QString& text,
                        const QFont& font, const QColor& color, const Shadow& shadow) {
  auto* target = dynamic_cast<QImage*>(painter.device());
  if (!target) return;
  QImage layer(target->size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHints(painter.renderHints());
    lp.setTransform(painter.transform());
    lp.setFont(font);
    lp.setPen(color);
    lp.drawText(rect, flags, text);
  }
  painter.save();
  painter.resetTransform();
  if (shadow.opacity > 0.0f) {
    const QImage cast = DropShadow::of(layer, static_cast<int>(std::lround(shadow.blur * scale / 2.0)), shadow.opacity);
    painter.drawImage(QPointF(shadow.offset.x() * scale, shadow.offset.y() * scale), cast);
  }
  painter.drawImage(QPointF(0.0, 0.0), layer);
  painter.restore();
}

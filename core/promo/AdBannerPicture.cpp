#include "core/promo/AdBannerPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "platform/ResourceLoader.h"

namespace {

// A canvas of the size at the scale, filled with the background and its shading;
// the painter draws in points.
QImage shadedCanvas(const SizeF& size, float scale) {
  const qreal s = scale > 0.0f ? scale : 1.0f;
  QImage bitmap(QSize(std::max(1, static_cast<int>(std::ceil(size.width * s))),
                      std::max(1, static_cast<int>(std::ceil(size.height * s)))),
                QImage::Format_ARGB32_Premultiplied);
  QPainter p(&bitmap);
  p.scale(s, s);
  p.fillRect(QRectF(0, 0, size.width, size.height), AdBannerPicture::backgroundColor());
  QLinearGradient shading(QPointF(0, 0), QPointF(0, size.height));
  shading.setColorAt(0.0, QColor(0, 0, 0, 0));
  shading.setColorAt(1.0, QColor(0, 0, 0, qRound(0.4 * 255)));
  p.fillRect(QRectF(0, 0, size.width, size.height), shading);
  return bitmap;
}

}  // namespace

Image AdBannerPicture::background(const SizeF& size, float scale) {
  return Image(shadedCanvas(size, scale), ImageOrientation::Up, scale > 0.0f ? scale : 1.0f);
}

Image AdBannerPicture::textAd(const SizeF& size, float scale, const QColor& color) {
  const qreal s = scale > 0.0f ? scale : 1.0f;
  QImage bitmap = shadedCanvas(size, scale);
  QPainter p(&bitmap);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  p.scale(s, s);
  const qreal h = size.height;
  const qreal x0 = h / 2 - 13, y0 = h / 2 - 11;
  if (color.isValid()) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(x0, y0, 22, 22));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 3));
    p.setOpacity(0.6);
    p.drawEllipse(QRectF(x0 - 3, y0 - 3, 28, 28));
    p.setOpacity(0.3);
    p.drawEllipse(QRectF(x0 - 7, y0 - 7, 36, 36));
  }
  p.setOpacity(1.0);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setBold(true);
  font.setItalic(true);
  font.setPixelSize(19);
  p.setFont(font);
  p.setPen(backgroundColor());
  p.drawText(QRectF(x0 + 6.5, y0, 40, 30), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("i"));

  const Image arrow = ResourceLoader::imageNamed(QStringLiteral("ad-banner-arrow.png"));
  if (!arrow.isNull()) {
    const SizeF a = arrow.size();
    p.setOpacity(0.15);
    // Drawn as a bottom-left-origin context draws into this top-left-origin picture:
    // mirrored top to bottom within its rectangle.
    p.save();
    p.translate(size.width - 24, 6 + a.height);
    p.scale(1, -1);
    p.drawImage(QRectF(0, 0, a.width, a.height), arrow.uprightBitmap());
    p.restore();
  }
  p.end();
  return Image(bitmap, ImageOrientation::Up, static_cast<float>(s));
}

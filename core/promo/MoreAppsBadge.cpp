#include "core/promo/MoreAppsBadge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/engine/ImageUtils.h"
#include "core/promo/MoreAppsChecker.h"
#include "core/promo/ShadowedText.h"

MoreAppsBadge::MoreAppsBadge(const RectF& frame, const MoreAppsChecker& checker, bool free, QWidget* parent)
    : ImageView(parent) {
  setFrame(frame);
  setImage(picture(frame.size, checker, free));
  setUserInteractionEnabled(false);
}

Image MoreAppsBadge::picture(const SizeF& size, const MoreAppsChecker& checker, bool free) {
  if (free)
    return picture(size, checker.getFreeColorStart(), checker.getFreeColorEnd(), checker.getFreeTextColor(),
                   checker.getFreeShadowOpacity(), QStringLiteral("free"));
  return picture(size, checker.getNewColorStart(), checker.getNewColorEnd(), checker.getNewTextColor(),
                 checker.getNewShadowOpacity(), QStringLiteral("new"));
}

Image MoreAppsBadge::picture(const SizeF& size, const QColor& colorStart, const QColor& colorEnd,
                             const QColor& colorText, float shadowOpacity, const QString& text) {
  const qreal s = ImageUtils::getScreenScale();
  const qreal w = size.width, h = size.height;
  QImage bitmap(QSize(static_cast<int>(std::ceil(w * s)), static_cast<int>(std::ceil(h * s))),
                QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return Image();
  bitmap.fill(Qt::transparent);
  QPainter p(&bitmap);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  p.scale(s, s);

  const qreal r = w * 8.0 / 35.0;
  QPainterPath ribbon;
  ribbon.moveTo(0, h);
  ribbon.lineTo(w, 0);
  ribbon.lineTo(r, 0);
  ribbon.arcTo(QRectF(0, 0, 2 * r, 2 * r), 90.0, 90.0);  // the rounded top-left corner
  ribbon.closeSubpath();
  p.setClipPath(ribbon);

  QLinearGradient gradient(QPointF(0, 0), QPointF(w / 2.0, h / 2.0));
  QColor start = colorStart, end = colorEnd;
  start.setAlphaF(1.0);
  end.setAlphaF(1.0);
  gradient.setColorAt(0.0, start);
  gradient.setColorAt(1.0, end);
  p.fillRect(QRectF(0, 0, w, h), gradient);

  const qreal inset = w * 5.5 / 35.0;
  p.translate(inset, inset);
  p.rotate(-45.0);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setItalic(true);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize(static_cast<float>(w))))));
  ShadowedText::draw(p, s, QRectF(-20, 0, 40, 15), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text, font,
                     colorText, {QPointF(-1, -1), 1.0, shadowOpacity});
  p.end();
  return Image(bitmap, ImageOrientation::Up, static_cast<float>(s));
}

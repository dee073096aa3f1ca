#include "core/screens/KelvoFiltersMessage.h"

#include <QEvent>
#include <QPainter>

#include "platform/ui/Animator.h"

KelvoFiltersMessage::KelvoFiltersMessage(const RectF& frame, const QString& message, QWidget* parent)
    : View(frame, parent), message_(message) {
  setAlpha(0.0f);
  setUserInteractionEnabled(false);
}

void KelvoFiltersMessage::followTopOf(View* bar) {
  if (bar_) bar_->removeEventFilter(this);
  bar_ = bar;
  offset_ = frame().origin;
  if (!bar) return;
  bar->installEventFilter(this);
  placeOnBar();
}

void KelvoFiltersMessage::placeOnBar() {
  if (!bar_) return;
  const QPoint at = bar_->pos();
  setFrame(RectF(PointF(static_cast<float>(at.x()) + offset_.x, static_cast<float>(at.y()) + offset_.y),
                 frame().size));
}

bool KelvoFiltersMessage::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == bar_.data()) placeOnBar();
  return View::eventFilter(watched, event);
}

void KelvoFiltersMessage::show() {
  QWidget::show();
  Animator::animate(kFadeDuration, [this] { setAlpha(1.0f); });
}

QPainterPath KelvoFiltersMessage::bubblePath(SizeF size) {
  const qreal r = 8.0, w = size.width, h = size.height;
  const qreal left = 1.0, top = 1.0, right = 1.0 + (w - 2.0), bottom = 1.0 + h - 10.0;
  const qreal middle = 1.0 + (w - 2.0) / 2.0;
  QPainterPath path;
  path.moveTo(left, top + r);
  path.lineTo(left, bottom - r);
  path.arcTo(QRectF(left, bottom - 2 * r, 2 * r, 2 * r), 180, 90);
  path.lineTo(middle - 7.0, bottom);
  path.lineTo((w - 2.0) / 2.0 + 1.0, bottom + 8.0);
  path.lineTo(middle + 7.0, bottom);
  path.lineTo(right - r, bottom);
  path.arcTo(QRectF(right - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 270, 90);
  path.lineTo(right, top + r);
  path.arcTo(QRectF(right - 2 * r, top, 2 * r, 2 * r), 0, 90);
  path.lineTo(left + r, top);
  path.arcTo(QRectF(left, top, 2 * r, 2 * r), 90, 90);
  path.closeSubpath();
  return path;
}

void KelvoFiltersMessage::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = bubblePath(SizeF(static_cast<float>(width()), static_cast<float>(height())));
  painter.fillPath(path, QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
  painter.strokePath(path, QPen(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.5f), 1.0));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  painter.setFont(font);
  QColor text(232, 232, 212);
  text.setAlphaF(0.8f);
  painter.setPen(text);
  painter.drawText(QRectF(0.0, 6.0, width(), height()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   message_);
}

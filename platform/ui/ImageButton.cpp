#include "platform/ui/ImageButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/ImageView.h"

ImageButton::ImageButton(QWidget* parent) : View(parent) {
  titleColors_[ControlState::Normal] = Qt::white;
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(15);
  f.setBold(true);
  setFont(f);
}

template <class T>
T ImageButton::forState(const QMap<ControlState, T>& map, ControlState state) {
  if (map.contains(state)) return map.value(state);
  return map.value(ControlState::Normal);
}

void ImageButton::setImage(const Image& image, ControlState state) {
  images_[state] = image;
  update();
}

Image ImageButton::image(ControlState state) const { return forState(images_, state); }

void ImageButton::setBackgroundImage(const Image& image, ControlState state) {
  backgrounds_[state] = image;
  update();
}

Image ImageButton::backgroundImage(ControlState state) const { return forState(backgrounds_, state); }

void ImageButton::setTitle(const QString& title, ControlState state) {
  titles_[state] = title;
  update();
}

QString ImageButton::title(ControlState state) const { return forState(titles_, state); }

void ImageButton::setTitleColor(const QColor& color, ControlState state) {
  titleColors_[state] = color;
  update();
}

QColor ImageButton::titleColor(ControlState state) const { return forState(titleColors_, state); }

void ImageButton::setImageEdgeInsets(const EdgeInsets& insets) {
  imageInsets_ = insets;
  update();
}

void ImageButton::setSelected(bool selected) {
  selected_ = selected;
  update();
}

ControlState ImageButton::state() const {
  if (!isEnabled()) return ControlState::Disabled;
  if (highlighted_) return ControlState::Highlighted;
  if (selected_) return ControlState::Selected;
  return ControlState::Normal;
}

void ImageButton::sizeToFit() {
  Image basis = backgroundImage(ControlState::Normal);
  if (basis.isNull()) basis = image(ControlState::Normal);
  if (!basis.isNull()) setFrame(RectF(frame().origin, basis.size()));
}

void ImageButton::setHighlighted(bool on) {
  if (highlighted_ == on) return;
  highlighted_ = on;
  update();
}

void ImageButton::paintEvent(QPaintEvent* event) {
  const ControlState s = state();
  // Without a picture of its own, a pressed button darkens what it shows: its shape,
  // not the rectangle around it, so the face is drawn on a layer of its own first.
  const bool darken = s == ControlState::Highlighted && !images_.contains(s) && !backgrounds_.contains(s);
  if (!darken) {
    View::paintEvent(event);
    QPainter p(this);
    paintFace(p, s);
    return;
  }
  const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
  QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    paintBackground(lp);
    paintFace(lp, s);
    lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    lp.fillRect(QRectF(rect()), QColor(0, 0, 0, 70));
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), layer);
}

void ImageButton::paintFace(QPainter& p, ControlState s) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(paintTransform(), true);
  // Without a picture of its own, a disabled button is shown faded.
  const bool fade = s == ControlState::Disabled && !images_.contains(s) && !backgrounds_.contains(s);
  if (fade) p.setOpacity(0.4);
  const QRectF all(rect());
  ImageView::drawImage(p, backgroundImage(s), all, ContentMode::ScaleToFill);
  const Image picture = image(s);
  if (!picture.isNull()) {
    const QRectF inner = all.adjusted(imageInsets_.left, imageInsets_.top, -imageInsets_.right, -imageInsets_.bottom);
    const SizeF size = picture.size();
    const bool fits = size.width <= inner.width() && size.height <= inner.height();
    ImageView::drawImage(p, picture, inner, fits ? ContentMode::Center : ContentMode::ScaleAspectFit);
  }
  const QString text = title(s);
  if (!text.isEmpty()) {
    p.setPen(titleColor(s));
    p.setFont(font());
    p.drawText(all.adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
  }
  p.setOpacity(1.0);
  p.setTransform(QTransform());
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return View::mousePressEvent(event);
  tracking_ = true;
  setHighlighted(true);
}

void ImageButton::mouseMoveEvent(QMouseEvent* event) {
  if (tracking_) setHighlighted(rect().contains(event->position().toPoint()));
}

void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_ || event->button() != Qt::LeftButton) return View::mouseReleaseEvent(event);
  tracking_ = false;
  const bool inside = rect().contains(event->position().toPoint());
  setHighlighted(false);
  if (inside && isEnabled()) emit touchUpInside();
}

void ImageButton::sendTouchUpInside() {
  if (isEnabled()) emit touchUpInside();
}

void ImageButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    tracking_ = false;
    highlighted_ = false;
    update();
  }
  View::changeEvent(event);
}

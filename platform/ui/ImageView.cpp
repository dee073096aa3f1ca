#include "platform/ui/ImageView.h"

#include <QPointer>

#include "platform/Scheduler.h"

ImageView::ImageView(QWidget* parent) : View(parent) { setUserInteractionEnabled(false); }

ImageView::ImageView(const Image& image, QWidget* parent) : ImageView(parent) {
  image_ = image;
  sizeToFit();
}

ImageView::~ImageView() { stopAnimating(); }

void ImageView::setImage(const Image& image) {
  image_ = image;
  if (image_.bitmap().cacheKey() != preparedImage_) prepared_ = QImage();
  update();
}

void ImageView::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  update();
}

void ImageView::sizeToFit() {
  const SizeF s = image_.isNull() ? SizeF() : image_.size();
  setFrame(RectF(frame().origin, s));
}

void ImageView::startAnimating() {
  if (animating_ || animationImages_.isEmpty()) return;
  animating_ = true;
  frameIndex_ = -1;
  showNextFrame();
}

void ImageView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  Scheduler::current().cancel(frameCall_);
  update();
}

void ImageView::showNextFrame() {
  if (!animating_ || animationImages_.isEmpty()) return;
  frameIndex_ = (frameIndex_ + 1) % static_cast<int>(animationImages_.size());
  update();
  const double cycle = animationDuration_ > 0.0 ? animationDuration_ : animationImages_.size() / 30.0;
  QPointer<ImageView> self(this);
  frameCall_ = Scheduler::current().callAfter(cycle / animationImages_.size(), [self] {
    if (self) self->showNextFrame();
  });
}

void ImageView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  const bool frame = animating_ && frameIndex_ >= 0 && frameIndex_ < animationImages_.size();
  const Image& shown = frame ? animationImages_[frameIndex_] : image_;
  if (shown.isNull()) return;
  QPainter p(this);
  // At the pixels of what is painted on: the screen, or a picture rendered at a scale
  // (the desktop window's frame draws the screen scaled, beyond the screen's own ratio).
  const QTransform device = p.deviceTransform();
  const bool plainScale = device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0.0;
  if (!frame && plainScale && paintTransform().isIdentity() && !prepared(device.m11()).isNull()) {
    p.drawImage(QPointF(0.0, 0.0), prepared_);
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(paintTransform());
  drawImage(p, shown, QRectF(rect()), contentMode_);
}

const QImage& ImageView::prepared(qreal dpr) {
  const QSize pixels(qRound(width() * dpr), qRound(height() * dpr));
  if (!prepared_.isNull() && preparedImage_ == image_.bitmap().cacheKey() && preparedMode_ == contentMode_ &&
      prepared_.size() == pixels && prepared_.devicePixelRatio() == dpr)
    return prepared_;
  prepared_ = QImage();
  if (pixels.isEmpty()) return prepared_;
  QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(dpr);
  canvas.fill(Qt::transparent);
  {
    QPainter q(&canvas);
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    drawImage(q, image_, QRectF(rect()), contentMode_);
  }
  prepared_ = std::move(canvas);
  preparedImage_ = image_.bitmap().cacheKey();
  preparedMode_ = contentMode_;
  return prepared_;
}

void ImageView::drawImage(QPainter& painter, const Image& image, const QRectF& bounds, ContentMode mode) {
  if (image.isNull() || bounds.isEmpty()) return;
  const SizeF s = image.size();
  if (!(s.width > 0.0f) || !(s.height > 0.0f)) return;
  QRectF target = bounds;
  switch (mode) {
    case ContentMode::ScaleToFill: break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      const qreal kx = bounds.width() / s.width;
      const qreal ky = bounds.height() / s.height;
      const qreal k = mode == ContentMode::ScaleAspectFit ? std::min(kx, ky) : std::max(kx, ky);
      target.setSize(QSizeF(s.width * k, s.height * k));
      target.moveCenter(bounds.center());
      break;
    }
    case ContentMode::Center:
      target.setSize(QSizeF(s.width, s.height));
      target.moveCenter(bounds.center());
      break;
    case ContentMode::TopLeft: target = QRectF(bounds.topLeft(), QSizeF(s.width, s.height)); break;
  }
  painter.save();
  painter.setClipRect(bounds, Qt::IntersectClip);
  painter.drawImage(target, image.uprightBitmap());
  painter.restore();
}

#include "core/promo/KelvoSpecialAdBubble.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/ResourceLoader.h"
#include "platform/Scheduler.h"

namespace {

struct Caps {
  qreal top, left, bottom, right;
};

// The picture stretched to `size` points as a stretchable image with these cap
// insets: corners keep their size, edges stretch along, the middle both ways.
Image stretched(const Image& picture, const SizeF& size, const Caps& caps) {
  if (picture.isNull()) return Image();
  const qreal s = picture.scale() > 0.0f ? picture.scale() : 1.0;
  const QImage source = picture.uprightBitmap();
  const qreal pw = source.width() / s, ph = source.height() / s;
  QImage out(QSize(std::max(1, static_cast<int>(std::ceil(size.width * s))),
                   std::max(1, static_cast<int>(std::ceil(size.height * s)))),
             QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.scale(s, s);
  const qreal xs[4] = {0, caps.left, pw - caps.right, pw};
  const qreal ys[4] = {0, caps.top, ph - caps.bottom, ph};
  const qreal xd[4] = {0, caps.left, size.width - caps.right, size.width};
  const qreal yd[4] = {0, caps.top, size.height - caps.bottom, size.height};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRectF from(xs[col] * s, ys[row] * s, (xs[col + 1] - xs[col]) * s, (ys[row + 1] - ys[row]) * s);
      const QRectF to(xd[col], yd[row], xd[col + 1] - xd[col], yd[row + 1] - yd[row]);
      if (from.width() > 0 && from.height() > 0 && to.width() > 0 && to.height() > 0) p.drawImage(to, source, from);
    }
  }
  p.end();
  return Image(out, ImageOrientation::Up, static_cast<float>(s));
}

}  // namespace

KelvoSpecialAdBubble::KelvoSpecialAdBubble(const RectF& frame, QWidget* parent)
    : View(RectF(frame.x(), frame.y(), frame.width() + kPictureMargin, frame.height() + kPictureMargin), parent),
      size_(frame.size) {
  const SizeF full(frame.width() + kPictureMargin, frame.height() + kPictureMargin);
  bg_ = new ImageView(stretched(bubbleBackgroundWithColor(tint()), full, Caps{8, 8, 18, 18}));
  bg_->setFrame(RectF(PointF(), full));
  bg_->setAlpha(kAlpha);
  addSubview(bg_);
}

KelvoSpecialAdBubble::~KelvoSpecialAdBubble() {
  Scheduler::current().cancel(delayCall_);
  Scheduler::current().cancel(timer_);
}

RectF KelvoSpecialAdBubble::bubbleFrame() const { return RectF(frame().origin, size_); }

PointF KelvoSpecialAdBubble::bubbleCenter() const {
  const RectF f = bubbleFrame();
  return PointF(f.midX(), f.midY());
}

void KelvoSpecialAdBubble::setBubbleCenter(PointF centre) {
  const RectF f = frame();
  setFrame(RectF(centre.x - size_.width / 2.0f, centre.y - size_.height / 2.0f, f.width(), f.height()));
}

void KelvoSpecialAdBubble::animateToPoint(PointF point, double afterDelay) {
  initPos_ = bubbleCenter();
  finalPos_ = point;
  Scheduler::current().cancel(delayCall_);
  QPointer<KelvoSpecialAdBubble> self(this);
  delayCall_ = Scheduler::current().callAfter(afterDelay, [self] {
    if (self) self->startAnimation();
  });
}

void KelvoSpecialAdBubble::startAnimation() {
  startDate_ = Scheduler::current().now();
  Scheduler::current().cancel(timer_);
  QPointer<KelvoSpecialAdBubble> self(this);
  timer_ = Scheduler::current().callAfter(kTick, [self] {
    if (self) self->animate();
  });
}

double KelvoSpecialAdBubble::riseProgress(double t) {
  const double s = t - 1.0;
  return s * s * (s * 2.05 + 1.05) + 1.0;
}

void KelvoSpecialAdBubble::animate() {
  timer_ = 0;
  const double t = (Scheduler::current().now() - startDate_) / kRiseDuration;
  if (t >= 1.0) return;
  const double p = riseProgress(t);
  setBubbleCenter(PointF(static_cast<float>(initPos_.x + (finalPos_.x - initPos_.x) * p),
                         static_cast<float>(initPos_.y + (finalPos_.y - initPos_.y) * p)));
  QPointer<KelvoSpecialAdBubble> self(this);
  timer_ = Scheduler::current().callAfter(kTick, [self] {
    if (self) self->animate();
  });
}

Image KelvoSpecialAdBubble::bubbleBackgroundWithColor(const QColor& color) {
  const Image picture = ResourceLoader::imageNamed(QStringLiteral("special-ad-bubble.png"));
  if (picture.isNull()) return Image();
  QImage tinted = picture.uprightBitmap();
  QPainter p(&tinted);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(tinted.rect(), color);
  p.end();
  return Image(tinted, ImageOrientation::Up, picture.scale());
}

void KelvoSpecialAdBubble::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  if (bg_) bg_->setAlpha(highlighted ? kHighlightedAlpha : kAlpha);
}

bool KelvoSpecialAdBubble::isInside(QMouseEvent* event) const {
  const QPointF at = event->position();
  return at.x() >= 0 && at.y() >= 0 && at.x() < size_.width && at.y() < size_.height;
}

void KelvoSpecialAdBubble::mousePressEvent(QMouseEvent* event) {
  tracking_ = isInside(event);
  if (tracking_) setHighlighted(true);
  event->accept();
}

void KelvoSpecialAdBubble::mouseMoveEvent(QMouseEvent* event) {
  if (tracking_) setHighlighted(isInside(event));
  event->accept();
}

void KelvoSpecialAdBubble::mouseReleaseEvent(QMouseEvent* event) {
  const bool inside = tracking_ && isInside(event);
  tracking_ = false;
  setHighlighted(false);
  event->accept();
  if (inside) emit touchUpInside();
}

#include "platform/ui/View.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"

namespace {
// Whole pixels for Qt's integer geometry; both edges are rounded so neighbouring
// views share their edges without gaps.
QRect toWidgetRect(const RectF& r, float dx, float dy) {
  if (!r.isFinite()) return QRect();
  const int x0 = static_cast<int>(std::lround(r.minX() + dx));
  const int y0 = static_cast<int>(std::lround(r.minY() + dy));
  const int x1 = static_cast<int>(std::lround(r.maxX() + dx));
  const int y1 = static_cast<int>(std::lround(r.maxY() + dy));
  return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// Below this alpha, shown or on its way, a view no longer takes touches, as on the phone.
constexpr float kTouchAlpha = 0.01f;
}  // namespace

View::View(QWidget* parent) : View(RectF(), parent) {}

View::View(const RectF& frame, QWidget* parent) : QWidget(parent), frame_(frame), shownFrame_(frame) {
  setAttribute(Qt::WA_NoSystemBackground);
  applyGeometry();
  if (parent && parent->isVisible()) show();
}

View::~View() { Animator::forgetView(this); }

void View::setFrame(const RectF& frame) {
  const RectF from = shownFrame_;
  frame_ = frame;
  if (!Animator::captureFrame(this, from, frame)) setPresentedFrame(frame);
}

void View::setCenter(PointF c) {
  setFrame(RectF(c.x - frame_.width() / 2.0f, c.y - frame_.height() / 2.0f, frame_.width(), frame_.height()));
}

void View::setAlpha(float alpha) {
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  const float from = shownAlpha_;
  alpha_ = alpha;
  if (!Animator::captureAlpha(this, from, alpha)) setPresentedAlpha(alpha);
  // A view on its way out lets touches through at once: what it uncovers is live.
  applyMouseTransparency();
}

void View::setTransform(const ViewTransform& t) {
  const ViewTransform from = shownTransform_;
  transform_ = t;
  if (!Animator::captureTransform(this, from, t)) setPresentedTransform(t);
}

View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (QObject* child : children()) {
    if (auto* v = qobject_cast<View*>(child)) {
      if (View* found = v->viewWithTag(tag)) return found;
    }
  }
  return nullptr;
}

void View::setUserInteractionEnabled(bool enabled) {
  userInteractionEnabled_ = enabled;
  applyMouseTransparency();
}

void View::setBackgroundColor(const QColor& color) {
  backgroundColor_ = color;
  update();
}

void View::setCornerRadius(float radius) {
  cornerRadius_ = radius;
  update();
}

void View::addSubview(QWidget* child) {
  if (!child || child == this) return;
  const bool explicitlyHidden =
      child->testAttribute(Qt::WA_WState_ExplicitShowHide) && child->testAttribute(Qt::WA_WState_Hidden);
  if (child->parentWidget() != this) child->setParent(this);
  child->raise();
  if (!explicitlyHidden) child->show();
}

void View::removeFromSuperview() {
  if (!parentWidget()) return;
  const bool wasHidden = isHidden();
  setParent(nullptr);
  // setParent() hides; keep the view's own hidden state for a later addSubview().
  if (!wasHidden) setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

void View::bringSubviewToFront(QWidget* child) {
  if (child && child->parentWidget() == this) child->raise();
}

void View::sendSubviewToBack(QWidget* child) {
  if (child && child->parentWidget() == this) child->lower();
}

void View::paintEvent(QPaintEvent*) {
  if (backgroundColor_.alpha() == 0) return;
  QPainter p(this);
  paintBackground(p);
}

void View::paintBackground(QPainter& p) const {
  if (backgroundColor_.alpha() == 0) return;
  p.setRenderHint(QPainter::Antialiasing);
  if (cornerRadius_ > 0.0f) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.fillPath(path, backgroundColor_);
  } else {
    p.fillRect(rect(), backgroundColor_);
  }
}

QTransform View::paintTransform() const {
  const ViewTransform& t = shownTransform_;
  if (!t.hasLinearPart()) return QTransform();
  const qreal cx = width() / 2.0;
  const qreal cy = height() / 2.0;
  QTransform m;
  m.translate(cx, cy);
  m.rotateRadians(t.rotation);
  m.scale(t.scaleX, t.scaleY);
  m.translate(-cx, -cy);
  return m;
}

void View::setPresentedFrame(const RectF& frame) {
  shownFrame_ = frame;
  applyGeometry();
}

void View::setPresentedAlpha(float alpha) {
  shownAlpha_ = alpha;
  if (alpha >= 1.0f) {
    setGraphicsEffect(nullptr);
  } else {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
  }
  applyMouseTransparency();
}

void View::setPresentedTransform(const ViewTransform& t) {
  const bool linearChanged = t.scaleX != shownTransform_.scaleX || t.scaleY != shownTransform_.scaleY ||
                             t.rotation != shownTransform_.rotation;
  shownTransform_ = t;
  applyGeometry();
  if (linearChanged) update();
}

void View::applyGeometry() {
  setGeometry(toWidgetRect(shownFrame_, shownTransform_.translateX, shownTransform_.translateY));
}

void View::applyMouseTransparency() {
  setAttribute(Qt::WA_TransparentForMouseEvents,
               !userInteractionEnabled_ || std::min(alpha_, shownAlpha_) < kTouchAlpha);
}

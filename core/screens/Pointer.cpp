/*
 * Turns left-button mouse drags on the marker picture into touch steps. The press raises the
 * pointer above its siblings and records the offset from the finger to its centre. Each move puts
 * the centre at the finger plus that offset. The release hides the loupe. Every step updates the
 * loupe, if one is set, before telling the delegate, if there is one.
 */
#include "core/screens/Pointer.h"

#include <QMouseEvent>
#include <cmath>

#include "core/screens/MarkerLoupeView.h"
#include "core/screens/MarkerPlacement.h"
#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"

Pointer::Pointer(const QString& type, QWidget* parent)
    : ImageView(ResourceLoader::imageNamed(pictureNameForType(type)), parent) {
  setUserInteractionEnabled(true);
}

Pointer::~Pointer() = default;

QString Pointer::pictureNameForType(const QString& type) {
  return MarkerPlacement::pointerPictureName(type, DeviceProfile::current().isTablet());
}

void Pointer::setLoupe(MarkerLoupeView* loupe) { loupe_ = loupe; }

void Pointer::invert() {
  isInverted_ = true;
  // Replaces any rotation set before; a later rotateTo keeps the mirror and adds the rotation.
  setTransform(ViewTransform::scale(-1.0f, 1.0f));
}

void Pointer::rotateTo(float angle) {
  angle_ = angle;
  ViewTransform t = ViewTransform::rotationBy(angle);
  // The rotation transform replaces the whole transform, so the mirror from invert() is put back
  // into it.
  if (isInverted_) t.scaleX = -1.0f;
  setTransform(t);
}

void Pointer::touchesBegan(PointF location) {
  // Falls back to raise() when the parent is not a View.
  if (auto* parent = qobject_cast<View*>(parentWidget())) parent->bringSubviewToFront(this);
  else raise();
  const PointF c = center();
  // Whole points, the fraction dropped towards zero.
  touchDecalX_ = static_cast<int>(c.x - location.x);
  // For example, a centre y of 100.0 and a touch at 87.6 give 12.
  touchDecalY_ = static_cast<int>(c.y - location.y);
  if (MarkerLoupeView* l = loupe()) {
    l->show();
    l->setText(messageText_);
    l->setPosition(c);
  }
  if (PointerDelegate* d = delegate()) d->pointerTouched(this);
}

void Pointer::touchesMoved(PointF location) {
  // Floors the shifted finger position, then adds 0.1: with offset 12 and the finger at 50.7, y
  // becomes 62.0 + 0.1 = 62.1.
  const PointF c(std::floor(location.x + static_cast<float>(touchDecalX_)) + 0.1f,
                 std::floor(location.y + static_cast<float>(touchDecalY_)) + 0.1f);
  setCenter(c);
  if (MarkerLoupeView* l = loupe()) l->setPosition(c);
  if (PointerDelegate* d = delegate()) d->pointerMoved(this);
}

void Pointer::touchesEnded() {
  if (MarkerLoupeView* l = loupe()) l->hide();
  if (PointerDelegate* d = delegate()) d->pointerEnd(this);
}

// A cancel ends the drag the same way, so the delegate hears pointerEnd for both.
void Pointer::touchesCancelled() { touchesEnded(); }

PointF Pointer::locationInParent(const QMouseEvent* event) const {
  // From the global position: the pointer itself moves while the finger drags it.
  const QPointF p = parentWidget() ? parentWidget()->mapFromGlobal(event->globalPosition())
                                   : mapToParent(event->position());
  return PointF(static_cast<float>(p.x()), static_cast<float>(p.y()));
}

void Pointer::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a drag; other buttons go to ImageView unchanged.
  if (event->button() != Qt::LeftButton) return ImageView::mousePressEvent(event);
  tracking_ = true;
  touchesBegan(locationInParent(event));
}

void Pointer::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return ImageView::mouseMoveEvent(event);
  touchesMoved(locationInParent(event));
}

void Pointer::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button during a drag does not end it.
  if (!tracking_ || event->button() != Qt::LeftButton) return ImageView::mouseReleaseEvent(event);
  tracking_ = false;
  touchesEnded();
}

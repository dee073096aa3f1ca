// A draggable marker picture for one facial feature. A touch on it drags its centre
// in whole-point steps (plus 0.1) keeping the offset from the finger taken at touch
// down, drives the loupe it was given and reports to its delegate. Its parent must
// be the view whose coordinates the centre is read in. Main thread only.
#pragma once

#include <QPointer>
#include <QString>

#include "core/screens/MarkerLoupeView.h"
#include "core/screens/PointerDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WeakDelegate.h"

class Pointer : public ImageView {
  Q_OBJECT

 public:
  // `type` is "eye", "chin", "mouth", "ear", "eyebrow" or "nose"; any other string is
  // taken as the picture's own name. Framed at the picture's size.
  explicit Pointer(const QString& type, QWidget* parent = nullptr);
  ~Pointer() override;

  // The picture of a type on the current device (the "-ipad" ones on the tablet).
  static QString pictureNameForType(const QString& type);

  int touchDecalX() const { return touchDecalX_; }
  int touchDecalY() const { return touchDecalY_; }

  MarkerLoupeView* loupe() const { return loupe_.data(); }
  void setLoupe(MarkerLoupeView* loupe);
  PointerDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(PointerDelegate* delegate) { delegate_.reset(delegate); }
  const QString& messageText() const { return messageText_; }
  void setMessageText(const QString& text) { messageText_ = text; }
  bool isInverted() const { return isInverted_; }

  // Mirrors the picture left to right (the transform becomes the mirror alone).
  void invert();
  void rotateTo(float angle);

  // The drag, with the finger in the parent view's points. The mouse handlers below
  // feed these; tests may call them directly.
  void touchesBegan(PointF location);
  void touchesMoved(PointF location);
  void touchesEnded();
  void touchesCancelled();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PointF locationInParent(const QMouseEvent* event) const;

  int touchDecalX_ = 0;
  int touchDecalY_ = 0;
  QPointer<MarkerLoupeView> loupe_;
  WeakDelegate<PointerDelegate> delegate_;
  QString messageText_;
  bool isInverted_ = false;
  float angle_ = 0.0f;
  bool tracking_ = false;
};

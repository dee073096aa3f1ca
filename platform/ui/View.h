// A rectangle on screen with the properties the screens animate: a frame in float
// points, an alpha and a transform, plus a tag, a background colour and whether it
// takes touches. Frame, alpha and transform are model values: inside an Animator
// block a change is animated while the getter already answers the new value.
// Rotation and scale apply to what a view paints itself (paintTransform()), inside
// its bounds; translation moves the whole view. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

#include "platform/Geometry.h"
#include "platform/ui/ViewTransform.h"

class View : public QWidget {
  Q_OBJECT

 public:
  explicit View(QWidget* parent = nullptr);
  View(const RectF& frame, QWidget* parent);
  ~View() override;

  RectF frame() const { return frame_; }
  void setFrame(const RectF& frame);
  PointF center() const { return PointF(frame_.midX(), frame_.midY()); }
  void setCenter(PointF center);
  RectF bounds() const { return RectF(0.0f, 0.0f, frame_.width(), frame_.height()); }

  float alpha() const { return alpha_; }
  void setAlpha(float alpha);

  const ViewTransform& transform() const { return transform_; }
  void setTransform(const ViewTransform& transform);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // The first view in this subtree (itself included) whose tag matches.
  View* viewWithTag(int tag);

  bool userInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled);

  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color);
  float cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(float radius);

  // Adds a child on top of the others; it shows unless it was explicitly hidden.
  void addSubview(QWidget* child);
  void removeFromSuperview();
  void bringSubviewToFront(QWidget* child);
  void sendSubviewToBack(QWidget* child);

  // What is on screen now (differs from the model values while an animation runs).
  RectF presentedFrame() const { return shownFrame_; }
  float presentedAlpha() const { return shownAlpha_; }
  const ViewTransform& presentedTransform() const { return shownTransform_; }
  // Animator's frame steps: change what is shown, leaving the model values alone.
  void setPresentedFrame(const RectF& frame);
  void setPresentedAlpha(float alpha);
  void setPresentedTransform(const ViewTransform& transform);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The background colour over the bounds, its corners rounded.
  void paintBackground(QPainter& painter) const;
  // Maps the view's bounds as a painter should to show the scale and rotation of
  // the transform about the centre.
  QTransform paintTransform() const;

 private:
  void applyGeometry();
  void applyMouseTransparency();

  RectF frame_;
  float alpha_ = 1.0f;
  ViewTransform transform_;
  RectF shownFrame_;
  float shownAlpha_ = 1.0f;
  ViewTransform shownTransform_;
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  QColor backgroundColor_ = Qt::transparent;
  float cornerRadius_ = 0.0f;
};

// One speech bubble of the special ad: a control tinted dark red whose picture
// reaches 10 points beyond its own rectangle at the right and bottom (its tail and
// shadow), so the view is that much larger than the bubble. It rises from where it
// stands to a point, after a delay, on a 0.04 s tick over 0.7 s with an ease that
// overshoots a little, and stays where the last tick before the end put it. A press
// brightens it; a release inside sends touchUpInside. Content is laid out in the
// bubble's own points. Main thread only; time runs on Scheduler::current().
#pragma once

#include <QColor>
#include <QPointer>

#include "platform/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class KelvoSpecialAdBubble : public View {
  Q_OBJECT

 public:
  static constexpr double kRiseDuration = 0.7;
  static constexpr double kTick = 0.04;
  static constexpr float kPictureMargin = 10.0f;
  static constexpr float kAlpha = 0.8f;
  static constexpr float kHighlightedAlpha = 0.95f;
  static QColor tint() { return QColor(141, 0, 0); }

  explicit KelvoSpecialAdBubble(const RectF& frame, QWidget* parent = nullptr);
  ~KelvoSpecialAdBubble() override;

  ImageView* bg() const { return bg_.data(); }
  // The bubble's rectangle in its parent, without the picture's margin.
  RectF bubbleFrame() const;
  PointF bubbleCenter() const;
  void setBubbleCenter(PointF centre);
  PointF initPos() const { return initPos_; }
  PointF finalPos() const { return finalPos_; }
  double startDate() const { return startDate_; }
  bool isAnimating() const { return timer_ != 0; }

  // Rises from the current centre to `point`, starting `afterDelay` seconds from now.
  void animateToPoint(PointF point, double afterDelay);
  void startAnimation();
  // One tick of the rise.
  void animate();
  // How far along the rise is at t in 0..1: 0 at the start, 1 at the end, about 4 %
  // beyond near t = 0.66.
  static double riseProgress(double t);

  // The bubble picture of the resources filled with `color` where it is opaque.
  static Image bubbleBackgroundWithColor(const QColor& color);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);

 signals:
  void touchUpInside();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool isInside(QMouseEvent* event) const;

  QPointer<ImageView> bg_;
  SizeF size_;
  PointF initPos_;
  PointF finalPos_;
  double startDate_ = 0.0;
  int delayCall_ = 0;
  int timer_ = 0;
  bool highlighted_ = false;
  bool tracking_ = false;
};

// The hint bubble the result screen shows once above its bottom bar: a translucent
// rounded box with a tail at its bottom centre pointing down, holding a message.
// Created invisible (alpha 0); show() fades it in over a second. A bar clips its
// children, so the bubble lives beside the bar and follows it (followTopOf). It takes
// no touches: a tap on it reaches the photo below.
#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QString>

#include "platform/ui/View.h"

class KelvoFiltersMessage : public View {
  Q_OBJECT

 public:
  static constexpr double kFadeDuration = 1.0;

  KelvoFiltersMessage(const RectF& frame, const QString& message, QWidget* parent = nullptr);
  const QString& message() const { return message_; }
  void show();
  // Keeps the bubble's frame, read as relative to the bar's top-left corner, on the
  // bar wherever the bar moves; both must share a parent view.
  void followTopOf(View* bar);

  // The bubble's outline for a view of `size` (10 pt of the height go to the tail).
  static QPainterPath bubblePath(SizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeOnBar();

  QString message_;
  // Held as a widget: while the bar is being destroyed it is no longer a View, and
  // the events it still sends then reach eventFilter.
  QPointer<QWidget> bar_;
  PointF offset_;
};

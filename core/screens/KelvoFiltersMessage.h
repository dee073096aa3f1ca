// The hint bubble the result screen shows once above its bottom bar: a translucent
// rounded box with a tail at its bottom centre pointing down, holding a message.
// Created invisible (alpha 0); show() fades it in over a second.
#pragma once

#include <QPainterPath>
#include <QString>

#include "platform/ui/View.h"

class KelvoFiltersMessage : public View {
  Q_OBJECT

 public:
  static constexpr double kFadeDuration = 1.0;

  KelvoFiltersMessage(const RectF& frame, const QString& message, QWidget* parent = nullptr);
  const QString& message() const { return message_; }
  void show();

  // The bubble's outline for a view of `size` (10 pt of the height go to the tail).
  static QPainterPath bubblePath(SizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString message_;
};

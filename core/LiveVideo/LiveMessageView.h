// The live screen's message bubble: a picture with a text beside its icon, resting
// 10 points above the bottom of the screen when shown and just below the screen
// when hidden; both moves slide over 0.5 s when animated. Main thread only.
#pragma once

#include <QLabel>

#include "platform/ui/View.h"

class LiveMessageView : public View {
  Q_OBJECT

 public:
  static constexpr double kSlideDuration = 0.5;

  explicit LiveMessageView(QWidget* parent = nullptr);

  QLabel* label() const { return label_; }
  void setText(const QString& text);
  void showAnimated(bool animated);
  void hideAnimated(bool animated);

 private:
  void moveCenter(PointF center, bool animated);

  QLabel* label_ = nullptr;
};

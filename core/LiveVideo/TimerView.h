// The live screen's recording time: a dark rounded badge showing minutes and
// seconds ("01:05"; minutes go past 99 as they come). Main thread only.
#pragma once

#include <QLabel>

#include "platform/ui/View.h"

class TimerView : public View {
  Q_OBJECT

 public:
  explicit TimerView(QWidget* parent = nullptr);

  QLabel* timeLabel() const { return timeLabel_; }
  // Shows `seconds` as whole minutes and seconds; a negative or non-finite time
  // shows 00:00.
  void setTime(double seconds);

 private:
  QLabel* timeLabel_ = nullptr;
};

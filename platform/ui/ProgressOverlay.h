// A wait shown over a view: a dark rounded box in its middle with a turning spinner
// and a line of text; the view below takes no touches meanwhile. It fades in and
// out; once hidden it calls wasHidden, where its owner removes it. The spinner
// turns on Scheduler::current() only while shown. Main thread only.
#pragma once

#include <QString>
#include <functional>

#include "platform/ui/View.h"

class QLabel;

class ProgressOverlay : public View {
  Q_OBJECT

 public:
  static constexpr double kFadeDuration = 0.2;

  // Covers `over` (its whole bounds), not shown yet.
  explicit ProgressOverlay(View* over);
  ~ProgressOverlay() override;

  QString labelText() const;
  void setLabelText(const QString& text);
  void setWasHidden(std::function<void()> wasHidden) { wasHidden_ = std::move(wasHidden); }

  void showAnimated(bool animated);
  void hideAnimated(bool animated);
  bool isShowing() const { return showing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void turn();

  QLabel* label_;
  std::function<void()> wasHidden_;
  bool showing_ = false;
  int spoke_ = 0;
  int turnCall_ = 0;
};

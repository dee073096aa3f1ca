// A short word that an action worked ("Saved to your Pictures folder"): a dark
// rounded label centred over the window that fades in, stays a moment, fades out and
// deletes itself. It takes no touches, so the user carries on meanwhile. Create it
// with new and show(); main thread only.
#pragma once

#include <QLabel>
#include <QPointer>

#include "platform/ui/View.h"

class NoticeView : public View {
  Q_OBJECT

 public:
  static constexpr double kFadeDuration = 0.25;
  static constexpr double kShownDuration = 1.5;

  explicit NoticeView(const QString& text);

  QString text() const { return label_ ? label_->text() : QString(); }
  // Over the key window; deleted when there is none.
  void show();

 private:
  QPointer<QLabel> label_;
};

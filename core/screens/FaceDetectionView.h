// The full-screen overlay shown while faces are looked for: a dark veil, a card
// picture in the middle with the spinner and the "face detection message" on it.
// It fades in over 0.5 s once created.
#pragma once

#include <QLabel>
#include <QPointer>

#include "core/screens/CustomActivityIndicator2.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class FaceDetectionView : public View {
  Q_OBJECT

 public:
  static constexpr double kFadeInDuration = 0.5;
  explicit FaceDetectionView(QWidget* parent = nullptr);

  ImageView* pictureView() const { return picture_.data(); }
  CustomActivityIndicator2* spinner() const { return spinner_.data(); }
  QLabel* messageLabel() const { return label_.data(); }

 private:
  QPointer<ImageView> picture_;
  QPointer<CustomActivityIndicator2> spinner_;
  QPointer<QLabel> label_;
};

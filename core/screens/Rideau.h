// The curtain that hides the result screen while the first result is computed: the
// curtain picture over the whole screen with the spinning activity indicator on it,
// animating from creation. The result screen slides it out and removes it.
#pragma once

#include <QPointer>

#include "core/screens/CustomActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class Rideau : public View {
  Q_OBJECT

 public:
  explicit Rideau(QWidget* parent = nullptr);

  ImageView* imageView() const { return imageView_; }
  CustomActivityIndicator* activityIndicator() const { return activity_; }
  // The indicator already runs from creation; kept for callers that start it.
  void startAnimating() {}

 private:
  ImageView* imageView_ = nullptr;
  CustomActivityIndicator* activity_ = nullptr;
};

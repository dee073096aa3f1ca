// The curtain's spinner: a 95 x 95 pt picture that cycles the "hamburger" frames
// (1 to 5, back to 1, then a rest on 1) forever once started.
#pragma once

#include "platform/ui/ImageView.h"

class CustomActivityIndicator : public ImageView {
  Q_OBJECT

 public:
  static constexpr float kSize = 95.0f;
  explicit CustomActivityIndicator(QWidget* parent = nullptr);
};

// The detection overlay's spinner: a 45 x 45 pt picture that cycles
// "activity-indicator1.png" ... "activity-indicator8.png" forever once started.
#pragma once

#include "platform/ui/ImageView.h"

class CustomActivityIndicator2 : public ImageView {
  Q_OBJECT

 public:
  static constexpr float kSize = 45.0f;
  explicit CustomActivityIndicator2(QWidget* parent = nullptr);
};

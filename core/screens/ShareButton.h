// The result screen's sharing buttons: a stretchable coral background
// ("share-button-bg.png", 14 pt caps left and top, normal state), and a white bold
// 20 pt title with a faint shadow 1 pt above it.
#pragma once

#include "platform/ui/ImageButton.h"

class ShareButton : public ImageButton {
  Q_OBJECT

 public:
  static constexpr float kCapLeft = 14.0f;
  static constexpr float kCapTop = 14.0f;

  explicit ShareButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

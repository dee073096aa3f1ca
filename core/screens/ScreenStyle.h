// The bold, centred message label that the photo-source and face-chooser screens
// put above their buttons, in the house brown (HousePalette).
#pragma once

class QLabel;

class ScreenStyle {
 public:
  // Centred, word-wrapped, bold, in the text colour, at `pixelSize`.
  static void styleMessageLabel(QLabel* label, int pixelSize);
};

// The look the product's screens share: its colours and the bold, centred message
// label that the photo-source and face-chooser screens put above their buttons.
#pragma once

#include <QColor>

class QLabel;

class ScreenStyle {
 public:
  static QColor textColor() { return QColor(0x3B, 0x2A, 0x20); }
  // Centred, word-wrapped, bold, in the text colour, at `pixelSize`.
  static void styleMessageLabel(QLabel* label, int pixelSize);
};

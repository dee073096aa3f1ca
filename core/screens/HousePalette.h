// The product's own colours, which every screen (and the picture generator, whose
// pictures sit on them) takes from here: the cream of backgrounds and bars, the brown
// of text and frames, the warm tint of the pickers' navigation bars, and the darker
// brown of the live screen's words. Colours of one view alone stay with that view.
#pragma once

#include <QColor>

class HousePalette {
 public:
  static QColor cream(int alpha = 255) { return QColor(0xF6, 0xEB, 0xDD, alpha); }
  static QColor brown() { return QColor(0x3B, 0x2A, 0x20); }
  static QColor barTint() { return QColor::fromRgbF(0.604f, 0.455f, 0.239f); }
  static QColor liveText() { return QColor(83, 55, 11); }
};

// Plugs the Facebook album browser into the image picker as a photo source when an
// application id is set (FacebookSettings); without one the source stays hidden.
// Call install() at start, once the run's settings are known.
#pragma once

#include <QColor>

class FacebookPieces {
 public:
  static void install();
  // The tint the product gives the bars of the Facebook screens.
  static QColor barTint() { return QColor::fromRgbF(0.604f, 0.455f, 0.239f); }
};

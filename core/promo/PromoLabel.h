// The labels the banner and the special ad lay over their pictures: a text in the
// system font at a frame, clear behind, in a colour (its alpha included), and
// letting clicks through to the control under it.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

#include "platform/Geometry.h"

class PromoLabel {
 public:
  static QFont systemFont(int pixelSize, bool bold = false);
  static QLabel* make(const RectF& frame, const QFont& font, const QColor& color, Qt::Alignment alignment,
                      bool wordWrap = false);
};

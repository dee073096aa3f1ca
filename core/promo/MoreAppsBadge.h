// The diagonal "new" / "free" ribbon laid over the top-left corner of a product's
// icon: the triangle above the diagonal from the bottom-left to the top-right
// corner, its top-left corner rounded, filled with a gradient, with the word
// turned along the diagonal. Drawn once, at the screen's scale.
#pragma once

#include <QColor>
#include <QString>

#include "platform/Image.h"
#include "platform/ui/ImageView.h"

class MoreAppsChecker;

class MoreAppsBadge : public ImageView {
  Q_OBJECT

 public:
  // The "free" ribbon when `free`, else the "new" one, in the product list's colours.
  MoreAppsBadge(const RectF& frame, const MoreAppsChecker& checker, bool free, QWidget* parent = nullptr);

  static Image picture(const SizeF& size, const MoreAppsChecker& checker, bool free);

  // The ribbon's picture for a badge of `size` points at the screen's scale.
  static Image picture(const SizeF& size, const QColor& colorStart, const QColor& colorEnd, const QColor& colorText,
                       float shadowOpacity, const QString& text);
  // The ribbon's font size for a badge `width` points wide.
  static float fontSize(float width) { return width * 13.5f / 35.0f; }
};

// Where the collection banner puts its pieces, in the banner's points: the product
// icons (three to a row on the home banner, one row on the result banner), the
// placeholders that fill an incomplete last home row, the title, and the arrow and
// hint that point at the empty room when few products are shown. A banner of any
// other type shows at most 4 products and gets no placements.
#pragma once

#include <QList>
#include <QString>

#include "platform/Geometry.h"

struct CollectionBannerLayout {
  enum class Kind { Home, Result, Other };

  Kind kind = Kind::Other;
  int maxProducts = 4;
  float iconSize = 0.0f;
  float badgeSize = 0.0f;
  QList<PointF> iconCentres;
  QList<PointF> placeholderCentres;
  // Home: the title; with 3 products or fewer, the arrow and the hint's centre.
  bool hasTitle = false;
  PointF titleCentre;
  bool hasArrow = false;
  PointF arrowCentre;
  PointF hintCentre;
  // Result: the hint's arrow is needed with fewer than 3 products or on a tablet;
  // it ends where the next icon would start.
  bool hasResultHint = false;
  float rowX0 = 0.0f;
  float rowY = 0.0f;

  static Kind kindOf(const QString& type);
  static int maxProductsFor(const QString& type);
  // The layout for `count` products on a banner of `size`.
  static CollectionBannerLayout make(const QString& type, int count, const SizeF& size, bool tablet);
  // Result: the arrow's centre for an arrow picture `arrowWidth` wide.
  PointF resultArrowCentre(float arrowWidth) const;
};

// Softens the outline of a cut-out picture outwards: beyond its edge the picture fades
// out over a given width in its own colours, so it does not sit on what lies under it
// as a cut-out line, while every pixel it already covers stays as it is (nothing under
// it shows through). The picture grows by room for the fade on its left, right and top;
// its bottom rows, which the caller joins to something else, get no fade below them.
#pragma once

#include <QImage>

class SoftOutline {
 public:
  // `picture` (any format; premultiplied ARGB is returned) padded by `pad` pixels left,
  // right and above, with the fade added: coverage falls from whole at the old edge to
  // nothing at about `width` pixels beyond it. Rows within `bottomRows` of the bottom
  // fade in the added coverage from none at the bottom. A null picture, or a width
  // below one pixel, gives the picture padded and unchanged.
  static QImage widened(const QImage& picture, int pad, double width, int bottomRows);
};

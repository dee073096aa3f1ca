// What a GridView tells its controller: a touched item, and a chance to move each
// cell inside its slot. The callbacks do nothing unless overridden.
#pragma once

#include "platform/Geometry.h"
#include "platform/ui/DelegateTarget.h"

class GridView;
class GridViewCell;

class GridViewDelegate : public virtual DelegateTarget {
 public:
  virtual void gridViewDidSelectItemAtIndex(GridView* /*gridView*/, int /*index*/) {}
  // `cellFrame` is the cell centred in its slot `withinGridCellFrame`, both in the
  // grid's content points; the answer is the frame the cell gets.
  virtual RectF gridViewAdjustCellFrame(GridView* /*gridView*/, RectF cellFrame, RectF /*withinGridCellFrame*/) {
    return cellFrame;
  }
};

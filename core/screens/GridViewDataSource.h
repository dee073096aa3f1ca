// What a GridView asks of its controller: how many items, the cell of an item and
// the size of the slots the items are laid out in.
#pragma once

#include "platform/Geometry.h"
#include "platform/ui/DelegateTarget.h"

class GridView;
class GridViewCell;

class GridViewDataSource : public virtual DelegateTarget {
 public:
  virtual int numberOfItemsInGridView(GridView* gridView) = 0;
  // A cell the grid then owns; take one from dequeueReusableCellWithIdentifier first.
  virtual GridViewCell* gridViewCellForItemAtIndex(GridView* gridView, int index) = 0;
  virtual SizeF portraitGridCellSizeForGridView(GridView* gridView) = 0;
};

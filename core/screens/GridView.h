// A vertically scrolling grid of fixed-size slots with reusable cells. The slots
// fill rows left to right, as many per row as the width holds, the rows centred
// across the width; each cell is centred in its slot, then its delegate may move it.
// Only cells whose slots show are built; a cell that scrolls out waits for reuse.
// Offsets and sizes follow a scroll view: the content starts at y = 0, the content
// inset adds room around it, and the offset is the content point at the view's top
// left (-inset top when scrolled to the top). A drag or the wheel scrolls; a tap on
// a cell selects its item and tells the delegate. Main thread only.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include "core/screens/GridViewCell.h"
#include "core/screens/GridViewDataSource.h"
#include "core/screens/GridViewDelegate.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

class GridView : public View {
  Q_OBJECT

 public:
  // Duration of an animated scroll.
  static constexpr double kScrollDuration = 0.3;

  explicit GridView(const RectF& frame, QWidget* parent = nullptr);
  ~GridView() override;

  GridViewDataSource* dataSource() const { return dataSource_.get(); }
  void setDataSource(GridViewDataSource* dataSource) { dataSource_.reset(dataSource); }
  GridViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(GridViewDelegate* delegate) { delegate_.reset(delegate); }

  // Asks the data source again for the count, the slot size and the shown cells.
  void reloadData();
  int numberOfItems() const { return count_; }
  SizeF gridCellSize() const { return slot_; }
  int numberOfColumns() const;

  // The cell waiting for reuse under that identifier, else nullptr.
  GridViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);
  // The cell shown for an item, else nullptr (its slot is out of view).
  GridViewCell* cellForItemAtIndex(int index) const;
  // The items whose cells are shown, in order.
  QList<int> indexesOfVisibleItems() const { return visible_.keys(); }
  // The slot of an item in content points.
  RectF gridCellRectForItemAtIndex(int index) const;
  // The item whose slot holds a point of the view, else -1.
  int indexForItemAtPoint(PointF pointInView) const;

  SizeF contentSize() const { return contentSize_; }
  EdgeInsets contentInset() const { return inset_; }
  void setContentInset(const EdgeInsets& inset);
  PointF contentOffset() const { return offset_; }
  // Clamped to the scrollable range.
  void setContentOffset(PointF offset, bool animated = false);
  // Scrolls the least that brings `rect` (content points) into view.
  void scrollRectToVisible(const RectF& rect, bool animated);
  bool isScrollAnimating() const { return scrollAnimating_; }

  bool showsVerticalScrollIndicator() const { return showsIndicator_; }
  void setShowsVerticalScrollIndicator(bool shows);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque);

  // -1 when nothing is selected.
  int indexOfSelectedItem() const { return selected_; }
  void selectItemAtIndex(int index, bool animated);
  void deselectItemAtIndex(int index, bool animated);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  PointF clampOffset(PointF offset) const;
  void applyOffset(PointF offset);
  void layoutCells();
  void recycle(int index);
  void highlight(int index, bool on);

  WeakDelegate<GridViewDataSource> dataSource_;
  WeakDelegate<GridViewDelegate> delegate_;
  int count_ = 0;
  SizeF slot_;
  SizeF contentSize_;
  EdgeInsets inset_;
  PointF offset_;
  bool scrollAnimating_ = false;
  int scrollGeneration_ = 0;
  bool showsIndicator_ = true;
  bool opaque_ = true;
  int selected_ = -1;
  QMap<int, QPointer<GridViewCell>> visible_;
  QHash<QString, QList<QPointer<GridViewCell>>> reusable_;
  // Touch tracking: the item pressed, where the press began and whether it moved.
  int pressed_ = -1;
  QPointF pressPoint_;
  PointF pressOffset_;
  bool dragging_ = false;
};

/*
 * Implements the scrolling grid. reloadData asks the data source for the item count and slot size,
 * then works out the column count and the content height and clamps the offset. Every offset
 * change goes through applyOffset, whose layoutCells sends cells of slots that left the view to
 * the reuse pool and asks the data source for cells of slots that came into view. Each cell is
 * placed at its content frame minus the offset. A scroll generation counter lets any later scroll
 * or press make a running scroll animation ignore its remaining callbacks.
 */
#include "core/screens/GridView.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/ui/Animator.h"

namespace {
// A press that moves farther than this (points) scrolls instead of tapping.
constexpr qreal kDragThreshold = 6.0;
// Points scrolled per wheel notch.
constexpr float kWheelStep = 40.0f;
}  // namespace

GridView::GridView(const RectF& frame, QWidget* parent) : View(frame, parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Starts scrolled to the top, where the offset equals minus the top inset.
  offset_ = PointF(0.0f, -inset_.top);
}

GridView::~GridView() = default;

int GridView::numberOfColumns() const {
  // Guards the division below before reloadData has given a slot width.
  if (slot_.width <= 0.0f) return 1;
  // For example, a 320-point width with 100-point slots gives floor(3.2) = 3 columns; an 80-point
  // width gives 0, raised to 1.
  return std::max(1, static_cast<int>(std::floor(frame().width() / slot_.width)));
}

void GridView::reloadData() {
  // Shown cells go to the reuse pool first, so the data source can dequeue them while it answers
  // for the new items.
  for (int index : visible_.keys()) recycle(index);
  GridViewDataSource* source = dataSource_.get();
  count_ = source ? std::max(0, source->numberOfItemsInGridView(this)) : 0;
  slot_ = source ? source->portraitGridCellSizeForGridView(this) : SizeF();
  // The negated tests also catch NaN; a slot without positive size empties the grid, so no later
  // code divides by it.
  if (!(slot_.width > 0.0f) || !(slot_.height > 0.0f)) count_ = 0;
  const int columns = numberOfColumns();
  // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
  const int rows = count_ == 0 ? 0 : (count_ + columns - 1) / columns;
  contentSize_ = SizeF(frame().width(), rows * slot_.height);
  if (selected_ >= count_) selected_ = -1;
  // The content may have shrunk, so the old offset is clamped; applyOffset also builds the cells
  // for the new items.
  applyOffset(clampOffset(offset_));
}

GridViewCell* GridView::dequeueReusableCellWithIdentifier(const QString& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end()) return nullptr;
  // Pooled entries whose cell was destroyed are null and are dropped until a live one turns up.
  while (!it->isEmpty()) {
    QPointer<GridViewCell> cell = it->takeLast();
    if (cell) return cell.data();
  }
  return nullptr;
}

GridViewCell* GridView::cellForItemAtIndex(int index) const { return visible_.value(index).data(); }

RectF GridView::gridCellRectForItemAtIndex(int index) const {
  const int columns = numberOfColumns();
  // The margin centres the columns: a 320-point width with three 100-point slots leaves 10 points
  // on each side.
  const float left = (frame().width() - columns * slot_.width) / 2.0f;
  const int row = index / columns;
  const int column = index % columns;
  return RectF(left + column * slot_.width, row * slot_.height, slot_.width, slot_.height);
}

int GridView::indexForItemAtPoint(PointF p) const {
  if (count_ == 0) return -1;
  const PointF content = p + offset_;
  const int columns = numberOfColumns();
  const float left = (frame().width() - columns * slot_.width) / 2.0f;
  const float cx = content.x - left;
  // Checked before the casts, because truncation toward zero would turn -0.5 into row or column 0.
  if (content.y < 0.0f || cx < 0.0f) return -1;
  const int column = static_cast<int>(cx / slot_.width);
  const int row = static_cast<int>(content.y / slot_.height);
  // A point in the right-hand margin lies beyond the last column and hits nothing.
  if (column >= columns) return -1;
  const int index = row * columns + column;
  return index < count_ ? index : -1;
}

void GridView::setContentInset(const EdgeInsets& inset) {
  // A grid resting at the top stays pinned to the new top; any other offset is only clamped again.
  const bool atTop = offset_.y == -inset_.top;
  inset_ = inset;
  applyOffset(clampOffset(atTop ? PointF(offset_.x, -inset_.top) : offset_));
}

PointF GridView::clampOffset(PointF offset) const {
  const float top = -inset_.top;
  // Content 900 high with a 20-point bottom inset in a 400-point view gives 520; when the content
  // is shorter than the view, max keeps the range at the top alone.
  const float bottom = std::max(top, contentSize_.height + inset_.bottom - frame().height());
  // A non-finite y goes to the top, and x is always 0 because the grid scrolls only vertically.
  const float y = std::isfinite(offset.y) ? std::clamp(offset.y, top, bottom) : top;
  return PointF(0.0f, y);
}

void GridView::setContentOffset(PointF offset, bool animated) {
  // A new generation makes any running animation's frame and completion callbacks do nothing.
  ++scrollGeneration_;
  const PointF to = clampOffset(offset);
  if (!animated || to == offset_) {
    scrollAnimating_ = false;
    applyOffset(to);
    return;
  }
  const PointF from = offset_;
  const int generation = scrollGeneration_;
  scrollAnimating_ = true;
  AnimationOptions options;
  options.duration = kScrollDuration;
  options.curve = AnimationCurve::EaseInOut;
  Animator::run(
      options,
      [this, from, to, generation](float progress) {
        if (generation != scrollGeneration_) return;
        // Moves y from the start toward the target by the eased progress: from -10 to 290 at
        // progress 0.5 gives 140.
        applyOffset(PointF(0.0f, from.y + (to.y - from.y) * progress));
      },
      [this, generation](bool) {
        // An older animation's completion leaves the flag to the scroll that replaced it.
        if (generation == scrollGeneration_) scrollAnimating_ = false;
      },
      this);
}

void GridView::scrollRectToVisible(const RectF& rect, bool animated) {
  float y = offset_.y;
  const float height = frame().height();
  // A rect above the view aligns its top with the view's top, and one below aligns its bottom with
  // the view's bottom. At offset 0 in a 400-point view, a rect spanning 450 to 550 gives y = 150.
  if (rect.minY() < y) {
    y = rect.minY();
  } else if (rect.maxY() > y + height) {
    y = rect.maxY() - height;
  }
  setContentOffset(PointF(0.0f, y), animated);
}

void GridView::setShowsVerticalScrollIndicator(bool shows) { showsIndicator_ = shows; }

void GridView::setOpaque(bool opaque) {
  opaque_ = opaque;
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void GridView::selectItemAtIndex(int index, bool animated) {
  // The old selection loses its highlight; an index out of range leaves nothing selected.
  if (selected_ >= 0 && selected_ != index) highlight(selected_, false);
  selected_ = index >= 0 && index < count_ ? index : -1;
  if (selected_ >= 0) {
    if (GridViewCell* cell = cellForItemAtIndex(selected_)) cell->setHighlighted(true, animated);
  }
}

void GridView::deselectItemAtIndex(int index, bool animated) {
  if (index < 0) return;
  if (GridViewCell* cell = cellForItemAtIndex(index)) cell->setHighlighted(false, animated);
  // Another index only loses its cell highlight; the selection stays.
  if (index == selected_) selected_ = -1;
}

void GridView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  // The column count and the scroll range follow the width and the height.
  if (dataSource_) reloadData();
}

void GridView::applyOffset(PointF offset) {
  offset_ = offset;
  layoutCells();
}

void GridView::recycle(int index) {
  QPointer<GridViewCell> cell = visible_.take(index);
  if (!cell) return;
  // Reset and hidden before pooling so a dequeued cell starts plain; it is pooled under its own
  // reuse identifier.
  cell->setHighlighted(false, false);
  cell->hide();
  reusable_[cell->reuseIdentifier()].append(cell);
}

void GridView::layoutCells() {
  if (count_ == 0 || slot_.height <= 0.0f) {
    for (int index : visible_.keys()) recycle(index);
    return;
  }
  const int columns = numberOfColumns();
  // At offset 250 with 100-point rows in a 400-point view, rows 2 to 6 show; with 3 columns that
  // is items 6 to 20, capped at the last item. The first row is floored at 0 because a top inset
  // makes the offset negative.
  const int firstRow = std::max(0, static_cast<int>(std::floor(offset_.y / slot_.height)));
  const int lastRow = static_cast<int>(std::floor((offset_.y + frame().height()) / slot_.height));
  const int first = firstRow * columns;
  const int last = std::min(count_ - 1, (lastRow + 1) * columns - 1);
  for (int index : visible_.keys()) {
    // Entries whose cell was destroyed are removed here too, so the loop below asks for them
    // again.
    if (index < first || index > last || !visible_.value(index)) recycle(index);
  }
  GridViewDataSource* source = dataSource_.get();
  for (int index = first; index <= last; ++index) {
    QPointer<GridViewCell> cell = visible_.value(index);
    const bool fresh = !cell;
    if (fresh) {
      if (!source) return;
      cell = source->gridViewCellForItemAtIndex(this, index);
      // A null answer leaves the slot empty; the next layout asks again.
      if (!cell) continue;
      if (cell->parentWidget() != this) cell->setParent(this);
      visible_.insert(index, cell);
    }
    const RectF slot = gridCellRectForItemAtIndex(index);
    const SizeF size = cell->frame().size;
    // Centres the cell's current size in its slot before the delegate may move it.
    RectF frame(slot.midX() - size.width / 2.0f, slot.midY() - size.height / 2.0f, size.width, size.height);
    if (GridViewDelegate* d = delegate_.get()) frame = d->gridViewAdjustCellFrame(this, frame, slot);
    cell->setFrame(RectF(frame.origin - offset_, frame.size));
    if (fresh) {
      // Only new cells take the selection state and are shown; kept cells keep theirs.
      cell->setHighlighted(index == selected_, false);
      cell->show();
    }
  }
}

void GridView::highlight(int index, bool on) {
  if (GridViewCell* cell = cellForItemAtIndex(index)) cell->setHighlighted(on, false);
}

void GridView::mousePressEvent(QMouseEvent* event) {
  pressPoint_ = event->position();
  pressOffset_ = offset_;
  dragging_ = false;
  // A press stops any animated scroll, so a drag starts from the offset on screen.
  ++scrollGeneration_;
  scrollAnimating_ = false;
  pressed_ = indexForItemAtPoint(PointF(pressPoint_.x(), pressPoint_.y()));
  if (pressed_ >= 0) highlight(pressed_, true);
  event->accept();
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF delta = event->position() - pressPoint_;
  // Moving past the threshold on either axis turns the press into a drag, although only vertical
  // motion scrolls.
  if (!dragging_ && std::abs(delta.y()) < kDragThreshold && std::abs(delta.x()) < kDragThreshold) return;
  if (!dragging_) {
    dragging_ = true;
    if (pressed_ >= 0 && pressed_ != selected_) highlight(pressed_, false);
    pressed_ = -1;
  }
  // Scrolls relative to the offset at the press: pulling 50 points down from offset 300 gives 250,
  // then clamps.
  applyOffset(clampOffset(PointF(0.0f, pressOffset_.y - static_cast<float>(delta.y()))));
  event->accept();
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
  const int index = pressed_;
  pressed_ = -1;
  // Only a press that never dragged and is released over the same item counts as a tap.
  const bool tapped = !dragging_ && index >= 0 &&
                      indexForItemAtPoint(PointF(event->position().x(), event->position().y())) == index;
  dragging_ = false;
  event->accept();
  if (!tapped) {
    if (index >= 0 && index != selected_) highlight(index, false);
    return;
  }
  // The selection is set before the delegate hears of the tap.
  selectItemAtIndex(index, false);
  if (GridViewDelegate* d = delegate_.get()) d->gridViewDidSelectItemAtIndex(this, index);
}

void GridView::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 units per wheel notch, so one notch down (-120) adds 40 points to the offset;
  // touchpads can give fractions.
  const float notches = event->angleDelta().y() / 120.0f;
  if (notches != 0.0f) setContentOffset(PointF(0.0f, offset_.y - notches * kWheelStep), false);
  event->accept();
}

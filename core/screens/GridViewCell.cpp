#include "core/screens/GridViewCell.h"

GridViewCell::GridViewCell(const RectF& frame, const QString& reuseIdentifier)
    : View(frame, nullptr), reuseIdentifier_(reuseIdentifier), contentView_(new View(bounds(), this)) {
  // The grid view takes the touches and finds the cell under them itself.
  setUserInteractionEnabled(false);
  contentView_->setUserInteractionEnabled(false);
}

void GridViewCell::setHighlighted(bool highlighted, bool animated) {
  Q_UNUSED(animated);
  highlighted_ = highlighted;
  update();
}

void GridViewCell::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  contentView_->setFrame(bounds());
}

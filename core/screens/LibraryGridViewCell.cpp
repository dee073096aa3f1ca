/*
 * Builds a grid cell whose image view fills its frame and stretches its picture; a cell starts
 * disabled, with a light grey backing, until setEnabled(true) turns it black.
 */
#include "core/screens/LibraryGridViewCell.h"

LibraryGridViewCell::LibraryGridViewCell(const RectF& frame, const QString& reuseIdentifier)
    : GridViewCell(frame, reuseIdentifier), _imageView(new ImageView) {
  _imageView->setFrame(RectF(0.0f, 0.0f, frame.width(), frame.height()));
  _imageView->setContentMode(ContentMode::ScaleToFill);
  contentView()->addSubview(_imageView);
  contentView()->setBackgroundColor(Qt::black);
  setEnabled(false);
}

void LibraryGridViewCell::setEnabled(bool enabled) {
  enabled_ = enabled;
  _imageView->setBackgroundColor(enabled ? QColor(Qt::black) : QColor::fromRgbF(0.8f, 0.8f, 0.8f));
}

void LibraryGridViewCell::setHighlighted(bool highlighted, bool animated) {
  // Disabled cells neither dim nor reach the base class's highlighting.
  if (!enabled_) return;
  _imageView->setAlpha(highlighted ? 0.5f : 1.0f);
  GridViewCell::setHighlighted(highlighted, animated);
}

// One thumbnail of the library grid: an image view filling the cell on a black
// content view. A photo cell is enabled and dims while touched; a placeholder cell
// is disabled, ignores highlighting and shows grey behind its picture.
#pragma once

#include "core/screens/GridViewCell.h"
#include "platform/Image.h"
#include "platform/ui/ImageView.h"

class LibraryGridViewCell : public GridViewCell {
  Q_OBJECT

 public:
  LibraryGridViewCell(const RectF& frame, const QString& reuseIdentifier);

  const Image& image() const { return _imageView->image(); }
  void setImage(const Image& image) { _imageView->setImage(image); }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  ImageView* imageView() const { return _imageView; }

  void setHighlighted(bool highlighted, bool animated) override;
  using GridViewCell::setHighlighted;

 private:
  ImageView* _imageView;
  bool enabled_ = false;
};

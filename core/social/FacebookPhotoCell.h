// One thumbnail of a Facebook album's grid: the picture fills the 75 x 75 cell
// (aspect fill, clipped) on black, the placeholder until the thumbnail has loaded
// through the image download cache; it dims to half while touched.
#pragma once

#include <QUrl>

#include "core/screens/GridViewCell.h"
#include "platform/ui/ImageView.h"

class FacebookPhotoCell : public GridViewCell {
  Q_OBJECT

 public:
  static constexpr float kSize = 75.0f;

  FacebookPhotoCell(const RectF& frame, const QString& reuseIdentifier);

  // Shows the placeholder, then the picture at `url` once it is here (a cell reused
  // for another photo meanwhile keeps the other photo's).
  void setImageURL(const QUrl& url);
  QUrl imageURL() const { return url_; }
  ImageView* imageView() const { return _imageView; }

  void setHighlighted(bool highlighted, bool animated) override;
  using GridViewCell::setHighlighted;

 private:
  ImageView* _imageView;
  QUrl url_;
};

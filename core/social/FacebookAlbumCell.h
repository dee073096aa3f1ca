// One row of the Facebook album list, 75 points high: the album's cover picture
// (75 x 75 at the left edge, aspect fill, clipped), its name from x = 79, and a
// disclosure chevron on the right. The cover is asked of the Graph API by the
// cover photo's id and then loaded through the image download cache; the
// placeholder shows until it is here. A name too long for the row ends in "…".
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include "core/screens/GridViewCell.h"
#include "platform/ui/ImageView.h"

class FacebookAlbumCell : public GridViewCell {
  Q_OBJECT

 public:
  static constexpr float kRowHeight = 75.0f;
  static constexpr float kPictureSize = 75.0f;
  static constexpr float kTextLeft = 79.0f;

  FacebookAlbumCell(const RectF& frame, const QString& reuseIdentifier);

  QLabel* textLabel() const { return textLabel_; }
  void setName(const QString& name);
  QString name() const { return name_; }
  ImageView* imageView() const { return imageView_; }
  // The cover photo's id; empty (or not an id) leaves the placeholder.
  void setFacebookImageId(const QString& coverId);
  QString facebookImageId() const { return coverId_; }

  void setHighlighted(bool highlighted, bool animated) override;
  using GridViewCell::setHighlighted;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void layoutSubviews();

  ImageView* imageView_;
  QLabel* textLabel_;
  QString coverId_;
  QString name_;
};

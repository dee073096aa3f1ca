#include "core/social/FacebookPhotoCell.h"

#include <QPointer>

#include "platform/ResourceLoader.h"
#include "platform/net/ImageDownloadCache.h"

FacebookPhotoCell::FacebookPhotoCell(const RectF& frame, const QString& reuseIdentifier)
    : GridViewCell(frame, reuseIdentifier), _imageView(new ImageView) {
  _imageView->setFrame(RectF(0.0f, 0.0f, frame.width(), frame.height()));
  _imageView->setContentMode(ContentMode::ScaleAspectFill);
  contentView()->setBackgroundColor(Qt::black);
  contentView()->setAttribute(Qt::WA_OpaquePaintEvent, false);
  contentView()->addSubview(_imageView);
}

void FacebookPhotoCell::setImageURL(const QUrl& url) {
  url_ = url;
  _imageView->setImage(ResourceLoader::imageNamed(QStringLiteral("thumbnail_placeholder.png")));
  if (!url.isValid() || url.isEmpty()) return;
  QPointer<FacebookPhotoCell> self(this);
  ImageDownloadCache::shared().loadImage(url, this, [self, url](const Image& image) {
    if (self && self->url_ == url && !image.isNull()) self->_imageView->setImage(image);
  });
}

void FacebookPhotoCell::setHighlighted(bool highlighted, bool animated) {
  _imageView->setAlpha(highlighted ? 0.5f : 1.0f);
  GridViewCell::setHighlighted(highlighted, animated);
}

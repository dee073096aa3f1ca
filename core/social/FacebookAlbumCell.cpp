#include "core/social/FacebookAlbumCell.h"

#include <QPainter>
#include <QUrl>

#include "platform/ResourceLoader.h"
#include "platform/facebook/FacebookSession.h"
#include "platform/net/ImageDownloadCache.h"

namespace {
constexpr float kChevronRoom = 28.0f;
const QColor kSelection(4, 116, 228);
const QColor kSeparator(224, 224, 224);
}  // namespace

FacebookAlbumCell::FacebookAlbumCell(const RectF& frame, const QString& reuseIdentifier)
    : GridViewCell(frame, reuseIdentifier), imageView_(new ImageView), textLabel_(new QLabel) {
  imageView_->setContentMode(ContentMode::ScaleAspectFill);
  contentView()->addSubview(imageView_);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(17);
  font.setBold(true);
  textLabel_->setFont(font);
  textLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  contentView()->addSubview(textLabel_);
  setBackgroundColor(Qt::white);
  layoutSubviews();
}

void FacebookAlbumCell::setFacebookImageId(const QString& coverId) {
  coverId_ = coverId;
  imageView_->setImage(ResourceLoader::imageNamed(QStringLiteral("thumbnail_placeholder.png")));
  if (!FacebookGraphClient::isObjectId(coverId)) return;
  // The picture's address is asked for as data, so that the token stays in the
  // request's header and never reaches the picture host through a redirect.
  const FacebookGraphRequest request = FacebookGraphRequest::get(
      coverId + QStringLiteral("/picture"), {{QStringLiteral("type"), QStringLiteral("normal")},
                                            {QStringLiteral("redirect"), QStringLiteral("false")}});
  // An answer for a cover this reused cell no longer shows is dropped.
  FacebookSession::activeSession().graph().send(
      request,
      [this, coverId](const FacebookGraphClient::Response& answer) {
        if (!answer.ok() || coverId != coverId_) return;
        const QUrl url(answer.object.value(QStringLiteral("data")).toObject().value(QStringLiteral("url")).toString());
        if (url.isEmpty()) return;
        QPointer<FacebookAlbumCell> self(this);
        ImageDownloadCache::shared().loadImage(url, this, [self, coverId](const Image& image) {
          if (self && self->coverId_ == coverId && !image.isNull()) self->imageView_->setImage(image);
        });
      },
      this);
}

void FacebookAlbumCell::setName(const QString& name) {
  name_ = name;
  layoutSubviews();
}

void FacebookAlbumCell::setHighlighted(bool highlighted, bool animated) {
  setBackgroundColor(highlighted ? kSelection : QColor(Qt::white));
  QPalette palette = textLabel_->palette();
  palette.setColor(QPalette::WindowText, highlighted ? QColor(Qt::white) : QColor(Qt::black));
  textLabel_->setPalette(palette);
  GridViewCell::setHighlighted(highlighted, animated);
}

void FacebookAlbumCell::resizeEvent(QResizeEvent* event) {
  GridViewCell::resizeEvent(event);
  layoutSubviews();
}

void FacebookAlbumCell::layoutSubviews() {
  const RectF b = bounds();
  imageView_->setFrame(RectF(0.0f, 0.0f, kPictureSize, kPictureSize));
  textLabel_->setGeometry(int(kTextLeft), 0, int(std::max(0.0f, b.width() - kTextLeft - kChevronRoom)), int(b.height()));
  textLabel_->setText(textLabel_->fontMetrics().elidedText(name_, Qt::ElideRight, textLabel_->width()));
}

void FacebookAlbumCell::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The disclosure chevron and the separator under the text.
  const qreal x = width() - 16.0;
  const qreal y = height() / 2.0;
  p.setPen(QPen(isHighlighted() ? QColor(Qt::white) : QColor(140, 140, 140), 2.5, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(x - 5.0, y - 7.0), QPointF(x + 1.0, y), QPointF(x - 5.0, y + 7.0)}));
  p.fillRect(QRectF(kTextLeft, height() - 1.0, width() - kTextLeft, 1.0), kSeparator);
}

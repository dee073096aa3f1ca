#include "core/screens/FaceDetectionView.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include "core/screens/CustomActivityIndicator2.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"

FaceDetectionView::FaceDetectionView(QWidget* parent) : View(parent) {
  const SizeF screen = DeviceProfile::current().screenBounds;
  setFrame(RectF(0.0f, 0.0f, screen.width, screen.height));
  setBackgroundColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.8f));

  picture_ = new ImageView(ResourceLoader::imageNamed(QStringLiteral("choice-face-detection.png")));
  picture_->setCenter(PointF(screen.width / 2.0f, screen.height / 2.0f));
  addSubview(picture_);
  const RectF card = picture_->frame();

  spinner_ = new CustomActivityIndicator2;
  spinner_->setFrame(RectF(card.midX() - CustomActivityIndicator2::kSize / 2.0f, card.minY() + 18.0f,
                           CustomActivityIndicator2::kSize, CustomActivityIndicator2::kSize));
  addSubview(spinner_);
  spinner_->startAnimating();

  // The label rides in a View so that it is framed in points like its neighbours.
  auto* holder = new View(RectF(card.midX() - 120.0f, spinner_->frame().maxY() + 10.0f, 240.0f, 48.0f), nullptr);
  label_ = new QLabel(LocalizedTexts::text(QStringLiteral("face detection message")), holder);
  label_->setGeometry(0, 0, 240, 48);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  QFont font = label_->font();
  font.setPixelSize(15);
  label_->setFont(font);
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.306f, 0.188f, 0.067f));
  label_->setPalette(palette);
  label_->setAttribute(Qt::WA_TranslucentBackground);
  auto* shadow = new QGraphicsDropShadowEffect(label_);
  shadow->setColor(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.4f));
  shadow->setOffset(0.0, -1.0);
  shadow->setBlurRadius(0.0);
  label_->setGraphicsEffect(shadow);
  addSubview(holder);

  setAlpha(0.0f);
  Animator::animate(kFadeInDuration, [this] { setAlpha(1.0f); });
}

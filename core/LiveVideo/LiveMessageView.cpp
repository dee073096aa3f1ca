#include "core/LiveVideo/LiveMessageView.h"

#include <QGraphicsDropShadowEffect>

#include "core/screens/HousePalette.h"
#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"

LiveMessageView::LiveMessageView(QWidget* parent) : View(RectF(0, 0, 300, 60), parent) {
  auto* background = new ImageView(ResourceLoader::imageNamed(QStringLiteral("live-message-bg.png")));
  auto* shadow = new QGraphicsDropShadowEffect(background);
  shadow->setColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
  shadow->setOffset(0.0, 0.0);
  shadow->setBlurRadius(10.0);
  background->setGraphicsEffect(shadow);
  addSubview(background);

  // The label rides in a View so that it is framed in points like its neighbours.
  auto* holder = new View(RectF(70, 0, frame().width() - 70, frame().height()), nullptr);
  label_ = new QLabel(holder);
  label_->setGeometry(0, 0, int(holder->frame().width()), int(holder->frame().height()));
  label_->setAttribute(Qt::WA_TranslucentBackground);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label_->setWordWrap(true);
  QFont font = label_->font();
  font.setPixelSize(15);
  font.setBold(true);
  label_->setFont(font);
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, HousePalette::liveText());
  label_->setPalette(palette);
  auto* textShadow = new QGraphicsDropShadowEffect(label_);
  textShadow->setColor(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.3f));
  textShadow->setOffset(0.0, -1.0);
  textShadow->setBlurRadius(0.0);
  label_->setGraphicsEffect(textShadow);
  addSubview(holder);
}

void LiveMessageView::setText(const QString& text) { label_->setText(text); }

void LiveMessageView::showAnimated(bool animated) {
  const SizeF screen = DeviceProfile::current().screenBounds;
  moveCenter(PointF(screen.width / 2.0f, screen.height - frame().height() / 2.0f - 10.0f), animated);
}

void LiveMessageView::hideAnimated(bool animated) {
  const SizeF screen = DeviceProfile::current().screenBounds;
  moveCenter(PointF(screen.width / 2.0f, screen.height + frame().height() / 2.0f), animated);
}

void LiveMessageView::moveCenter(PointF center, bool animated) {
  if (animated) Animator::animate(kSlideDuration, [this, center] { setCenter(center); });
  else setCenter(center);
}

#include "platform/ui/NavigationBar.h"

#include <QFontMetrics>
#include <algorithm>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr float kButtonHeight = 30.0f;
constexpr float kSideMargin = 6.0f;
constexpr float kTextPadding = 10.0f;
constexpr float kArrowDepth = 10.0f;
// Bar pictures are drawn at twice the point size, for sharp edges at scale 2.
constexpr float kPictureScale = 2.0f;

QFont barFont(int pixelSize) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}

// The bordered and back buttons' face: a darker rounded shape with a light rim,
// pointed on the left for a back button.
Image buttonFace(SizeF size, const QColor& tint, bool back) {
  QImage bitmap(int(size.width * kPictureScale), int(size.height * kPictureScale), QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(kPictureScale, kPictureScale);
  const QRectF r(0.5, 0.5, size.width - 1.0, size.height - 1.0);
  QPainterPath shape;
  if (back) {
    const qreal radius = 5.0;
    shape.moveTo(r.left(), r.center().y());
    shape.lineTo(r.left() + kArrowDepth, r.top());
    shape.lineTo(r.right() - radius, r.top());
    shape.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    shape.lineTo(r.right(), r.bottom() - radius);
    shape.quadTo(r.right(), r.bottom(), r.right() - radius, r.bottom());
    shape.lineTo(r.left() + kArrowDepth, r.bottom());
    shape.closeSubpath();
  } else {
    shape.addRoundedRect(r, 5.0, 5.0);
  }
  p.fillPath(shape, tint.darker(125));
  p.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
  p.drawPath(shape);
  p.end();
  return Image(bitmap, ImageOrientation::Up, kPictureScale);
}
}  // namespace

NavigationBar::NavigationBar(float width, QWidget* parent)
    : View(RectF(0.0f, 0.0f, width, kHeight), parent), tint_(59, 89, 152), titleLabel_(new QLabel(this)) {
  titleLabel_->setFont(barFont(17));
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette palette = titleLabel_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  titleLabel_->setPalette(palette);
  layOut();
}

void NavigationBar::setTitle(const QString& title) {
  title_ = title;
  layOut();
}

void NavigationBar::setTintColor(const QColor& color) {
  tint_ = color;
  if (left_) paintFace(left_, leftStyle_);
  if (right_) paintFace(right_, rightStyle_);
  update();
}

void NavigationBar::paintFace(ImageButton* button, ButtonStyle style) {
  if (style == ButtonStyle::Plain) return;
  button->setBackgroundImage(buttonFace(button->frame().size, tint_, style == ButtonStyle::Back));
}

ImageButton* NavigationBar::makeButton(const QString& title, ButtonStyle style) {
  if (title.isEmpty()) return nullptr;
  auto* button = new ImageButton(this);
  button->setTitle(title);
  button->setTitleColor(Qt::white);
  button->setTitleColor(QColor(255, 255, 255, 140), ControlState::Disabled);
  button->setFont(barFont(13));
  const float textWidth = float(QFontMetrics(button->font()).horizontalAdvance(title));
  const float extra = style == ButtonStyle::Back ? kArrowDepth / 2.0f : 0.0f;
  const SizeF size(textWidth + 2.0f * kTextPadding + extra, kButtonHeight);
  button->setFrame(RectF(0.0f, (kHeight - kButtonHeight) / 2.0f, size.width, size.height));
  paintFace(button, style);
  // A back arrow is the way back: Escape presses it.
  button->setPressedByEscape(style == ButtonStyle::Back);
  button->show();
  return button;
}

ImageButton* NavigationBar::setLeftButton(const QString& title, ButtonStyle style) {
  delete left_.data();
  left_ = makeButton(title, style);
  leftStyle_ = style;
  layOut();
  return left_.data();
}

ImageButton* NavigationBar::setRightButton(const QString& title, ButtonStyle style) {
  delete right_.data();
  right_ = makeButton(title, style);
  rightStyle_ = style;
  layOut();
  return right_.data();
}

void NavigationBar::layOut() {
  const float width = frame().width();
  float leftEdge = kSideMargin;
  float rightEdge = width - kSideMargin;
  if (left_) {
    RectF f = left_->frame();
    left_->setFrame(RectF(kSideMargin, f.y(), f.width(), f.height()));
    leftEdge = kSideMargin + f.width() + kSideMargin;
  }
  if (right_) {
    RectF f = right_->frame();
    right_->setFrame(RectF(width - kSideMargin - f.width(), f.y(), f.width(), f.height()));
    rightEdge = width - 2.0f * kSideMargin - f.width();
  }
  // The title stays centred on the bar, narrowed to keep clear of both buttons.
  const float half = std::max(0.0f, std::min(width / 2.0f - leftEdge, rightEdge - width / 2.0f));
  titleLabel_->setGeometry(int(width / 2.0f - half), 0, int(2.0f * half), int(kHeight));
  const QFontMetrics metrics(titleLabel_->font());
  titleLabel_->setText(metrics.elidedText(title_, Qt::ElideRight, int(2.0f * half)));
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  layOut();
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient gradient(0.0, 0.0, 0.0, height());
  gradient.setColorAt(0.0, tint_.lighter(118));
  gradient.setColorAt(1.0, tint_);
  p.fillRect(rect(), gradient);
  p.fillRect(QRectF(0.0, height() - 1.0, width(), 1.0), tint_.darker(140));
}

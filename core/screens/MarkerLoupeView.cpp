#include "core/screens/MarkerLoupeView.h"

#include <QLabel>
#include <algorithm>
#include <QPainter>
#include <cmath>

#include "core/engine/ImageUtils.h"
#include "core/engine/ScreenUtils.h"
#include "core/screens/KelvoMarksViewController.h"
#include "platform/DeviceProfile.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"

namespace {
// The masked photo is drawn through an offscreen layer at this many pixels a point,
// enough for the scale-2 screens.
constexpr int kLayerScale = 2;
// Between the finger and the lens's frame.
constexpr float kFingerGap = 25.0f;
}  // namespace

MarkerLoupeView::MarkerLoupeView(const Image& image, const QString& mask, const QString& overlay,
                                 const QString& pointer, QWidget* parent)
    : View(parent),
      photo_(image),
      mask_(ResourceLoader::imageNamed(mask)),
      overlay_(ResourceLoader::imageNamed(overlay)),
      pointerImage_(ResourceLoader::imageNamed(pointer)) {
  setFrame(RectF(PointF(), mask_.size()));
  const SizeF pixels = ImageUtils::getImagePixelSize(photo_);
  const float screenWidth = DeviceProfile::current().screenBounds.width;
  if (pixels.width > 0.0f && screenWidth > 0.0f) {
    imageScale_ = pixels.width / screenWidth;
    imageSize_ = SizeF(pixels.width / imageScale_, pixels.height / imageScale_);
  }
  // The lens only shows what it draws; it never takes the finger from the pointer.
  setUserInteractionEnabled(false);
}

MarkerLoupeView::~MarkerLoupeView() {
  // The bubble lives in the parent view; it goes with its loupe.
  delete messageView_.data();
}

KelvoMarksViewController* MarkerLoupeView::parentViewController() const {
  return static_cast<KelvoMarksViewController*>(parentViewController_.data());
}

void MarkerLoupeView::setParentViewController(KelvoMarksViewController* controller) {
  parentViewController_ = controller;
}

void MarkerLoupeView::createMessageView() {
  auto* parent = qobject_cast<View*>(parentWidget());
  if (!parent || messageView_) return;
  const Image bubble = ResourceLoader::imageNamed(QStringLiteral("adjust-loupe-message.png"));
  auto* view = new ImageView(bubble);
  auto* label = new QLabel(view);
  label->setGeometry(0, 0, static_cast<int>(std::lround(bubble.size().width)),
                     static_cast<int>(std::lround(bubble.size().height)));
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  label->setAlignment(Qt::AlignCenter);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(14);
  label->setFont(font);
  view->setUserInteractionEnabled(false);
  view->setAlpha(0.0f);
  view->setHidden(true);
  parent->addSubview(view);
  messageView_ = view;
  messageLabel_ = label;
}

void MarkerLoupeView::setPosition(PointF p) {
  const float W = frame().width(), H = frame().height();
  // The preview point under the finger shows at the lens's centre.
  imageOrigin_ = PointF(W / 2.0f - p.x, H / 2.0f - p.y);
  RectF lens(p.x - W / 2.0f, p.y - H - kFingerGap, W, H);
  // The lens shows kShownLift above its frame. It stays whole inside its parent: it
  // goes below the finger rather than past the top edge, and keeps off the sides.
  if (const QWidget* parent = parentWidget()) {
    const float width = static_cast<float>(parent->width()), height = static_cast<float>(parent->height());
    if (lens.y() - kShownLift < 0.0f) lens.origin.y = p.y + kFingerGap + kShownLift;
    lens.origin.y = std::min(lens.y(), height - H + kShownLift);
    lens.origin.x = std::clamp(lens.x(), 0.0f, std::max(0.0f, width - W));
  }
  setFrame(lens);
  if (ImageView* bubble = messageView()) {
    const SizeF s = bubble->frame().size;
    float x = lens.midX() - s.width / 2.0f;
    if (const QWidget* parent = bubble->parentWidget())
      x = std::clamp(x, 0.0f, std::max(0.0f, static_cast<float>(parent->width()) - s.width));
    bubble->setFrame(RectF(x, lens.y() - 15.0f, s.width, s.height));
  }
  update();
}

void MarkerLoupeView::setText(const QString& text) {
  if (QLabel* label = messageLabel()) label->setText(text);
}

void MarkerLoupeView::show() {
  isVisible_ = true;
  if (auto* parent = qobject_cast<View*>(parentWidget())) parent->bringSubviewToFront(this);
  setTransform(ViewTransform{0.0f, kShownLift, 0.5f, 0.5f, 0.0f});
  setHidden(false);
  Animator::animate(
      AnimationOptions{0.3},
      [this] {
        setAlpha(1.0f);
        setTransform(ViewTransform::translation(0.0f, -kShownLift));
      },
      [this](bool) {
        // A loupe hidden meanwhile keeps its bubble hidden.
        if (!isVisible_) return;
        ImageView* bubble = messageView();
        if (!bubble) return;
        if (auto* parent = qobject_cast<View*>(bubble->parentWidget())) parent->bringSubviewToFront(bubble);
        bubble->setHidden(false);
        Animator::animate(0.3, [bubble] { bubble->setAlpha(1.0f); });
      },
      this);
  if (!haveLongScreen())
    if (KelvoMarksViewController* controller = parentViewController()) controller->hideMessageView();
}

void MarkerLoupeView::hide() {
  isVisible_ = false;
  Animator::animate(0.2, [this] {
    setAlpha(0.0f);
    setTransform(ViewTransform::scale(0.5f, 0.5f));
  });
  if (ImageView* bubble = messageView()) {
    Animator::removeAllAnimations(bubble);
    bubble->setHidden(true);
    bubble->setAlpha(0.0f);
  }
}

void MarkerLoupeView::setInvert(bool inverted) {
  isInverted_ = inverted;
  updatePointerTransform();
}

void MarkerLoupeView::setRotation(float angle) {
  currentAngle_ = angle;
  updatePointerTransform();
}

void MarkerLoupeView::updatePointerTransform() {
  pointerTransform_ = ViewTransform::rotationBy(currentAngle_);
  if (isInverted_) pointerTransform_.scaleX = -1.0f;
  update();
}

void MarkerLoupeView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  const QRectF bounds = rect();
  if (bounds.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
  painter.setTransform(paintTransform());

  if (!mask_.isNull()) ImageView::drawImage(painter, mask_, bounds, ContentMode::ScaleToFill);

  // The photo, clipped to the mask picture's shape through an offscreen layer.
  if (!photo_.isNull() && !mask_.isNull()) {
    QImage layer(bounds.size().toSize() * kLayerScale, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::SmoothPixmapTransform);
    lp.scale(kLayerScale, kLayerScale);
    lp.drawImage(QRectF(imageOrigin_.x, imageOrigin_.y, imageSize_.width, imageSize_.height),
                 photo_.uprightBitmap());
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    ImageView::drawImage(lp, mask_, bounds, ContentMode::ScaleToFill);
    lp.end();
    painter.drawImage(bounds, layer);
  }

  if (!pointerImage_.isNull()) {
    const SizeF s = pointerImage_.size();
    painter.save();
    painter.setOpacity(0.7);
    painter.translate(bounds.center());
    painter.rotate(pointerTransform_.rotation * 180.0 / M_PI);
    painter.scale(pointerTransform_.scaleX, pointerTransform_.scaleY);
    ImageView::drawImage(painter, pointerImage_, QRectF(-s.width / 2.0, -s.height / 2.0, s.width, s.height),
                         ContentMode::ScaleToFill);
    painter.restore();
  }

  if (!overlay_.isNull()) ImageView::drawImage(painter, overlay_, bounds, ContentMode::ScaleToFill);
}

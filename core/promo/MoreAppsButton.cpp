#include "core/promo/MoreAppsButton.h"

#include <QBitmap>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>

#include "core/engine/ImageUtils.h"
#include "core/promo/MoreAppsPannel.h"
#include "core/promo/ShadowedText.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/Animator.h"

namespace {
QImage pixelCanvas(const SizeF& size, qreal s) {
  QImage bitmap(QSize(static_cast<int>(std::ceil(size.width * s)), static_cast<int>(std::ceil(size.height * s))),
                QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  return bitmap;
}
}  // namespace

MoreAppsButton::MoreAppsButton(QWidget* parent)
    : View(RectF(0.0f, 0.0f, kSize, kSize), parent), moreAppsChecker_(std::make_shared<MoreAppsChecker>()) {
  moreAppsChecker_->setDelegate(this);
  // A product installed while the button shows changes whether a new one waits.
  connect(&UrlOpener::shared(), &UrlOpener::answersChanged, this, [this] {
    if (backgroundLayer_ && !isHidden() && moreAppsChecker_->isEnabled()) applyColors();
  });
}

MoreAppsButton::~MoreAppsButton() = default;

void MoreAppsButton::check() {
  setHidden(true);
  moreAppsChecker_->check();
}

void MoreAppsButton::moreAppsCheckerDidStop(MoreAppsChecker*) { setHidden(true); }

void MoreAppsButton::moreAppsCheckerDidFinish(MoreAppsChecker* checker) {
  if (!checker->isEnabled()) {
    setHidden(true);
    return;
  }
  if (!backgroundLayer_) {
    backgroundLayer_ = new ImageView;
    backgroundLayer_->setFrame(bounds());
    addSubview(backgroundLayer_);
    finalPos_ = backgroundLayer_->frame().origin;
    const Image mask = getMask(bounds().size);
    setMask(QRegion(QBitmap::fromImage(
        mask.bitmap().scaled(QSize(static_cast<int>(kSize), static_cast<int>(kSize))).createAlphaMask())));
    darkEffect_ = new ImageView(ResourceLoader::imageNamed(QStringLiteral("moreapps-bt-dark.png")));
    darkEffect_->setFrame(bounds());
    darkEffect_->setAlpha(0.5f);
    darkEffect_->setHidden(true);
    addSubview(darkEffect_);
  }
  applyColors();

  setHidden(false);
  Animator::removeAllAnimations(backgroundLayer_);
  const RectF rest(finalPos_, bounds().size);
  backgroundLayer_->setFrame(RectF(PointF(finalPos_.x + kSize, finalPos_.y + kSize), rest.size));
  AnimationOptions options;
  options.duration = kSlideDuration;
  options.curve = AnimationCurve::EaseOut;
  QPointer<ImageView> layer = backgroundLayer_;
  Animator::animate(options, [layer, rest] {
    if (layer) layer->setFrame(rest);
  });
}

void MoreAppsButton::applyColors() {
  const MoreAppsChecker& checker = *moreAppsChecker_;
  QColor start = fixedStartColor(), end = fixedEndColor(), text = fixedTextColor();
  float opacity = kFixedShadowOpacity;
  // The list must give both gradient colours of the "new" look; without them the
  // button keeps its own colours.
  if (checker.haveNewApp() && checker.getNewColorStart().isValid() && checker.getNewColorEnd().isValid()) {
    start = checker.getNewColorStart();
    end = checker.getNewColorEnd();
    if (checker.getNewTextColor().isValid()) text = checker.getNewTextColor();
    opacity = checker.getNewShadowOpacity();
  }
  shownStart_ = start;
  backgroundLayer_->setImage(getBackgroundImage(start, end, text, opacity));
}

Image MoreAppsButton::getMask(const SizeF& size) {
  const qreal s = ImageUtils::getScreenScale();
  QImage bitmap = pixelCanvas(size, s);
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(s, s);
  const qreal w = size.width, h = size.height;
  QPainterPath path;
  path.moveTo(0, 0);
  path.lineTo(w, 0);
  path.lineTo(w, h - 3);
  path.arcTo(QRectF(w - 6, h - 6, 6, 6), 0.0, -90.0);
  path.lineTo(0, h);
  path.closeSubpath();
  p.fillPath(path, Qt::black);
  p.end();
  return Image(bitmap, ImageOrientation::Up, static_cast<float>(s));
}

Image MoreAppsButton::getBackgroundImage(const QColor& startBackgroundColor, const QColor& endBackgroundColor,
                                         const QColor& textColor, float shadowOpacity) const {
  const qreal s = ImageUtils::getScreenScale();
  const SizeF size = bounds().size;
  const qreal w = size.width, h = size.height;
  QImage bitmap = pixelCanvas(size, s);
  QPainter p(&bitmap);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  p.scale(s, s);

  // The triangle's shadow would fall under its own opaque fill inside the same
  // clip, so none is drawn.
  QPainterPath triangle;
  triangle.moveTo(4, h);
  triangle.lineTo(w, 4);
  triangle.lineTo(w, h);
  triangle.closeSubpath();
  QLinearGradient gradient(QPointF(w / 2, h / 2), QPointF(w, h));
  gradient.setColorAt(0.0, startBackgroundColor);
  gradient.setColorAt(1.0, endBackgroundColor);
  p.fillPath(triangle, gradient);

  p.save();
  p.translate(4 + w / 2, 4 + h / 2);
  p.rotate(-45.0);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(11);
  ShadowedText::draw(p, s, QRectF(-50, 0, 100, 50), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     LocalizedTexts::text(QStringLiteral("more apps button title")), font, textColor,
                     {QPointF(-1, -1), 1.0, shadowOpacity});
  p.restore();

  const Image shade = ResourceLoader::imageNamed(QStringLiteral("moreapps-bt-shadow.png"));
  if (!shade.isNull()) {
    p.setCompositionMode(QPainter::CompositionMode_Darken);
    p.setOpacity(shadowOpacity);
    p.drawImage(QRectF(0, 0, w, h), shade.uprightBitmap());
  }
  p.end();
  return Image(bitmap, ImageOrientation::Up, static_cast<float>(s));
}

void MoreAppsButton::openPannel() {
  if (pannel_) {
    pannel_->removeFromSuperview();
    pannel_->deleteLater();
  }
  auto* superview = qobject_cast<View*>(parentWidget());
  if (!superview) return;
  pannel_ = new MoreAppsPannel(moreAppsChecker_);
  superview->addSubview(pannel_);
  pannel_->show();
}

bool MoreAppsButton::pointInTriangle(PointF p, PointF a, PointF b, PointF c) {
  const auto cross = [](PointF o, PointF u, PointF v) {
    return static_cast<double>(u.x - o.x) * (v.y - o.y) - static_cast<double>(u.y - o.y) * (v.x - o.x);
  };
  const double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

bool MoreAppsButton::isInTouchArea(PointF p) const {
  const float w = bounds().width(), h = bounds().height();
  if (p.x < 0 || p.y < 0 || p.x > w || p.y > h) return false;
  return pointInTriangle(p, PointF(w, 0), PointF(w, h), PointF(0, h));
}

void MoreAppsButton::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  pressedInside_ = isInTouchArea(PointF(static_cast<float>(at.x()), static_cast<float>(at.y())));
  if (pressedInside_ && darkEffect_) darkEffect_->setHidden(false);
  event->accept();
}

void MoreAppsButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const bool inside = isInTouchArea(PointF(static_cast<float>(at.x()), static_cast<float>(at.y())));
  if (darkEffect_) darkEffect_->setHidden(true);
  if (inside) openPannel();
  pressedInside_ = false;
  event->accept();
}

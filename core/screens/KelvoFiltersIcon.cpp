#include "core/screens/KelvoFiltersIcon.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QUrl>
#include <cmath>

#include "core/screens/BrowserLink.h"
#include "core/screens/CustomActivityIndicator2.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DropShadow.h"

namespace {

QColor black(float alpha) { return QColor::fromRgbF(0.0f, 0.0f, 0.0f, alpha); }

}  // namespace

QPainterPath roundedRectPath(const QRectF& rect, float radius) {
  const qreal r = radius, x0 = rect.left(), y0 = rect.top(), x1 = rect.right(), y1 = rect.bottom();
  QPainterPath path;
  path.moveTo(x0 + r, y0);
  path.lineTo(x1 - r, y0);
  path.arcTo(QRectF(x1 - 2 * r, y0, 2 * r, 2 * r), 90, -90);
  path.lineTo(x1, y1 - r);
  path.arcTo(QRectF(x1 - 2 * r, y1 - 2 * r, 2 * r, 2 * r), 0, -90);
  path.lineTo(x0 + r, y1);
  path.arcTo(QRectF(x0, y1 - 2 * r, 2 * r, 2 * r), 270, -90);
  path.lineTo(x0, y0 + r);
  path.arcTo(QRectF(x0, y0, 2 * r, 2 * r), 180, -90);
  path.closeSubpath();
  return path;
}

KelvoFiltersIcon::KelvoFiltersIcon(const QVariantMap& infos, QWidget* parent)
    : View(RectF(0.0f, 0.0f, kWidth, kHeight), parent), infos_(infos) {
  filterId_ = infos_.value(QStringLiteral("id")).toInt();
  enabled_ = infos_.value(QStringLiteral("enabled")).toBool();
  checkAvailability();
  // A sibling product may have been installed while the application was away.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) returnFromBackground();
  });
  // The desktop's answer about the sibling's scheme may come after the strip is built.
  connect(&UrlOpener::shared(), &UrlOpener::answersChanged, this, [this] { checkAvailability(); });
}

KelvoFiltersIcon::~KelvoFiltersIcon() = default;

View* KelvoFiltersIcon::activityIndicator() const { return activityIndicator_.data(); }

bool KelvoFiltersIcon::appOpens(const QVariantMap& infos) {
  const QString scheme = infos.value(QStringLiteral("appUrl")).toString();
  if (scheme.isEmpty()) return false;
  return UrlOpener::shared().canOpenURL(QUrl(scheme + QStringLiteral("://")));
}

void KelvoFiltersIcon::checkAvailability() {
  const bool locked = infos_.contains(QStringLiteral("appUrl")) && !appOpens(infos_);
  if (locked == isLocked_) return;
  isLocked_ = locked;
  update();
}

void KelvoFiltersIcon::returnFromBackground() { checkAvailability(); }

void KelvoFiltersIcon::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void KelvoFiltersIcon::setTouched(bool touched) {
  if (touched == touched_) return;
  touched_ = touched;
  update();
}

void KelvoFiltersIcon::setFreeBadge(const Image& badge) {
  freeBadge_ = badge;
  update();
}

void KelvoFiltersIcon::setNewBadge(const Image& badge) {
  newBadge_ = badge;
  update();
}

void KelvoFiltersIcon::displayLockedMessage() {
  const QString appName = infos_.value(QStringLiteral("appName")).toString();
  auto* alert = new AlertView(LocalizedTexts::format(QStringLiteral("filters locked title"), appName),
                              LocalizedTexts::text(QStringLiteral("filters message ") + appName.toLower()), this,
                              LocalizedTexts::text(QStringLiteral("cancel")),
                              {LocalizedTexts::text(QStringLiteral("filters locked app store button"))});
  alert->show();
}

void KelvoFiltersIcon::alertView(AlertView*, int clickedButtonAtIndex) {
  if (clickedButtonAtIndex != 1) return;
  BrowserLink::open(QUrl(infos_.value(QStringLiteral("appStoreUrl")).toString()));
}

void KelvoFiltersIcon::startActivity() {
  activity_ = true;
  update();
  if (activityIndicator_) return;
  activityIndicator_ = new CustomActivityIndicator2(this);
  const float side = CustomActivityIndicator2::kSize;
  activityIndicator_->setFrame(RectF(kWidth / 2.0f - side / 2.0f, 40.0f - side / 2.0f, side, side));
  addSubview(activityIndicator_);
  activityIndicator_->startAnimating();
}

void KelvoFiltersIcon::stopActivity() {
  if (activityIndicator_) {
    activityIndicator_->stopAnimating();
    delete activityIndicator_.data();
  }
  activity_ = false;
  update();
}

void KelvoFiltersIcon::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  const float w = static_cast<float>(width()), h = static_cast<float>(height());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The box.
  const float lineWidth = selected_ ? 3.0f : 1.0f;
  QColor fill = selected_ ? black(0.4f) : black(0.2f);
  QColor stroke = selected_ ? QColor(212, 205, 199) : black(0.4f);
  if (touched_) fill = stroke = black(0.4f);
  QPen pen(stroke, lineWidth);
  if (isLocked_) pen.setDashPattern({4.0 / lineWidth, 3.0 / lineWidth});
  const QPainterPath box = roundedRectPath(
      QRectF(lineWidth / 2.0f, lineWidth / 2.0f, w - lineWidth, h - lineWidth), 8.0f);
  painter.fillPath(box, fill);
  painter.strokePath(box, pen);

  // Picture, label and ribbon go on a layer so that they cast one shadow together.
  const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
  QImage layer(QSize(static_cast<int>(w * dpr), static_cast<int>(h * dpr)), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString appName = infos_.value(QStringLiteral("appName")).toString();
    const Image picture = isLocked_
                              ? ResourceLoader::imageNamed(QStringLiteral("icon_%1.png").arg(appName.toLower()))
                              : ResourceLoader::imageNamed(infos_.value(QStringLiteral("image")).toString());
    const QRectF pictureRect = isLocked_ ? QRectF((w - 57.0f) / 2.0f, 15.0f, 57.0f, 57.0f)
                                         : QRectF((w - 85.0f) / 2.0f, 5.0f, 85.0f, 85.0f);
    lp.setOpacity(activity_ ? 0.4 : !enabled_ ? 0.2 : touched_ ? 0.8 : 1.0);
    if (!picture.isNull()) lp.drawImage(pictureRect, picture.uprightBitmap());
    if (isLocked_) {
      const Image lock = ResourceLoader::imageNamed(QStringLiteral("filters-lock.png"));
      if (!lock.isNull()) {
        const SizeF s = lock.size();
        lp.drawImage(QRectF(pictureRect.right() - s.width * 0.6f, pictureRect.bottom() - s.height * 0.7f,
                            s.width, s.height),
                     lock.uprightBitmap());
      }
    }
    lp.setOpacity(1.0);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(isLocked_ ? 12 : 14);
    const QString label = isLocked_ ? appName : infos_.value(QStringLiteral("name")).toString();
    // The label has one line: a name wider than the icon gets a smaller font (down to
    // 9 px), rather than a second line that the icon's edge would cut off.
    const QRectF labelRect(0.0f, h - 23.0f, w, 20.0f);
    while (font.pixelSize() > 9 && QFontMetricsF(font).horizontalAdvance(label) > labelRect.width() - 4.0)
      font.setPixelSize(font.pixelSize() - 1);
    lp.setFont(font);
    lp.setPen(isLocked_ ? QColor(140, 121, 106) : QColor(191, 180, 172));
    lp.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                QFontMetricsF(font).elidedText(label, Qt::ElideRight, labelRect.width() - 4.0));

    if (isLocked_) {
      const Image& ribbon = !freeBadge_.isNull() ? freeBadge_ : newBadge_;
      if (!ribbon.isNull()) lp.drawImage(QRectF(0.0, 0.0, ribbon.size().width, ribbon.size().height), ribbon.uprightBitmap());
    }
  }
  const int blur = static_cast<int>(std::lround((touched_ ? 1.0 : 5.0) * dpr / 2.0));
  QImage shadow = DropShadow::of(layer, std::max(1, blur), 0.6f);
  shadow.setDevicePixelRatio(dpr);
  painter.drawImage(QPointF(0, 0), shadow);
  painter.drawImage(QPointF(0, 0), layer);
}

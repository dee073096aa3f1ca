#include "core/promo/MoreAppsIcon.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>

#include "core/promo/MoreAppsBadge.h"
#include "core/promo/MoreAppsChecker.h"
#include "core/promo/ProductLaunch.h"
#include "core/screens/BrowserLink.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/LinkPolicy.h"

MoreAppsIcon::MoreAppsIcon(const QVariantMap& infos, bool installed, QWidget* parent)
    : View(RectF(0.0f, 0.0f, kSize, kSize), parent), infos_(infos), isInstalled_(installed) {
  auto* background = new ImageView(ResourceLoader::imageNamed(QStringLiteral("moreapps-icon-background.png")));
  background->setFrame(RectF(0.0f, 0.0f, kSize, kSize));
  addSubview(background);
  if (infos_.isEmpty()) {
    setUserInteractionEnabled(false);
    return;
  }
  iconView_ = new ImageView;
  iconView_->setFrame(RectF(0.0f, 0.0f, kSize, kSize));
  addSubview(iconView_);
  const QUrl url = MoreAppsChecker::iconUrl(infos_);
  if (url.isValid()) ImageDownloadCache::shared().setImageOf(iconView_, url);

  nameLabel_ = new QLabel(infos_.value(QStringLiteral("name")).toString());
  nameLabel_->setAlignment(Qt::AlignCenter);
  nameLabel_->setWordWrap(true);
  nameLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(12);
  nameLabel_->setFont(font);
  nameLabel_->setStyleSheet(QStringLiteral("color: rgb(160, 160, 160); background: transparent;"));
  auto* shadow = new QGraphicsDropShadowEffect(nameLabel_);
  shadow->setColor(Qt::black);
  shadow->setOffset(0, -1);
  shadow->setBlurRadius(0);
  nameLabel_->setGraphicsEffect(shadow);
}

MoreAppsIcon::~MoreAppsIcon() { delete nameLabel_.data(); }

bool MoreAppsIcon::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
      placeNameLabel();
      break;
    default:
      break;
  }
  return View::event(e);
}

void MoreAppsIcon::placeNameLabel() {
  if (!nameLabel_) return;
  QWidget* superview = parentWidget();
  if (nameLabel_->parentWidget() != superview) nameLabel_->setParent(superview);
  const RectF f = frame();
  nameLabel_->setGeometry(qRound(f.x() - 10.0f), qRound(f.y() + 50.0f), 75, 30);
  nameLabel_->setVisible(superview && !isHidden());
  nameLabel_->raise();
}

void MoreAppsIcon::checkFreeOrNew(const MoreAppsChecker& checker) {
  if (isInstalled_ || infos_.isEmpty()) return;
  const bool isFree = infos_.value(QStringLiteral("free")).toBool();
  const bool isNew = infos_.value(QStringLiteral("new")).toBool();
  if (!isFree && !isNew) return;
  badge_ = new MoreAppsBadge(RectF(0.0f, 0.0f, kBadgeSize, kBadgeSize), checker, isFree);
  addSubview(badge_);
}

void MoreAppsIcon::mousePressEvent(QMouseEvent* event) {
  if (iconView_ && rect().contains(event->position().toPoint())) iconView_->setAlpha(0.75f);
  event->accept();
}

void MoreAppsIcon::mouseReleaseEvent(QMouseEvent* event) {
  if (iconView_) iconView_->setAlpha(1.0f);
  if (rect().contains(event->position().toPoint())) open();
  event->accept();
}

void MoreAppsIcon::open() {
  if (isInstalled_) {
    ProductLaunch::open(LinkPolicy::applicationUrl(infos_.value(QStringLiteral("urlScheme")).toString()),
                        QStringLiteral("MoreAppsIcon"));
    return;
  }
  const QUrl store(infos_.value(QStringLiteral("itunesLink")).toString());
  if (!LinkPolicy::isWebLink(store)) {
    BrowserLink::refused(store, QStringLiteral("MoreAppsIcon"));
    return;
  }
  BrowserLink::open(store);
}

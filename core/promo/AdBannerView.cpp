#include "core/promo/AdBannerView.h"

#include <QGraphicsDropShadowEffect>
#include <QJsonArray>
#include <QLocale>

#include "core/promo/AdBannerPicture.h"
#include "core/promo/CollectionBannerLayout.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/MoreAppsBadge.h"
#include "core/promo/MoreAppsChecker.h"
#include "core/promo/ProductLaunch.h"
#include "core/promo/PromoLabel.h"
#include "core/screens/BrowserLink.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/OutsideNumber.h"
#include "platform/ResourceLoader.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/LinkPolicy.h"
#include "platform/net/ServiceSettings.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/ViewController.h"

namespace {

QString key(const char* format, const QString& type) { return QString::fromLatin1(format).arg(type); }

// A picture of the resources centred on a point, at its own size.
ImageView* pictureAt(const char* name, PointF centre) {
  auto* view = new ImageView(ResourceLoader::imageNamed(QString::fromLatin1(name)));
  view->setCenter(centre);
  return view;
}

}  // namespace

AdBannerView::AdBannerView(const QString& type, QWidget* parent)
    : View(RectF(PointF(), sizeForType(type)), parent),
      type_(type),
      document_(QStringLiteral("ad banner"), QString::fromLatin1(kLastAdBannerUpload), documentShape(),
                QStringLiteral("AdBanner"), QStringLiteral("AdBanner.json")),
      rotation_(type) {}

AdBannerView::~AdBannerView() = default;

SizeF AdBannerView::sizeForType(const QString& type) {
  const bool tablet = DeviceProfile::current().isTablet();
  if (type == QLatin1String("home")) return tablet ? SizeF(336.0f, 560.0f) : SizeF(254.0f, 284.0f);
  if (type == QLatin1String("result")) return tablet ? SizeF(768.0f, 48.0f) : SizeF(320.0f, 48.0f);
  return SizeF();
}

void AdBannerView::check() {
  clean();
  isLoaded_ = false;
  const int generation = ++generation_;
  // A download of an earlier check still running goes on: it refreshes the cache,
  // and only the check of now decides.
  const auto downloaded = [this, generation](const std::optional<QJsonObject>&) {
    if (generation == generation_) parse();
  };
  if (!document_.fetchIfDue(DailyDocument::makerUrl(QString::fromLatin1(kDocumentPath)), downloaded)) parse();
}

void AdBannerView::parse() {
  ++decision_;
  bannerInfos_ = QJsonObject();
  currentBannerIndex_ = -1;
  const std::optional<QJsonObject> read = document_.readCache();
  if (!read) {
    jsonFailed();
    return;
  }
  const QJsonObject document = *read;
  bannerInfos_ = document;
  const bool enabled = document.value(key("enabled-%1", type_)).toBool();
  const bool result = type_ == QLatin1String("result");

  if (result) {
    const QString locale = QLocale().name();
    for (const QJsonValue& country : document.value(QStringLiteral("countries-filter-result")).toArray()) {
      if (country.isString() && country.toString() == locale) {
        displayAdMobBanner();
        return;
      }
    }
  }
  if (!enabled) return;

  const bool external = result && canUseExternalAds_;
  if (external && document.value(QStringLiteral("use-iad-interstitial")).toBool()) {
    QPointer<AdBannerView> self(this);
    MainThread::post([self] {
      if (self && self->delegate()) self->delegate()->shouldUseIADInterstitial();
    });
  }
  if (external && document.value(QStringLiteral("use-admob")).toBool()) {
    displayAdMobBanner();
    return;
  }
  if (external && document.value(QStringLiteral("use-iad-banner")).toBool()) {
    displayIADBanner();
    return;
  }

  if (document.value(key("use-collection-ad-only-%1", type_)).toBool()) {
    if (!shouldDisplayBanner()) return;
    const bool drew = drawCollectionBanner();
    isLoaded_ = true;
    if (drew) tell(&AdBannerViewDelegate::adBannerIsAvailable);
    return;
  }

  const QJsonArray houseAds = ads();
  QStringList schemes;
  for (const QJsonValue& value : houseAds) {
    const QJsonObject ad = value.toObject();
    const QUrl picture = imageUrlOf(ad);
    if (picture.isValid()) ImageDownloadCache::shared().prefetch(picture);
    schemes.append(ad.value(QStringLiteral("urlScheme")).toString());
  }
  // The desktop answers about schemes in the background: ask early for later checks.
  UrlOpener::shared().prepareSchemes(schemes);

  const int start = AdBannerRotation::startIndex(houseAds, rotation_.lastAdDisplayed());
  currentBannerIndex_ = AdBannerRotation::choose(houseAds, start, rotation_.touchHistory(), &AdBannerView::isInstalled);
  if (currentBannerIndex_ < 0) return;
  if (!shouldDisplayBanner()) return;
  showHouseAd(currentBannerIndex_, {});
}

void AdBannerView::showHouseAd(int index, QStringList tried) {
  const QJsonObject ad = ads().at(index).toObject();
  if (ad.value(QStringLiteral("type")).toString() != QLatin1String("image")) {
    adPicture_ = Image();
    drewHouseAd(index);
    return;
  }
  // An image ad shows only with its picture: a box with nothing in it but the
  // background, still opening a link when touched, is no ad.
  QPointer<AdBannerView> self(this);
  const int decision = decision_;
  const QUrl picture = imageUrlOf(ad);
  auto arrived = [self, decision, index, tried, picture](const Image& image) mutable {
    if (!self || decision != self->decision_) return;  // a later check decides now
    if (!image.isNull()) {
      self->adPicture_ = image;
      self->drewHouseAd(index);
      return;
    }
    const QJsonArray houseAds = self->ads();
    const QString id = houseAds.at(index).toObject().value(QStringLiteral("id")).toString();
    Log::write(QStringLiteral("AdBannerView: the picture of ad \"%1\" cannot be had (%2); trying the next ad")
                   .arg(id, HttpClient::loggableUrl(picture)));
    tried.append(id);
    const int next = AdBannerRotation::choose(houseAds, (index + 1) % houseAds.size(), self->rotation_.touchHistory() + tried,
                                              &AdBannerView::isInstalled);
    self->currentBannerIndex_ = next;
    if (next >= 0) self->showHouseAd(next, tried);
  };
  if (picture.isValid()) {
    ImageDownloadCache::shared().loadImage(picture, this, arrived);
  } else {
    MainThread::post([arrived]() mutable { arrived(Image()); });
  }
}

void AdBannerView::drewHouseAd(int index) {
  currentBannerIndex_ = index;
  drawBanner();
  rotation_.setLastAdDisplayed(drawnAd_.value(QStringLiteral("id")).toString());
  isLoaded_ = true;
  tell(&AdBannerViewDelegate::adBannerIsAvailable);
}

void AdBannerView::jsonFailed() {
  if (type_ == QLatin1String("result") && QLocale().name() == QLatin1String("zh_CN")) displayAdMobBanner();
}

bool AdBannerView::shouldDisplayBanner() {
  // Absent, or beyond what the cycle can count with, reads as 0.
  const auto whole = [this](const char* format, qint64 min) {
    return static_cast<int>(OutsideNumber::integer(bannerInfos_.value(key(format, type_)), min, INT_MAX).value_or(0));
  };
  return rotation_.shouldDisplayBanner(whole("frequency-%1", 0), whole("display-position-%1", INT_MIN));
}

const DocumentShape& AdBannerView::documentShape() {
  using Kind = DocumentShape::Kind;
  static const DocumentShape shape = [] {
    DocumentShape ad;
    ad.field(QStringLiteral("color"), Kind::Array);
    for (const char* name : {"id", "type", "text1", "text2", "imageUrl", "imageUrlRetina", "imageUrl-iPad",
                             "imageUrlRetina-iPad", "urlScheme", "action"})
      ad.field(QLatin1String(name), Kind::String);
    DocumentShape document;
    for (const char* type : {"home", "result"}) {
      document.field(key("enabled-%1", type), Kind::Bool)
          .field(key("use-collection-ad-only-%1", type), Kind::Bool)
          .arrayOf(key("ads-%1", type), ad, kMaxAds)
          // The cycle's length, counted up to; a position is only compared with it.
          .integer(key("frequency-%1", type), 0, INT_MAX)
          .integer(key("display-position-%1", type), INT_MIN, INT_MAX);
    }
    for (const char* name : {"use-iad-interstitial", "use-admob", "use-iad-banner"})
      document.field(QLatin1String(name), Kind::Bool);
    document.arrayOf(QStringLiteral("countries-filter-result"), Kind::String);
    return document;
  }();
  return shape;
}

QColor AdBannerView::getColorFromArray(const QJsonValue& value) { return MoreAppsChecker::getColorFromArray(value); }

QJsonArray AdBannerView::ads() const { return bannerInfos_.value(key("ads-%1", type_)).toArray(); }

bool AdBannerView::isInstalled(const QJsonObject& ad) { return MoreAppsChecker::isInstalled(ad.toVariantMap()); }

QUrl AdBannerView::imageUrlOf(const QJsonObject& ad) {
  const DeviceProfile device = DeviceProfile::current();
  const bool retina = device.scale >= 2.0f;
  const char* name = device.isTablet() ? (retina ? "imageUrlRetina-iPad" : "imageUrl-iPad")
                                       : (retina ? "imageUrlRetina" : "imageUrl");
  const QJsonValue value = ad.value(QLatin1String(name));
  if (!value.isString() || value.toString().isEmpty()) return QUrl();
  const QUrl url(value.toString(), QUrl::StrictMode);
  return url.isValid() && !url.isRelative() ? url : QUrl();
}

void AdBannerView::tell(void (AdBannerViewDelegate::*callback)(AdBannerView*)) {
  QPointer<AdBannerView> self(this);
  MainThread::post([self, callback] {
    if (!self) return;
    if (AdBannerViewDelegate* d = self->delegate()) (d->*callback)(self.data());
  });
}

void AdBannerView::didTouch() {
  const QJsonObject ad = drawnAd_;
  const QString id = ad.value(QStringLiteral("id")).toString();
  rotation_.addTouch(id);
  const QUrl action(ad.value(QStringLiteral("action")).toString(), QUrl::StrictMode);
  switch (LinkPolicy::openingFor(action)) {
    case LinkPolicy::Opening::Browser:
      BrowserLink::open(action);
      break;
    case LinkPolicy::Opening::Application:
      ProductLaunch::open(action, QStringLiteral("AdBannerView"));
      break;
    case LinkPolicy::Opening::Refused:
      BrowserLink::refused(action, QStringLiteral("AdBannerView"));
      break;
  }
  tell(&AdBannerViewDelegate::adBannerDidTouch);
}

void AdBannerView::close() { tell(&AdBannerViewDelegate::adBannerShouldClose); }

void AdBannerView::clean() {
  ++decision_;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == admobBanner_.data() || child == adView_.data()) {
      child->hide();
      continue;
    }
    child->hide();
    child->setParent(nullptr);
    child->deleteLater();
  }
  backgroundImageView_.clear();
  text1_.clear();
  text2_.clear();
  touchButton_.clear();
  closeButton_.clear();
  adImageView_.clear();
  iconButtons_.clear();
  placeholders_.clear();
  hintLabel_.clear();
  titleView_.clear();
  arrowView_.clear();
  drawnAd_ = QJsonObject();
}

// --- Network banners ----------------------------------------------------------

void AdBannerView::displayAdMobBanner() {
  isAdMob_ = true;
  const RectF f = frame();
  setFrame(RectF(f.x(), f.y(), f.width(), DeviceProfile::current().isTablet() ? 90.0f : 50.0f));
  setBackgroundColor(Qt::black);
  if (!admobBanner_) {
    admobBanner_ = new NetworkBannerView(AdNetwork::Kind::Banner,
                                         RectF(PointF(), NetworkBannerView::smartBannerPortraitSize()));
    connect(admobBanner_, &NetworkBannerView::didReceiveAd, this, &AdBannerView::adMobReceived);
    connect(admobBanner_, &NetworkBannerView::didFailToReceiveAd, this, &AdBannerView::adMobFailed);
  }
  addSubview(admobBanner_);
  admobBanner_->show();
  admobBanner_->setAdUnitID(ServiceSettings::value(QString::fromLatin1(kAdUnitSetting)));
  admobBanner_->setRootViewController(viewController_.data());
  admobBanner_->loadRequest(
      ServiceSettings::value(QString::fromLatin1(kTestDevicesSetting)).split(QLatin1Char(','), Qt::SkipEmptyParts));
}

void AdBannerView::adMobReceived() { tell(&AdBannerViewDelegate::adBannerIsAvailable); }

void AdBannerView::adMobFailed(const QString& error) { Log::write(QStringLiteral("adMob error %1").arg(error)); }

void AdBannerView::displayIADBanner() {
  isIAD_ = true;
  delete adView_.data();
  // Not shown until an ad has come.
  adView_ = new NetworkBannerView(AdNetwork::Kind::SystemBanner);
  adView_->setParent(this);
  adView_->hide();
  connect(adView_, &NetworkBannerView::didReceiveAd, this, &AdBannerView::iadLoaded);
  connect(adView_, &NetworkBannerView::didFailToReceiveAd, this, &AdBannerView::iadFailed);
  adView_->loadRequest();
}

void AdBannerView::iadLoaded() {
  delete admobBanner_.data();
  const RectF f = frame();
  const float height = DeviceProfile::current().isTablet() ? 66.0f : 50.0f;
  setFrame(RectF(f.x(), f.y(), f.width(), height));
  setBackgroundColor(Qt::black);
  adView_->setFrame(RectF(0.0f, 0.0f, f.width(), height));
  adView_->show();
  adView_->raise();
  tell(&AdBannerViewDelegate::adBannerIsAvailable);
}

void AdBannerView::iadFailed(const QString& error) {
  Log::write(QStringLiteral("iAD error %1").arg(error));
  if (adView_) adView_->hide();
  displayAdMobBanner();
}

// --- Drawing --------------------------------------------------------------------

void AdBannerView::drawBanner() {
  const QJsonArray houseAds = ads();
  if (currentBannerIndex_ < 0 || currentBannerIndex_ >= houseAds.size()) return;
  drawnAd_ = houseAds[currentBannerIndex_].toObject();
  const QString kind = drawnAd_.value(QStringLiteral("type")).toString();
  const RectF all = bounds();
  // The picture is drawn at scale 2 only on a screen of scale exactly 2.
  const float scale = DeviceProfile::current().scale == 2.0f ? 2.0f : 1.0f;
  const bool text = kind == QLatin1String("text");
  backgroundImageView_ = new ImageView(
      text ? AdBannerPicture::textAd(all.size, scale, getColorFromArray(drawnAd_.value(QStringLiteral("color"))))
           : AdBannerPicture::background(all.size, scale));
  backgroundImageView_->setFrame(all);
  addSubview(backgroundImageView_);

  if (kind == QLatin1String("image")) {
    adImageView_ = new ImageView(adPicture_);
    adImageView_->setFrame(all);
    addSubview(adImageView_);
  } else if (text) {
    auto shadowed = [](QLabel* label) {
      auto* shadow = new QGraphicsDropShadowEffect(label);
      shadow->setBlurRadius(0.0);
      shadow->setOffset(0.0, -1.0);
      shadow->setColor(Qt::black);
      label->setGraphicsEffect(shadow);
      return label;
    };
    text1_ = shadowed(PromoLabel::make(RectF(45, 7, 260, 17), PromoLabel::systemFont(14), AdBannerPicture::firstLineColor(),
                                Qt::AlignLeft | Qt::AlignVCenter));
    text1_->setText(drawnAd_.value(QStringLiteral("text1")).toString());
    text2_ = shadowed(PromoLabel::make(RectF(45, 23, 260, 17), PromoLabel::systemFont(15, true), AdBannerPicture::secondLineColor(),
                                Qt::AlignLeft | Qt::AlignVCenter));
    text2_->setText(drawnAd_.value(QStringLiteral("text2")).toString());
    addSubview(text1_);
    addSubview(text2_);
  }

  touchButton_ = new ImageButton;
  touchButton_->setFrame(all);
  connect(touchButton_, &ImageButton::touchUpInside, this, &AdBannerView::didTouch);
  addSubview(touchButton_);
  if (type_ == QLatin1String("home")) {
    addCloseButton();
    // A text ad's lines end before the close button, cut with "…" when too long.
    const int room = qRound(closeButton_->frame().x()) - 4;
    for (QLabel* line : {text1_.data(), text2_.data()}) {
      if (!line || line->geometry().right() < room) continue;
      line->resize(std::max(0, room - line->x()), line->height());
      line->setText(line->fontMetrics().elidedText(line->text(), Qt::ElideRight, line->width()));
    }
  }
}

ImageButton* AdBannerView::addCloseButton() {
  const Image picture = ResourceLoader::imageNamed(QStringLiteral("ad-banner-bt-close.png"));
  const SizeF size = picture.size();
  closeButton_ = new ImageButton;
  closeButton_->setImage(picture);
  closeButton_->setFrame(RectF(frame().width() - size.width - 10.0f, 14.0f, size.width, size.height));
  connect(closeButton_, &ImageButton::touchUpInside, this, &AdBannerView::close);
  addSubview(closeButton_);
  return closeButton_;
}

QVariantList AdBannerView::processAppList(const QVariantList& apps, int withMax) {
  QVariantList out;
  QList<int> taken;
  for (int i = 0; i < apps.size() && out.size() < withMax; ++i) {
    if (!apps[i].toMap().value(QStringLiteral("new")).toBool()) continue;
    out.append(apps[i]);
    taken.append(i);
  }
  for (int i = 0; i < apps.size() && out.size() < withMax; ++i) {
    if (!taken.contains(i)) out.append(apps[i]);
  }
  return out;
}

bool AdBannerView::drawCollectionBanner() {
  MoreAppsChecker checker;
  checker.parse();
  const QVariantList notInstalled = checker.getNotInstalledApps();
  if (notInstalled.isEmpty()) return false;
  apps_ = processAppList(notInstalled, CollectionBannerLayout::maxProductsFor(type_));
  const DeviceProfile device = DeviceProfile::current();
  const RectF all = bounds();
  const CollectionBannerLayout layout =
      CollectionBannerLayout::make(type_, static_cast<int>(apps_.size()), all.size, device.isTablet());

  backgroundImageView_ = new ImageView(AdBannerPicture::background(all.size, device.scale));
  backgroundImageView_->setFrame(all);
  addSubview(backgroundImageView_);

  const float s = layout.iconSize;
  for (int i = 0; i < layout.iconCentres.size(); ++i) {
    const QVariantMap product = apps_[i].toMap();
    const PointF centre = layout.iconCentres[i];
    const RectF slot(centre.x - s / 2.0f, centre.y - s / 2.0f, s, s);
    // The slot shows a placeholder until the icon is here; the button, and the
    // ribbon over its corner, come with the icon, so that nothing invisible acts
    // on a touch and no ribbon hangs over an empty slot.
    auto* standIn = pictureAt("ad-banner-collection-placeholder.png", centre);
    standIn->setFrame(slot);
    addSubview(standIn);
    auto* button = new ImageButton;
    button->setFrame(slot);
    button->setTag(i);
    button->setHidden(true);
    if (layout.kind == CollectionBannerLayout::Kind::Home) {
      auto* shadow = new QGraphicsDropShadowEffect(button);
      shadow->setOffset(0.0, 4.0);
      shadow->setBlurRadius(8.0);
      shadow->setColor(QColor(0, 0, 0, qRound(0.3 * 255)));
      button->setGraphicsEffect(shadow);
    }
    connect(button, &ImageButton::touchUpInside, this, [this, button] { openAppStore(button); });
    addSubview(button);
    iconButtons_.append(button);

    const bool free = product.value(QStringLiteral("free")).toBool();
    MoreAppsBadge* badge = nullptr;
    if (free || product.value(QStringLiteral("new")).toBool()) {
      const float b = layout.badgeSize;
      badge = new MoreAppsBadge(RectF(slot.x(), slot.y(), b, b), checker, free);
      badge->setHidden(true);
      addSubview(badge);
    }
    const QUrl icon = MoreAppsChecker::iconUrl(product);
    if (!icon.isValid()) continue;
    QPointer<ImageButton> target(button);
    QPointer<ImageView> placeholder(standIn);
    QPointer<MoreAppsBadge> ribbon(badge);
    ImageDownloadCache::shared().loadImage(icon, button, [target, placeholder, ribbon](const Image& image) {
      if (!target || image.isNull()) return;
      target->setImage(image);
      target->setHidden(false);
      if (ribbon) ribbon->setHidden(false);
      if (placeholder) {
        placeholder->hide();
        placeholder->deleteLater();
      }
    });
  }

  for (const PointF& centre : layout.placeholderCentres) {
    auto* placeholder = pictureAt("ad-banner-collection-placeholder.png", centre);
    placeholder->setFrame(RectF(centre.x - s / 2.0f, centre.y - s / 2.0f, s, s));
    addSubview(placeholder);
    placeholders_.append(placeholder);
  }

  const float w = all.width();
  const QFont hintFont = PromoLabel::systemFont(15);
  const QColor hintColor(255, 255, 255, qRound(0.4 * 255));
  if (layout.hasTitle) {
    titleView_ = pictureAt("ad-banner-collection-title.png", layout.titleCentre);
    addSubview(titleView_);
  }
  if (layout.hasArrow) {
    arrowView_ = pictureAt("ad-banner-collection-arrow.png", layout.arrowCentre);
    arrowView_->setAlpha(0.4f);
    addSubview(arrowView_);
    const int k = static_cast<int>(apps_.size());
    const QString count = k == 1 ? QStringLiteral("one") : QString::number(k);
    hintLabel_ = PromoLabel::make(RectF(layout.hintCentre.x - w / 2.0f, layout.hintCentre.y - 10.0f, w, 20.0f), hintFont,
                           hintColor, Qt::AlignCenter);
    hintLabel_->setText(LocalizedTexts::format(QStringLiteral("ad banner missing text"), count));
    addSubview(hintLabel_);
  }
  if (layout.kind == CollectionBannerLayout::Kind::Home) addCloseButton();
  if (layout.hasResultHint) {
    const Image arrow = ResourceLoader::imageNamed(QStringLiteral("ad-banner-collection-arrow2.png"));
    arrowView_ = new ImageView(arrow);
    arrowView_->setCenter(layout.resultArrowCentre(arrow.size().width));
    arrowView_->setAlpha(0.4f);
    addSubview(arrowView_);
    hintLabel_ = PromoLabel::make(RectF(arrowView_->frame().maxX(), 13.0f, w, 20.0f), hintFont, hintColor,
                           Qt::AlignLeft | Qt::AlignVCenter);
    hintLabel_->setText(LocalizedTexts::text(QStringLiteral("ad banner result text")));
    addSubview(hintLabel_);
  }
  return true;
}

void AdBannerView::openAppStore(ImageButton* sender) {
  if (!sender || sender->tag() < 0 || sender->tag() >= apps_.size()) return;
  const QUrl store(apps_[sender->tag()].toMap().value(QStringLiteral("itunesLink")).toString());
  if (!LinkPolicy::isWebLink(store)) {
    BrowserLink::refused(store, QStringLiteral("AdBannerView"));
    return;
  }
  BrowserLink::open(store);
}

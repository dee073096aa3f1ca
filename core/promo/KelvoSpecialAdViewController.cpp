#include "core/promo/KelvoSpecialAdViewController.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/KelvoTransformation.h"
#include "core/library/LibraryManager.h"
#include "core/library/LibraryMetadata.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/MoreAppsChecker.h"
#include "core/promo/PromoLabel.h"
#include "core/promo/SpecialAdChoice.h"
#include "core/promo/SpecialAdEffects.h"
#include "core/promo/SpecialAdLayout.h"
#include "core/screens/AdBannerHost.h"
#include "core/screens/BrowserLink.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/UserDefaults.h"
#include "platform/WallClock.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/LinkPolicy.h"
#include "platform/net/ServiceSettings.h"
#include "platform/ui/Animator.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/NavigationController.h"

namespace {

// Set while a special-ad demonstration runs anywhere in the process.
bool& demonstrationRunning() {
  static bool running = false;
  return running;
}

std::shared_ptr<RandomSource>& randomSource() {
  static std::shared_ptr<RandomSource> source;
  return source;
}

QString key(const char* name) { return QString::fromLatin1(name); }

QLabel* bubbleLabel(const RectF& frame, const QString& text) {
  QLabel* label = PromoLabel::make(frame, PromoLabel::systemFont(22, true), QColor(186, 155, 123),
                                   Qt::AlignLeft | Qt::AlignVCenter, true);
  label->setText(text);
  return label;
}

// Above the picture, the shadow that the framed photo's layer casts: black at 0.3,
// blurred over 5 points, 3 points up as a layer's shadow falls by default.
constexpr float kShadowRadius = 5.0f;
constexpr float kShadowOffsetY = -3.0f;
constexpr float kShadowOpacity = 0.3f;

}  // namespace

std::shared_ptr<KelvoSpecialAdViewController> KelvoSpecialAdViewController::create() {
  auto controller = std::make_shared<KelvoSpecialAdViewController>(Private{});
  Log::write(QStringLiteral("otherIterationIsRunning %1").arg(demonstrationRunning() ? 1 : 0));
  if (!demonstrationRunning()) controller->check();
  return controller;
}

KelvoSpecialAdViewController::KelvoSpecialAdViewController(Private)
    : document_(QStringLiteral("special ad"), key(kLastSpecialAdUpload), SpecialAdChoice::documentShape(),
                QStringLiteral("SpecialAd"), QStringLiteral("SpecialAd.json")),
      availableTransformations_(SpecialAdChoice::products()) {}

KelvoSpecialAdViewController::~KelvoSpecialAdViewController() = default;

bool KelvoSpecialAdViewController::otherIterationIsRunning() { return demonstrationRunning(); }

void KelvoSpecialAdViewController::setRandomSource(std::shared_ptr<RandomSource> source) {
  randomSource() = std::move(source);
}

// --- Preparation -------------------------------------------------------------------

void KelvoSpecialAdViewController::check() {
  isAvailable_ = false;
  if (!document_.fetchIfDue(DailyDocument::makerUrl(key(kDocumentPath)), [this](const std::optional<QJsonObject>&) { parse(); }))
    parse();
}

void KelvoSpecialAdViewController::parse() {
  specialAdInfos_ = QJsonObject();
  const std::optional<QJsonObject> read = document_.readCache();
  if (!read) return;
  const QJsonObject document = *read;
  specialAdInfos_ = document;
  if (LibraryManager::sharedManager().getPhotosList().size() < 2) return;

  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  double accumulated = defaults.doubleForKey(key(kSpecialAdTimeAccumulated));
  // Without a recorded activation the current stretch adds nothing; a clock set
  // back adds nothing either.
  if (defaults.objectForKey(key(kLastDidBecomeActive)).isValid())
    accumulated += std::max(0.0, WallClock::timeSinceReferenceDate() - defaults.doubleForKey(key(kLastDidBecomeActive)));
  const double interval = document.value(QStringLiteral("interval")).toDouble();
  Log::write(QStringLiteral("interval %1").arg(interval, 0, 'f', 6));
  Log::write(QStringLiteral("timeAccumulated %1").arg(accumulated, 0, 'f', 6));
  if (accumulated < interval) return;
  if (!document.value(QStringLiteral("enabled")).toBool()) return;

  if (SpecialAdChoice::kindOfAd(document, defaults.objectForKey(key(kSpecialAdLastAdMob))) ==
      SpecialAdChoice::Kind::Interstitial) {
    loadAdMob();
    return;
  }
  if (!document.value(QStringLiteral("enabled-special-ad")).toBool()) return;

  RandomSource& random = randomSource() ? *randomSource() : *RandomSource::system();
  const SpecialAdChoice::Walk walk =
      SpecialAdChoice::chooseProduct(availableTransformations_, document, defaults.stringForKey(key(kSpecialAdLastTransformation)),
                                     random, [](const QVariantMap& row) { return MoreAppsChecker::isInstalled(row); });
  // Every row leads to another, so a walk that found nothing came back to a row it
  // had tried.
  if (walk.row.isEmpty())
    Log::write(QStringLiteral("Infinity loop in special ad transformation choosing"));
  const QString className = walk.row.value(QStringLiteral("class")).toString();
  if (!walk.row.isEmpty()) currentTransformationInfos_ = walk.row;
  if (className.isEmpty()) {
    defaults.setBool(false, key(kSpecialAdLastAdMob));
    defaults.synchronize();
    return;
  }
  doTransformation(className);
}

QVariantMap KelvoSpecialAdViewController::transformationInfosAfterTransformation(const QString& id) const {
  return SpecialAdChoice::rowAfter(availableTransformations_, id);
}

QVariantMap KelvoSpecialAdViewController::jsonTransformationInfos(const QString& id) const {
  return SpecialAdChoice::entryFor(specialAdInfos_, id);
}

void KelvoSpecialAdViewController::doTransformation(const QString& className) {
  ChoicesSnapshot session = ChoicesManager::sharedManager().snapshot();
  Image photo = session.originalImage;
  if (className == QLatin1String("KaplinTransformation")) {
    // The face blend works on the library entry as saved: its original photo and the
    // markers of its metadata file.
    LibraryManager& library = LibraryManager::sharedManager();
    photo = library.getOriginalPhotoForName(session.photoName);
    const QVariantMap points = library.getMetadataForName(session.photoName).value_or(QVariantMap());
    if (photo.isNull() || points.isEmpty()) {
      Log::write(QStringLiteral("special ad: no face blend without the entry's photo and markers"));
      return;
    }
    const auto point = [&points](const char* name) {
      return PointF(LibraryMetadata::number(points.value(QLatin1String(name) + QLatin1Char('X'))),
                    LibraryMetadata::number(points.value(QLatin1String(name) + QLatin1Char('Y'))));
    };
    session.eyeLPos = point("eyeLPos");
    session.eyeRPos = point("eyeRPos");
    session.mouthPos = point("mouthPos");
    session.chinPos = point("chinPos");
  }
  if (photo.isNull()) {
    Log::write(QStringLiteral("special ad: no photo to demonstrate %1 on").arg(className));
    return;
  }
  // An effect needs the face's markers: without eyes and mouth it would show the
  // photo as it is (an entry saved without its markers).
  const auto unplaced = [](PointF p) { return p.x == 0.0f && p.y == 0.0f; };
  if (unplaced(session.eyeLPos) || unplaced(session.eyeRPos) || unplaced(session.mouthPos)) {
    Log::write(QStringLiteral("special ad: no markers to demonstrate %1 with").arg(className));
    return;
  }
  std::shared_ptr<KelvoTransformation> transformation = SpecialAdEffects::make(className, photo, session);
  if (!transformation) {
    Log::write(QStringLiteral("special ad: no effect %1").arg(className));
    return;
  }
  transformation->setDelegate(this);
  demonstrationRunning() = true;
  transformation_ = transformation;
  self_ = shared_from_this();
  transformation->startTransformation();
}

void KelvoSpecialAdViewController::kelvoTransformationDidFinish(KelvoTransformation* transformation) {
  demonstrationRunning() = false;
  const QString className = currentTransformationInfos_.value(QStringLiteral("class")).toString();
  if (isCanceled_) {
    Log::write(QStringLiteral("SPECIAL AD CANCELED"));
  } else {
    const Image image = transformation->getImage();
    const SizeF size = image.size();
    // A picture without a size cannot be framed: no ad then.
    if (image.isNull() || !(size.width > 0.0f) || !(size.height > 0.0f)) {
      Log::write(QStringLiteral("special ad: %1 gave no picture: %2").arg(className, transformation->error()));
    } else {
      transormationImage_ = image;
      isAvailable_ = true;
      Log::write(QStringLiteral("IS AVAILABLE %1").arg(className));
    }
  }
  transformation_.reset();
  ViewController::releaseLater(std::move(self_));
}

void KelvoSpecialAdViewController::loadAdMob() {
  Log::write(QStringLiteral("LOAD ADMOB"));
  isAdMob_ = true;
  delete interstitial_.data();
  interstitial_ = new NetworkInterstitial(ServiceSettings::value(key(kInterstitialUnitSetting)), this);
  connect(interstitial_, &NetworkInterstitial::didReceiveAd, this, [this] {
    Log::write(QStringLiteral("AD MOB AVAILABLE"));
    isAvailable_ = true;
  });
  connect(interstitial_, &NetworkInterstitial::didFailToReceiveAd, this, [this](const QString&) {
    Log::write(QStringLiteral("AD MOB FAIL"));
    isAvailable_ = false;
    // The next special ad is a demonstration.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, key(kSpecialAdLastAdMob));
    defaults.synchronize();
  });
  connect(interstitial_, &NetworkInterstitial::didDismissScreen, this, [this] {
    Log::write(QStringLiteral("DidDismissScreen"));
    close();
  });
  connect(interstitial_, &NetworkInterstitial::willLeaveApplication, this, [this] {
    if (modalViewController()) dismissModalViewControllerAnimated(false);
    closeAnimated(false);
  });
  interstitial_->loadRequest();
  isAvailable_ = false;
}

// --- Presentation -------------------------------------------------------------------

void KelvoSpecialAdViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  root->setBackgroundColor(Qt::white);
  auto* background = new ImageView(ResourceLoader::imageNamed(QStringLiteral("common-background.jpg")));
  const SizeF screen = DeviceProfile::current().screenBounds;
  background->setFrame(RectF(0.0f, 0.0f, screen.width, screen.height));
  background->setContentMode(ContentMode::ScaleAspectFill);
  root->addSubview(background);
}

void KelvoSpecialAdViewController::resetClock() {
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setDouble(0.0, key(kSpecialAdTimeAccumulated));
  defaults.setDouble(WallClock::timeSinceReferenceDate(), key(kLastDidBecomeActive));
  defaults.synchronize();
}

void KelvoSpecialAdViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (didAppear_) return;
  didAppear_ = true;
  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  if (isAdMob_) {
    defaults.setBool(true, key(kSpecialAdLastAdMob));
  } else {
    defaults.setString(currentTransformationInfos_.value(QStringLiteral("id")).toString(),
                       key(kSpecialAdLastTransformation));
    defaults.setBool(false, key(kSpecialAdLastAdMob));
  }
  resetClock();

  if (isAdMob_) {
    if (!interstitial_ || !interstitial_->present()) closeAnimated(true);
    return;
  }
  presentDemonstration();
}

KelvoSpecialAdBubble* KelvoSpecialAdViewController::addBubble(int index, float height) {
  const SpecialAdLayout layout = SpecialAdLayout::current();
  const RectF bounds = view()->bounds();
  auto* bubble = new KelvoSpecialAdBubble(RectF(10.0f, 10.0f, layout.wb, height));
  view()->addSubview(bubble);
  // Starts just below the screen and rises into place.
  bubble->setBubbleCenter(PointF(bounds.width() / 2.0f, bounds.height() + height / 2.0f));
  bubble->animateToPoint(PointF(bounds.width() / 2.0f, layout.restingY(index)), SpecialAdLayout::kRiseDelays[index]);
  connect(bubble, &KelvoSpecialAdBubble::touchUpInside, this, &KelvoSpecialAdViewController::openStore);
  bubbles_[index] = bubble;
  return bubble;
}

void KelvoSpecialAdViewController::presentDemonstration() {
  const SpecialAdLayout layout = SpecialAdLayout::current();
  const RectF bounds = view()->bounds();
  const QVariantMap& row = currentTransformationInfos_;

  headerView_ = new View(RectF(20.0f, 20.0f, layout.wb, 30.0f), nullptr);
  header_ = PromoLabel::make(RectF(0.0f, 0.0f, layout.wb, 30.0f), PromoLabel::systemFont(16, true), Qt::black,
                             Qt::AlignRight | Qt::AlignVCenter, true);
  header_->setText(LocalizedTexts::format(QStringLiteral("special ad bubble header"),
                                          QString::fromLatin1(MoreAppsChecker::kAppName)));
  headerView_->addSubview(header_);
  headerView_->setCenter(PointF(bounds.width() / 2.0f, layout.headerCentreY()));
  headerView_->setUserInteractionEnabled(false);
  headerView_->setAlpha(0.0f);
  view()->addSubview(headerView_);
  QPointer<View> header = headerView_;
  Animator::animate(AnimationOptions(), [header] {
    if (header) header->setAlpha(0.6f);
  });

  KelvoSpecialAdBubble* first = addBubble(0, layout.h1);
  text1_ = bubbleLabel(RectF(layout.v, 0.0f, layout.wb - 2.0f * layout.v, layout.h1),
                       LocalizedTexts::format(QStringLiteral("special ad bubble 1"),
                                              row.value(QStringLiteral("name")).toString()));
  first->addSubview(text1_);

  KelvoSpecialAdBubble* second = addBubble(1, layout.h2);
  photoView_ = framedPhotoWithPhoto(transormationImage_, layout.photoHeight());
  photoView_->setCenter(PointF(layout.wb / 2.0f, layout.h2 / 2.0f));
  photoView_->setTransform(ViewTransform::rotationBy(SpecialAdLayout::kPhotoTilt));
  second->addSubview(photoView_);
  transormationImage_ = Image();

  KelvoSpecialAdBubble* third = addBubble(2, layout.h3);
  const QVariantMap entry = jsonTransformationInfos(row.value(QStringLiteral("id")).toString());
  const bool free = entry.value(QStringLiteral("isFree")).toBool();
  const bool isNew = entry.value(QStringLiteral("isNew")).toBool();
  text3_ = bubbleLabel(RectF(2.0f * layout.v + 60.0f, 0.0f, layout.wb - 3.0f * layout.v - 60.0f, layout.h3),
                       LocalizedTexts::text(free ? QStringLiteral("special ad bubble 3 free")
                                                 : QStringLiteral("special ad bubble 3")));
  third->addSubview(text3_);
  iconView_ = new ImageView;
  iconView_->setFrame(RectF(layout.v, layout.h3 / 2.0f - 30.0f, 60.0f, 60.0f));
  third->addSubview(iconView_);
  const QUrl icon(getIconPathWithBasePath(row.value(QStringLiteral("iconURL")).toString()), QUrl::StrictMode);
  if (icon.isValid() && !icon.isRelative()) ImageDownloadCache::shared().setImageOf(iconView_, icon);
  if (free || isNew) {
    badgeView_ = new ImageView(ResourceLoader::imageNamed(free ? QStringLiteral("special-ad-badge-free.png")
                                                                : QStringLiteral("special-ad-badge-new.png")));
    const SizeF size = badgeView_->frame().size;
    badgeView_->setFrame(RectF(layout.wb - size.width, 0.0f, size.width, size.height));
    third->addSubview(badgeView_);
  }

  performAfterDelay(SpecialAdLayout::kCloseDelay, [this] { displayClose(); });
}

void KelvoSpecialAdViewController::displayClose() {
  closeButton_ = new ImageButton;
  closeButton_->setPressedByEscape(true);
  closeButton_->setImage(ResourceLoader::imageNamed(QStringLiteral("special-ad-close.png")));
  closeButton_->sizeToFit();
  const SizeF size = closeButton_->frame().size;
  closeButton_->setFrame(RectF(10.0f, 10.0f, size.width, size.height));
  connect(closeButton_, &ImageButton::touchUpInside, this, &KelvoSpecialAdViewController::close);
  closeButton_->setAlpha(0.0f);
  view()->addSubview(closeButton_);
  QPointer<ImageButton> button = closeButton_;
  Animator::animate(AnimationOptions(), [button] {
    if (button) button->setAlpha(1.0f);
  });
}

Image KelvoSpecialAdViewController::framedPhoto(const Image& photo, float height) {
  const SizeF size = photo.size();
  if (photo.isNull() || !(size.width > 0.0f) || !(size.height > 0.0f) || !(height > 0.0f)) return Image();
  const qreal s = ImageUtils::getScreenScale();
  const qreal h = height, f = height * size.width / size.height;
  const qreal w = f + 16.0, H = h + 16.0;
  QImage bitmap(QSize(static_cast<int>(std::ceil(w * s)), static_cast<int>(std::ceil(H * s))),
                QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  QPainter p(&bitmap);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  p.scale(s, s);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(0, 0, w, H), 4, 4);
  p.fillPath(frame, QColor(240, 233, 225));
  p.setClipRect(QRectF(8, 8, f, h));
  // The photo, 8 % larger than the whole picture, centred on it.
  const qreal bw = 1.08 * w, bh = 1.08 * H;
  p.drawImage(QRectF((w - bw) / 2.0, (H - bh) / 2.0, bw, bh), photo.uprightBitmap());
  p.end();
  return Image(bitmap, ImageOrientation::Up, static_cast<float>(s));
}

ImageView* KelvoSpecialAdViewController::framedPhotoWithPhoto(const Image& photo, float height) {
  const Image picture = framedPhoto(photo, height);
  auto* view = new ImageView;
  view->setUserInteractionEnabled(false);
  if (picture.isNull()) return view;
  const SizeF size = picture.size();
  // Room for the shadow, and for the corners once the view is turned.
  const float margin = std::ceil(std::max(size.width, size.height) * std::abs(std::sin(SpecialAdLayout::kPhotoTilt)) /
                                     2.0f +
                                 2.0f * kShadowRadius - kShadowOffsetY);
  const qreal s = picture.scale();
  const SizeF whole(size.width + 2.0f * margin, size.height + 2.0f * margin);
  QImage layer(QSize(static_cast<int>(std::ceil(whole.width * s)), static_cast<int>(std::ceil(whole.height * s))),
               QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  QPainter p(&layer);
  p.drawImage(QPointF(margin * s, (margin + kShadowOffsetY) * s), picture.bitmap());
  p.end();
  const QImage shadow = DropShadow::of(layer, static_cast<int>(std::lround(kShadowRadius * s / 2.0)), kShadowOpacity);
  QImage composed = shadow;
  QPainter c(&composed);
  c.drawImage(QPointF(margin * s, margin * s), picture.bitmap());
  c.end();
  view->setImage(Image(composed, ImageOrientation::Up, static_cast<float>(s)));
  view->setContentMode(ContentMode::Center);
  view->setFrame(RectF(PointF(), whole));
  return view;
}

QString KelvoSpecialAdViewController::getIconPathWithBasePath(const QString& basePath) {
  if (!(DeviceProfile::current().scale > 1.0f)) return basePath;
  const int slash = basePath.lastIndexOf(QLatin1Char('/'));
  const int dot = basePath.lastIndexOf(QLatin1Char('.'));
  if (dot <= slash) return basePath + QStringLiteral("@2x");
  const QString extension = basePath.mid(dot + 1);
  return QStringLiteral("%1@2x.%2").arg(basePath.left(basePath.size() - extension.size() - 1), extension);
}

QUrl KelvoSpecialAdViewController::storeUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(ServiceSettings::value(QString::fromLatin1(ServiceSettings::kAppStoreHost)));
  url.setPath(QStringLiteral("/app/%1/id%2")
                  .arg(currentTransformationInfos_.value(QStringLiteral("name")).toString().toLower(),
                       currentTransformationInfos_.value(QStringLiteral("itunesId")).toString()));
  return url;
}

void KelvoSpecialAdViewController::openStore() {
  // The desktop has no store sheet of its own: the product's page opens in the browser.
  const QUrl url = storeUrl();
  if (!LinkPolicy::isWebLink(url)) {
    Log::write(QStringLiteral("special ad: no store page to open (\"%1\")").arg(url.toString()));
    return;
  }
  BrowserLink::open(url);
}

void KelvoSpecialAdViewController::closeAnimated(bool animated) {
  if (interstitial_) disconnect(interstitial_, nullptr, this, nullptr);
  NavigationController* nav = navigationController();
  if (!nav || nav->viewControllers().empty()) return;
  // Only once, and only while this screen is in the stack.
  const auto& stack = nav->viewControllers();
  if (std::none_of(stack.begin(), stack.end(), [this](const auto& screen) { return screen.get() == this; })) return;
  ViewController* first = stack.front().get();
  if (first == this) return;
  if (auto* host = dynamic_cast<AdBannerHost*>(first)) host->checkAdBanner();
  nav->setDelegate(dynamic_cast<NavigationControllerDelegate*>(first));
  nav->popToRootViewControllerAnimated(animated);
}

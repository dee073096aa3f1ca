// The advertising area of the home screen ("home") and of the result screen
// ("result"). Each check() decides anew, from the ad-banner document fetched once a
// day from the maker's server, what to show: nothing, a network banner (result
// banner only), the collection of the maker's products not installed, or one house
// ad chosen by rotation and shown at its place in the frequency cycle. The host
// places the view, sets the delegate (and for the result banner the view controller
// and canUseExternalAds) before the first check, and shows the banner when told it
// is available. Main thread only.
#pragma once

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QVariantList>

#include "core/promo/AdBannerRotation.h"
#include "core/promo/AdBannerViewDelegate.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/DocumentShape.h"
#include "platform/ads/NetworkBannerView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

class ViewController;

class AdBannerView : public View {
  Q_OBJECT

 public:
  static constexpr const char* kLastAdBannerUpload = "lastAdBannerUpload";
  static constexpr const char* kDocumentPath = "/data/ads/ios/tarvek-v2.json";
  // Settings (ServiceSettings) of the ad network.
  static constexpr const char* kAdUnitSetting = "ad banner unit id";
  static constexpr const char* kTestDevicesSetting = "ad test devices";
  // The most house ads read per placement. The banner shows one at a time, but each
  // ad of the rotation costs a picture download as the document is read; past the
  // thirty ads the touch history remembers, a longer rotation only brings touched
  // ads back, so a list longer than this is cut rather than fetched whole.
  static constexpr qsizetype kMaxAds = AdBannerRotation::kMaxTouchHistory;

  // Sized for the type and the device (an unknown type gets an empty frame).
  explicit AdBannerView(const QString& type, QWidget* parent = nullptr);
  ~AdBannerView() override;

  static SizeF sizeForType(const QString& type);

  const QString& type() const { return type_; }
  AdBannerViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(AdBannerViewDelegate* delegate) { delegate_.reset(delegate); }
  ViewController* viewController() const { return viewController_.data(); }
  void setViewController(ViewController* controller) { viewController_ = controller; }
  bool canUseExternalAds() const { return canUseExternalAds_; }
  void setCanUseExternalAds(bool can) { canUseExternalAds_ = can; }
  bool isLoaded() const { return isLoaded_; }
  bool isAdMob() const { return isAdMob_; }
  bool isIAD() const { return isIAD_; }
  const QJsonObject& bannerInfos() const { return bannerInfos_; }
  int currentBannerIndex() const { return currentBannerIndex_; }
  ImageView* backgroundImageView() const { return backgroundImageView_.data(); }
  QLabel* text1() const { return text1_.data(); }
  QLabel* text2() const { return text2_.data(); }
  const QVariantList& apps() const { return apps_; }
  NetworkBannerView* admobBanner() const { return admobBanner_.data(); }
  NetworkBannerView* adView() const { return adView_.data(); }
  // What the last drawing put on the banner, for the host and for checks.
  ImageButton* touchButton() const { return touchButton_.data(); }
  ImageButton* closeButton() const { return closeButton_.data(); }
  ImageView* adImageView() const { return adImageView_.data(); }
  const QList<QPointer<ImageButton>>& iconButtons() const { return iconButtons_; }
  const QList<QPointer<ImageView>>& placeholders() const { return placeholders_; }
  QLabel* hintLabel() const { return hintLabel_.data(); }
  View* titleView() const { return titleView_.data(); }
  View* arrowView() const { return arrowView_.data(); }

  // Empties the view, then downloads the document when a day has passed since the
  // last download began, or decides at once from the cached one.
  void check();
  QString getJsonUrl() const { return document_.cachePath(); }
  void saveDateDownload() { document_.saveDateDownload(); }
  // The ad-banner document's daily cycle and cache (shared by both types).
  DailyDocument& document() { return document_; }
  // The decision, from the cached document.
  void parse();
  // What an unreadable document still shows.
  void jsonFailed();
  // Advances the frequency cycle; answers whether this check may show a banner.
  bool shouldDisplayBanner();
  static QColor getColorFromArray(const QJsonValue& value);
  // A house ad was touched: remembered, its link opened, the delegate told.
  void didTouch();
  void close();
  // Removes everything drawn; the network banners are only hidden.
  void clean();
  void displayAdMobBanner();
  void displayIADBanner();

  // Drawing of the house ad at currentBannerIndex and of the collection.
  void drawBanner();
  bool drawCollectionBanner();
  // The products to show: new ones first, then the others, each group in list
  // order, at most `withMax` in all.
  static QVariantList processAppList(const QVariantList& apps, int withMax);
  // The store page of the product of the icon button (its tag).
  void openAppStore(ImageButton* sender);

  // The house ads of this type's rotation.
  QJsonArray ads() const;
  // What an ad-banner document must look like to be kept and read (both types).
  static const DocumentShape& documentShape();
  // The picture address of an image ad for this device; empty for a text ad.
  static QUrl imageUrlOf(const QJsonObject& ad);

 private:
  // Shows house ad `index` once it can be drawn whole: an image ad once its picture
  // is here; when the picture cannot be had, the next eligible ad not yet `tried`
  // (by "id"), or nothing.
  void showHouseAd(int index, QStringList tried);
  // Draws house ad `index` (with adPicture_ for an image ad), remembers it and tells
  // the delegate.
  void drewHouseAd(int index);
  void adMobReceived();
  void adMobFailed(const QString& error);
  void iadLoaded();
  void iadFailed(const QString& error);
  // Posts a callback to the delegate for a later turn of the main loop.
  void tell(void (AdBannerViewDelegate::*callback)(AdBannerView*));
  ImageButton* addCloseButton();
  static bool isInstalled(const QJsonObject& ad);

  QString type_;
  DailyDocument document_;
  WeakDelegate<AdBannerViewDelegate> delegate_;
  QPointer<ViewController> viewController_;
  bool canUseExternalAds_ = false;
  bool isLoaded_ = false;
  bool isAdMob_ = false;
  bool isIAD_ = false;
  QJsonObject bannerInfos_;
  int currentBannerIndex_ = -1;
  // The ad that is drawn: a touch acts on it whatever the document holds by then.
  QJsonObject drawnAd_;
  // The picture of the image ad about to be drawn.
  Image adPicture_;
  QPointer<ImageView> backgroundImageView_;
  QPointer<QLabel> text1_;
  QPointer<QLabel> text2_;
  QVariantList apps_;
  QPointer<NetworkBannerView> admobBanner_;
  QPointer<NetworkBannerView> adView_;
  QPointer<ImageButton> touchButton_;
  QPointer<ImageButton> closeButton_;
  QPointer<ImageView> adImageView_;
  QList<QPointer<ImageButton>> iconButtons_;
  QList<QPointer<ImageView>> placeholders_;
  QPointer<QLabel> hintLabel_;
  QPointer<View> titleView_;
  QPointer<View> arrowView_;
  AdBannerRotation rotation_;
  // Each check has its own number: a download begun by an earlier check only
  // refreshes the cache and never decides for the check of now.
  int generation_ = 0;
  // Each decision too: a picture that arrives after the next one is dropped.
  int decision_ = 0;
};

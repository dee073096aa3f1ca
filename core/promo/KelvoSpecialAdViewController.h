// The special ad: a full screen shown now and then when the user leaves a result.
// It either demonstrates one of the maker's other products on the user's own photo
// (the product's effect run in the background, then shown in three speech bubbles
// that lead to its store page), or shows an ad network's interstitial. Create it
// with create(): it then fetches the special-ad document once a day and decides
// from it, from the foreground time since the last special ad and from the library
// whether to prepare anything. The result screen shows it only once isAvailable;
// when it gives up waiting it sets isCanceled and lets it go. A running
// demonstration keeps the controller alive until the effect has finished. Closing
// returns the navigation stack to its first screen, which checks its banner first.
// Main thread only.
#pragma once

#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <memory>

#include "core/engine/KelvoTransformationDelegate.h"
#include "core/engine/RandomSource.h"
#include "core/promo/DailyDocument.h"
#include "core/promo/KelvoSpecialAdBubble.h"
#include "platform/Image.h"
#include "platform/ads/NetworkInterstitial.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class KelvoTransformation;

class KelvoSpecialAdViewController : public ViewController, public KelvoTransformationDelegate {
  Q_OBJECT

  struct Private {};

 public:
  static constexpr const char* kLastSpecialAdUpload = "lastSpecialAdUpload";
  static constexpr const char* kSpecialAdTimeAccumulated = "specialAdTimeAccumulated";
  static constexpr const char* kLastDidBecomeActive = "lastDidBecomeActive";
  static constexpr const char* kSpecialAdLastTransformation = "specialAdLastTransformation";
  static constexpr const char* kSpecialAdLastAdMob = "specialAdLastAdMob";
  static constexpr const char* kDocumentPath = "/data/ads/ios/interstitial.json";
  static constexpr const char* kInterstitialUnitSetting = "special ad interstitial unit id";

  // Makes the controller and, unless another special-ad demonstration is running,
  // checks the document.
  static std::shared_ptr<KelvoSpecialAdViewController> create();
  explicit KelvoSpecialAdViewController(Private);
  ~KelvoSpecialAdViewController() override;

  // Whether a special-ad demonstration is running now, in the whole process.
  static bool otherIterationIsRunning();
  // The random numbers of the product choice (nullptr: the system's).
  static void setRandomSource(std::shared_ptr<RandomSource> source);

  bool isAvailable() const { return isAvailable_; }
  void setIsAvailable(bool available) { isAvailable_ = available; }
  bool isCanceled() const { return isCanceled_; }
  void setIsCanceled(bool canceled) { isCanceled_ = canceled; }
  bool isAdMob() const { return isAdMob_; }
  bool didAppear() const { return didAppear_; }
  const QList<QVariantMap>& availableTransformations() const { return availableTransformations_; }
  const QJsonObject& specialAdInfos() const { return specialAdInfos_; }
  const QVariantMap& currentTransformationInfos() const { return currentTransformationInfos_; }
  const Image& transormationImage() const { return transormationImage_; }
  NetworkInterstitial* interstitial() const { return interstitial_.data(); }
  bool prefersStatusBarHidden() const { return true; }

  // --- Preparation ---------------------------------------------------------------
  void check();
  QString getJsonUrl() const { return document_.cachePath(); }
  void saveDateDownload() { document_.saveDateDownload(); }
  // The special-ad document's daily cycle and cache.
  DailyDocument& document() { return document_; }
  // Availability and the choice, from the cached document.
  void parse();
  QVariantMap transformationInfosAfterTransformation(const QString& id) const;
  QVariantMap jsonTransformationInfos(const QString& id) const;
  // Builds and starts the demonstration's effect; nothing for an unknown class or
  // missing inputs.
  void doTransformation(const QString& className);
  void kelvoTransformationDidFinish(KelvoTransformation* transformation) override;
  void loadAdMob();

  // --- Presentation ----------------------------------------------------------------
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void displayClose();
  // The photo in its light frame, `height` points high, in a view whose layer casts
  // a soft shadow; the view leaves room around the picture for the shadow and a tilt.
  ImageView* framedPhotoWithPhoto(const Image& photo, float height);
  // The framed picture alone: (f + 16) x (height + 16) points, f the photo's width
  // at that height; null for a photo without a size.
  static Image framedPhoto(const Image& photo, float height);
  static QString getIconPathWithBasePath(const QString& basePath);
  void openStore();
  // The store page of the product in the browser.
  QUrl storeUrl() const;
  void close() { closeAnimated(true); }
  void closeAnimated(bool animated);

  // What the presentation put on the screen.
  QLabel* header() const { return header_.data(); }
  KelvoSpecialAdBubble* bubble(int index) const { return index >= 0 && index < 3 ? bubbles_[index].data() : nullptr; }
  ImageButton* closeButton() const { return closeButton_.data(); }
  ImageView* photoView() const { return photoView_.data(); }
  ImageView* iconView() const { return iconView_.data(); }
  ImageView* badgeView() const { return badgeView_.data(); }
  QLabel* bubbleText(int index) const { return index == 0 ? text1_.data() : index == 2 ? text3_.data() : nullptr; }

 private:
  void resetClock();
  KelvoSpecialAdBubble* addBubble(int index, float height);
  void presentDemonstration();

  DailyDocument document_;
  QList<QVariantMap> availableTransformations_;
  QJsonObject specialAdInfos_;
  QVariantMap currentTransformationInfos_;
  Image transormationImage_;
  bool isAdMob_ = false;
  QPointer<NetworkInterstitial> interstitial_;
  bool didAppear_ = false;
  bool isAvailable_ = false;
  bool isCanceled_ = false;
  std::shared_ptr<KelvoTransformation> transformation_;
  // Holds the controller while its effect runs.
  std::shared_ptr<ViewController> self_;

  QPointer<View> headerView_;
  QPointer<QLabel> header_;
  QPointer<KelvoSpecialAdBubble> bubbles_[3];
  QPointer<QLabel> text1_;
  QPointer<QLabel> text3_;
  QPointer<ImageView> photoView_;
  QPointer<ImageView> iconView_;
  QPointer<ImageView> badgeView_;
  QPointer<ImageButton> closeButton_;
};

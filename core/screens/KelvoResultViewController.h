// The result screen: runs the face effect on the session's photo behind a curtain
// (at least 3 s on screen), shows the result, has it stored in the library, and lets
// the user toggle the bars, swap result and original (shake or the switch button),
// switch filters and return to the markers. Storing (ResultKeeper), the outward
// actions (ResultSharing, ResultDeletion), the filters strip's moves
// (FiltersStripSlider) and the promotion hooks (ResultPromotionHooks) are its parts.
// Set the settings (shouldDoProcess, shouldDoFilter, showOriginal, photoName) before
// the view loads, and make the screen the navigation controller's delegate before
// pushing it: it starts once the push has ended. The session is written on the main
// thread only; library work gets a copy of it. Main thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>

#include "core/engine/FaceDetectorDelegate.h"
#include "core/engine/KelvoTransformationDelegate.h"
#include "core/screens/FiltersStripSlider.h"
#include "core/screens/KelvoFiltersViewDelegate.h"
#include "core/screens/ResultKeeper.h"
#include "core/screens/Rideau.h"
#include "platform/Image.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationControllerDelegate.h"
#include "platform/ui/ViewController.h"

class FaceDetector;
class KelvoTransformation;
class ResultDeletion;
class ResultPromotionHooks;
class ResultSharing;

class KelvoResultViewController : public ViewController,
                                  public NavigationControllerDelegate,
                                  public KelvoTransformationDelegate,
                                  public KelvoFiltersViewDelegate,
                                  public AlertViewDelegate,
                                  public FaceDetectorDelegate {
  Q_OBJECT

 public:
  // Makes the markers screen of goToMarkers (the product's markers screen); without
  // one the return to the markers logs and stays here.
  using MarkersScreenMaker = std::function<std::shared_ptr<ViewController>(const QStringList& markersType,
                                                                           bool shouldDoFilter)>;
  static void setMarkersScreenMaker(MarkersScreenMaker maker);

  static constexpr int kNoMarkersAlertTag = 1;
  static constexpr int kNoPictureAlertTag = 2;
  // Curtain and bar timings, seconds.
  static constexpr double kCurtainMinimum = 3.0;
  static constexpr double kCurtainSlide = 2.0;
  static constexpr double kBarsAfterResult = 4.0;
  static constexpr double kShakeHintAfter = 5.0;
  static constexpr double kBarsDuration = FiltersStripSlider::kSlideDuration;

  explicit KelvoResultViewController(const QString& nibName = QString());
  ~KelvoResultViewController() override;

  // Settings.
  bool shouldDoProcess() const { return shouldDoProcess_; }
  void setShouldDoProcess(bool v) { shouldDoProcess_ = v; }
  bool shouldDoFilter() const { return shouldDoFilter_; }
  void setShouldDoFilter(bool v) { shouldDoFilter_ = v; }
  bool showOriginal() const { return showOriginal_; }
  void setShowOriginal(bool v) { showOriginal_ = v; }
  const QString& photoName() const { return keeper_->photoName(); }
  void setPhotoName(const QString& v) { keeper_->setPhotoName(v); }
  bool useFilter() const { return useFilter_; }
  void setUseFilter(bool v) { useFilter_ = v; }
  bool fadeSwitch() const { return fadeSwitch_; }
  void setFadeSwitch(bool v) { fadeSwitch_ = v; }
  bool useFilterFlash() const { return useFilterFlash_; }
  void setUseFilterFlash(bool v) { useFilterFlash_ = v; }
  bool cacheFilteredImage() const { return keeper_->cacheFilteredImage(); }
  void setCacheFilteredImage(bool v) { keeper_->setCacheFilteredImage(v); }
  bool hideBarsAuto() const { return hideBarsAuto_; }
  void setHideBarsAuto(bool v) { hideBarsAuto_ = v; }
  bool displpayFilterMessage() const { return displpayFilterMessage_; }
  void setDisplpayFilterMessage(bool v) { displpayFilterMessage_ = v; }
  bool displayShake() const { return displayShake_; }
  void setDisplayShake(bool v) { displayShake_ = v; }

  // Outlets.
  ImageView* preview() const { return preview_.data(); }
  View* topBar() const { return topBar_.data(); }
  View* bottomBar() const { return bottomBar_.data(); }
  ImageButton* saveButton() const { return saveButton_.data(); }
  ImageButton* switchButton() const { return switchButton_.data(); }
  ImageButton* deleteButton() const { return deleteButton_.data(); }
  ImageButton* startOverButton() const { return startOverButton_.data(); }
  ImageButton* filtersButton() const { return filtersButton_.data(); }
  ImageButton* mailButton() const { return mailButton_.data(); }
  ImageButton* twitterButton() const { return twitterButton_.data(); }
  // Only while a Facebook posting screen is available (facebookScreen()).
  ImageButton* facebookButton() const { return facebookButton_.data(); }

  // State, for the product subclass and for checks.
  Rideau* rideau() const { return rideau_.data(); }
  bool barsVisible() const { return barsVisible_; }
  bool showBarsAuto() const { return showBarsAuto_; }
  float animationDelay() const { return animationDelay_; }
  ImageView* shakeView() const { return shakeView_.data(); }
  KelvoFiltersView* filtersView() const { return filters_->filtersView(); }
  bool filtersViewIsOpen() const { return filters_->isOpen(); }
  KelvoFiltersMessage* filtersMessage() const { return filters_->filtersMessage(); }
  ResultKeeper* keeper() const { return keeper_; }
  // True while a store into the library started by this screen has not reported.
  bool isStoring() const { return keeper_->isStoring(); }
  // True when the preview shows the session's current result (not the original).
  bool previewShowsResult() const;

  // Lays out "ResultViewController" (phone) or "ResultViewController-iPad".
  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  bool canBecomeFirstResponder() const { return true; }
  bool prefersStatusBarHidden() const { return true; }

  void navigationControllerDidShowViewController(NavigationController* navigationController,
                                                 ViewController* viewController, bool animated) override;

  // Hooks of the product: start the main effect, a filter's effect.
  virtual void doMainTransformation() {}
  virtual void doTransformationWithFilter(int filterId) { Q_UNUSED(filterId); }
  virtual bool canOpenFilters() { return true; }

  void kelvoTransformationDidFinish(KelvoTransformation* transformation) override;

  void saveAsynchroniously() { keeper_->storeNewResult(); }
  void saveFilteredAsynchroniously() { keeper_->storeFilterResult(); }
  void enableStartOver();

  void displayImage(const Image& image, double withDelay);
  void displayImage(const Image& image, double withDelay, bool animated);
  void displayDelayed();

  void showAppearAnim() { showAppearAnimWithDelay(0.0); }
  void showAppearAnimWithDelay(double delay);
  void showBarAuto();
  void showBarsAnimated(bool animated);
  void hideBarsAnimated(bool animated) { hideBarsAnimated(animated, 0.0); }
  void hideBarsAnimated(bool animated, double withDelay);
  void tap();
  void showShakeMessage();

  void motionEnded(EventSubtype motion) override;
  void switchImages();
  void shaked();
  void switchImagesImmediately();

  void startOver() { startOver(true); }
  void startOver(bool authorizeInterstitial);
  void loadSpecialAd();
  void createRideau();
  // The curtain, when up, slides out after animationDelay; the screen takes touches
  // again and the process it was opened for counts as done.
  void lowerCurtain();

  // Banner seam: the product's ad banner, once it has something to show, sits in a
  // band added above the top bar.
  void adBannerIsAvailable(View* banner, bool isNetworkAd);

  // --- Filters ---------------------------------------------------------------
  void didSelectFilterWithId(int filterId) override;
  void toggleFiltersView();
  void createFiltersView() { filters_->createFiltersView(); }
  void openFilters();
  void closeFilters() { filters_->closeFilters(); }
  bool shouldShowFilterMessage() const { return filters_->shouldShowFilterMessage(); }
  void showFiltersMessage() { filters_->showFiltersMessage(); }
  void hideFiltersMessage() { filters_->hideFiltersMessage(); }

  // --- Return to the markers ----------------------------------------------
  void backToMarks();
  void faceDetectorDidFindFaces(const FaceDetectorFaces& faces) override;
  void faceDetectorDidNotFindFaces() override;
  void goToMarkers() { goToMarkers({QStringLiteral("eyes"), QStringLiteral("mouth"), QStringLiteral("chin")}); }
  void goToMarkers(const QStringList& markers) { goToMarkers(markers, true); }
  void goToMarkers(const QStringList& markers, bool doFilter);

  // --- Outward actions (ResultSharing, ResultDeletion) ---------------------
  void saveInPhotosAlbum();
  void share();
  void sendByMail();
  void showTwitter();
  void showFacebook();
  void deleteAll();
  void deleteConfirmed();

  void alertView(AlertView* alertView, int clickedButtonAtIndex) override;

 protected:
  virtual void requestReview() {}
  // The Facebook posting screen for the entry and the picture type ("old" or
  // "original"); `unkept` is the picture shown when the library does not hold it
  // (its store failed), to be posted instead, else null. None yet, so the Facebook
  // button is not shown.
  virtual std::shared_ptr<ViewController> facebookScreen(const QString& photoName, const QString& photoType,
                                                         const Image& unkept) {
    Q_UNUSED(photoName);
    Q_UNUSED(photoType);
    Q_UNUSED(unkept);
    return nullptr;
  }

  virtual bool facebookAvailable() const { return false; }

  // The detector of the return to the markers (tests replace it).
  virtual std::shared_ptr<FaceDetector> makeFaceDetector();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ImageButton* addButton(View* bar, const char* picture, const RectF& frame, void (KelvoResultViewController::*action)());
  // Says that the effect gave no picture and leaves the screen as it was.
  void effectGaveNoPicture(KelvoTransformation* transformation);
  void setStartOverEnabled(bool enabled);
  float screenHeight() const;
  // Says in an alert what the result on show left out (a notice of the string table,
  // such as a hat that kept the head from being made bald), once it shows: after the
  // curtain when one is up, else at once. Nothing for an empty or unknown notice.
  void sayNotice(const QString& notice, bool behindCurtain);

  bool shouldDoProcess_ = false;
  bool shouldDoFilter_ = false;
  bool showOriginal_ = false;
  bool useFilter_ = false;
  bool fadeSwitch_ = false;
  bool useFilterFlash_ = true;
  bool hideBarsAuto_ = true;
  bool displpayFilterMessage_ = false;
  bool displayShake_ = true;

  QPointer<ImageView> preview_;
  QPointer<View> topBar_;
  QPointer<View> bottomBar_;
  QPointer<ImageButton> saveButton_, switchButton_, deleteButton_, startOverButton_, filtersButton_;
  QPointer<ImageButton> mailButton_, twitterButton_, facebookButton_;

  QPointer<Rideau> rideau_;
  // NaN until the screen starts a process: a filter chosen later waits for nothing.
  double transformationStartDate_ = std::numeric_limits<double>::quiet_NaN();
  float animationDelay_ = 0.0f;
  bool barsVisible_ = true;
  bool showBarsAuto_ = false;
  QPointer<ImageView> shakeView_;
  std::shared_ptr<FaceDetector> faceDetector_;
  int displayCall_ = 0;
  // The filter of the picture on show while another filter's effect runs.
  int filterShown_ = 0;

  // Children of the screen (QObject parent), gone with it.
  ResultKeeper* keeper_;
  FiltersStripSlider* filters_;
  ResultSharing* sharing_;
  ResultDeletion* deletion_;
  std::unique_ptr<ResultPromotionHooks> promotion_;
};

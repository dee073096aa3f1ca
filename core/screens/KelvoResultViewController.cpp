/*
 * Shows the result of a face effect or filter and lets the user toggle the bars, compare the
 * result with the original, pick filters, share, delete, go home or return to the markers. The
 * ChoicesManager singleton is the shared state: oldImage holds the latest result, originalImage
 * the photo, plus the filter id and the notice. Once the navigation stack reports this screen
 * shown, processing starts behind a curtain; kelvoTransformationDidFinish then shows the result,
 * stores it and lowers the curtain. Storing, the filter strip, sharing, deletion and ads are
 * handled by helper objects made in the constructor, with the keeper's signals enabling or
 * disabling the buttons.
 */
#include "core/screens/KelvoResultViewController.h"

#include <QEvent>
#include <QFileInfo>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetector.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/ScreenUtils.h"
#include "core/library/LibraryManager.h"
#include "core/screens/AdBannerHost.h"
#include "core/screens/HousePalette.h"
#include "core/screens/ResultDeletion.h"
#include "core/screens/ResultPromotionHooks.h"
#include "core/screens/ResultSharing.h"
#include "platform/DeviceProfile.h"
#include "platform/ImageLoader.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NavigationController.h"

namespace {

// UserDefaults key counting how often this screen has been shown; raised by one each time the
// navigation controller reports it shown.
const QString kResultViewCount = QStringLiteral("resultViewCount");
// kFlashOut and kFlashIn time the fade out and fade in of the preview when its picture changes.
constexpr double kFlashOut = 0.05;
constexpr double kFlashIn = 0.2;
// Wait before a picture chosen from the filter strip fades in, and before the bars hide after that
// choice.
constexpr double kFilterFlashDelay = 0.8;
constexpr double kFilterHideBarsDelay = 0.4;

// A function-local static, so the maker exists on first use and is shared by every instance; it
// stays empty until setMarkersScreenMaker is called, and goToMarkers then logs and stays.
KelvoResultViewController::MarkersScreenMaker& markersScreenMaker() {
  static KelvoResultViewController::MarkersScreenMaker maker;
  return maker;
}

// Looks the key up as Latin-1 text.
QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

// Images are values sharing their bitmap; the screen asks whether the preview shows
// this very picture, as the session's images are handed around by reference.
bool sameImage(const Image& a, const Image& b) {
  // A null image never matches, so a preview with no picture never counts as showing the result or
  // the original.
  return !a.isNull() && !b.isNull() && a.bitmap().cacheKey() == b.bitmap().cacheKey();
}

}  // namespace

// Replaces the maker for every result screen, including ones already made.
void KelvoResultViewController::setMarkersScreenMaker(MarkersScreenMaker maker) {
  markersScreenMaker() = std::move(maker);
}

KelvoResultViewController::KelvoResultViewController(const QString& nibName)
    : ViewController(nibName),
      keeper_(new ResultKeeper(this)),
      filters_(new FiltersStripSlider(this)),
      sharing_(new ResultSharing(this)),
      deletion_(new ResultDeletion(this, keeper_)),
      promotion_(std::make_unique<ResultPromotionHooks>(this)) {
  // Home, filters, delete and Facebook read the stored entry: they wait for its stores.
  connect(keeper_, &ResultKeeper::storingStarted, this, [this] { setStartOverEnabled(false); });
  // Home, filters, delete and Facebook come back only when storing ends; a special ad is requested
  // once a new entry has been stored.
  connect(keeper_, &ResultKeeper::storingEnded, this, [this] { enableStartOver(); });
  connect(keeper_, &ResultKeeper::newEntryStoreEnded, this, [this] { loadSpecialAd(); });
}

KelvoResultViewController::~KelvoResultViewController() = default;

// On short screens this is the y that puts the bottom bar just below the screen.
float KelvoResultViewController::screenHeight() const { return DeviceProfile::current().screenBounds.height; }

// True when the preview shows the latest result (ChoicesManager's oldImage); false with no preview
// or no picture, which switchImagesImmediately reads as "show the result".
bool KelvoResultViewController::previewShowsResult() const {
  return preview_ && sameImage(preview_->image(), ChoicesManager::sharedManager().oldImage());
}

// --- Layout -----------------------------------------------------------------

ImageButton* KelvoResultViewController::addButton(View* bar, const char* picture, const RectF& frame,
                                                 void (KelvoResultViewController::*action)()) {
  // Each button calls its member function on touchUpInside and is added to the given bar.
  auto* button = new ImageButton;
  button->setImage(ResourceLoader::imageNamed(QString::fromLatin1(picture)));
  button->setFrame(frame);
  connect(button, &ImageButton::touchUpInside, this, [this, action] { (this->*action)(); });
  bar->addSubview(button);
  return button;
}

void KelvoResultViewController::loadInterface(const QString& nibName, View* root) {
  // The tablet layout is picked from the "-iPad" suffix of the interface name alone.
  const bool tablet = nibName.endsWith(QLatin1String("-iPad"));
  const SizeF screen = DeviceProfile::current().screenBounds;
  const bool longScreen = !tablet && haveLongScreen();
  root->setBackgroundColor(HousePalette::brown());

  const float topHeight = tablet ? 64.0f : 44.0f;
  // On a long phone screen the bottom bar takes what is left under a 480-pt photo and the top bar:
  // a 568-pt screen gives 568 - 480 - 44 = 44.
  const float bottomHeight = tablet ? 76.0f : (longScreen ? screen.height - 480.0f - topHeight : 54.0f);
  const float button = tablet ? 60.0f : 44.0f;

  // On a long phone screen the photo sits between the two bars; elsewhere the bars
  // lie over it.
  preview_ = new ImageView;
  const float previewTop = longScreen ? topHeight : 0.0f;
  preview_->setFrame(RectF(0.0f, previewTop, screen.width, longScreen ? 480.0f : screen.height));
  preview_->setContentMode(ContentMode::ScaleAspectFit);
  // A picture view takes no touches of its own; the tap on the photo toggles the bars.
  preview_->setUserInteractionEnabled(true);
  preview_->installEventFilter(this);
  root->addSubview(preview_);

  const QColor barColor = HousePalette::cream(235);
  topBar_ = new View(RectF(0.0f, 0.0f, screen.width, topHeight), nullptr);
  topBar_->setBackgroundColor(barColor);
  // Buttons are centred in their bar: (44 - 44) / 2 = 0 on the phone, (64 - 60) / 2 = 2 on the
  // tablet.
  const float topY = (topHeight - button) / 2.0f;
  startOverButton_ =
      addButton(topBar_, "result-bt-home", RectF(6.0f, topY, button, button), &KelvoResultViewController::startOver);
  // Home is this screen's way back.
  startOverButton_->setPressedByEscape(true);
  // The delete button sits 6 pt in from the right edge.
  deleteButton_ = addButton(topBar_, "result-bt-delete", RectF(screen.width - 6.0f - button, topY, button, button),
                            &KelvoResultViewController::deleteAll);
  root->addSubview(topBar_);

  bottomBar_ = new View(RectF(0.0f, screen.height - bottomHeight, screen.width, bottomHeight), nullptr);
  bottomBar_->setBackgroundColor(barColor);
  struct Slot {
    const char* picture;
    void (KelvoResultViewController::*action)();
    QPointer<ImageButton>* outlet;
  };
  // Bottom buttons in left-to-right order; each slot names the outlet the new button is stored in.
  std::vector<Slot> places = {
      {"result-bt-share", &KelvoResultViewController::saveInPhotosAlbum, &saveButton_},
      {"result-bt-mail", &KelvoResultViewController::sendByMail, &mailButton_},
      {"result-bt-switch", &KelvoResultViewController::shaked, &switchButton_},
      {"result-bt-tweet", &KelvoResultViewController::showTwitter, &twitterButton_},
      {"result-bt-filters", &KelvoResultViewController::toggleFiltersView, &filtersButton_},
  };
  if (facebookAvailable()) {
    // Facebook goes in before the filters button, so the filters button stays last and pop_back
    // below removes only it; its outlet then stays null.
    places.insert(places.begin() + 4, Slot{"result-bt-facebook", &KelvoResultViewController::showFacebook, &facebookButton_});
  }
  if (!useFilter_) places.pop_back();
  // Slots are equal shares of the width, each button centred in its slot: 320 pt and 5 buttons
  // give 64-pt slots, x = 64 i + 10.
  const float step = screen.width / static_cast<float>(places.size());
  const float bottomY = (bottomHeight - button) / 2.0f;
  for (size_t i = 0; i < places.size(); ++i) {
    const float x = step * static_cast<float>(i) + (step - button) / 2.0f;
    *places[i].outlet = addButton(bottomBar_, places[i].picture, RectF(x, bottomY, button, button), places[i].action);
  }
  filters_->watchDragsOn(filtersButton_);
  root->addSubview(bottomBar_);
}

void KelvoResultViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  // The interface is built only once; a preview that already exists means the outlets are in
  // place.
  if (!preview_) loadInterface(interfaceName(QStringLiteral("ResultViewController")), root);

  promotion_->makeAdBanner();
  barsVisible_ = true;
  // Bars start visible; on a short screen they are hidden at once, without animation, so the photo
  // shows in full.
  if (!haveLongScreen()) hideBarsAnimated(false);

  // A screen that must process shows the curtain now; otherwise it shows a stored library entry,
  // which is loaded into ChoicesManager.
  if (shouldDoProcess_) {
    createRideau();
  } else if (!photoName().isEmpty()) {
    LibraryManager::sharedManager().loadCurrentChoiceManagerWithName(photoName());
  }
}

void KelvoResultViewController::viewDidUnload() {
  ViewController::viewDidUnload();
  ChoicesManager::sharedManager().reset();
}

void KelvoResultViewController::createRideau() {
  // Only one curtain exists at a time: an earlier one is deleted first.
  if (rideau_) delete rideau_.data();
  rideau_ = new Rideau;
  view()->addSubview(rideau_);
}

// --- Start ------------------------------------------------------------------

void KelvoResultViewController::navigationControllerDidShowViewController(NavigationController* navigationController,
                                                                         ViewController* viewController, bool) {
  // The delegate is dropped on the first showing, so this start-up runs once per push.
  if (viewController != this) return;
  navigationController->setDelegate(nullptr);
  ChoicesManager& choices = ChoicesManager::sharedManager();

  // Processing locks the view until lowerCurtain. A filter rerun goes through
  // didSelectFilterWithId with the current id; since shouldDoFilter_ is set it does not stop at
  // the "same filter" check and skips the cache.
  if (shouldDoProcess_) {
    view()->setUserInteractionEnabled(false);
    if (rideau_) rideau_->startAnimating();
    transformationStartDate_ = Scheduler::current().now();
    if (shouldDoFilter_) {
      didSelectFilterWithId(choices.filterId());
      loadSpecialAd();
    } else {
      doMainTransformation();
    }
  } else {
    // A library entry shows the original or the result and fades in; showing the original clears
    // the shake-hint flag so the hint appears again.
    preview_->setImage(showOriginal_ ? choices.originalImage() : choices.oldImage());
    preview_->setAlpha(0.0f);
    Animator::animate(kFlashIn, [this] { preview_->setAlpha(1.0f); });
    if (showOriginal_) choices.setShakeMessageShown(false);
    showAppearAnim();
    loadSpecialAd();
  }

  UserDefaults& defaults = UserDefaults::standardUserDefaults();
  defaults.setInteger(defaults.integerForKey(kResultViewCount) + 1, kResultViewCount);
}

// --- A result arrives ---------------------------------------------------------

void KelvoResultViewController::kelvoTransformationDidFinish(KelvoTransformation* transformation) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  // The curtain stays up for at least kCurtainMinimum: with a minimum of 2 and 0.5 elapsed the
  // delay is 1.5; once more has elapsed it is 0.
  const double remaining = kCurtainMinimum - (Scheduler::current().now() - transformationStartDate_);
  animationDelay_ = remaining > 0.0 ? static_cast<float>(remaining) : 0.0f;  // false for NaN

  const Image result = transformation->getImage();
  // The notice goes with the result into the library, so that the result says it
  // again when it is shown from there.
  if (!result.isNull()) choices.setResultNotice(transformation->notice());
  // Three cases: no picture, a filter picture (useOption) and a main-effect picture, each stored
  // with a different saver.
  if (result.isNull()) {
    effectGaveNoPicture(transformation);
  } else if (transformation->useOption()) {
    setStartOverEnabled(false);
    if (filtersView()) filtersView()->stopActivity();
    if (hideBarsAuto_) hideBarsAnimated(true);
    const bool flash = useFilterFlash_;
    // The flash delay applies only to a filter picked on the strip; a rerun after new markers
    // shows at once, still flashing when useFilterFlash_ is set.
    displayImage(result, flash && !shouldDoFilter_ ? kFilterFlashDelay : 0.0, flash);
    saveFilteredAsynchroniously();
  } else {
    setStartOverEnabled(false);
    displayImage(result, 0.0);
    saveAsynchroniously();
    choices.setRollHasNewPhoto(true);
  }

  // Runs before lowerCurtain, which clears shouldDoProcess_; showAppearAnimWithDelay reads that
  // flag to ask for a review after processing.
  showAppearAnimWithDelay(animationDelay_);
  // Read before lowerCurtain clears rideau_, since sayNotice waits for a curtain that was up.
  const bool behindCurtain = rideau_ != nullptr;
  lowerCurtain();
  // A result made without part of what was asked (a hat kept the scalp off) says so
  // as it shows: once the curtain has gone, or at once over the filter strip.
  if (!result.isNull()) sayNotice(transformation->notice(), behindCurtain);
}

void KelvoResultViewController::sayNotice(const QString& notice, bool behindCurtain) {
  // The notice is a key: "<notice> title" and "<notice> text" are looked up, and an empty notice
  // or empty title says nothing.
  const QString title = notice.isEmpty() ? QString() : LocalizedTexts::text(notice + QStringLiteral(" title"));
  if (title.isEmpty()) return;
  const QString text = LocalizedTexts::text(notice + QStringLiteral(" text"));
  // Behind a curtain the alert waits for the curtain delay plus its slide, so it appears once the
  // curtain has gone.
  performAfterDelay(behindCurtain ? animationDelay_ + kCurtainSlide : 0.0,
                    [title, text] { FailureAlert::show(title, text); });
}

void KelvoResultViewController::effectGaveNoPicture(KelvoTransformation* transformation) {
  // A failed run stores nothing: the screen keeps what it showed, with the filter it
  // showed, so that the strip and a later store follow that picture and the failed
  // filter can be chosen again. With nothing shown yet, the photo itself shows.
  Log::write(QStringLiteral("KelvoResultViewController: the effect gave no picture: %1").arg(transformation->error()));
  ChoicesManager& choices = ChoicesManager::sharedManager();
  if (filtersView()) filtersView()->stopActivity();
  if (transformation->useOption()) {
    // filterShown_ is the filter shown before this choice, saved in didSelectFilterWithId; it is
    // restored both in ChoicesManager and on the strip.
    choices.setFilterId(filterShown_);
    if (filtersView()) filtersView()->setFilterSelectedWithId(filterShown_);
  }
  // Falls back to the latest result, or to the photo when there is none.
  if (preview_->image().isNull()) preview_->setImage(choices.oldImage().isNull() ? choices.originalImage() : choices.oldImage());
  enableStartOver();
  // The tag lets alertView bring the bars back once this alert is closed.
  FailureAlert::show(localized("effect failed title"), localized("effect failed text"), this)->setTag(kNoPictureAlertTag);
}

void KelvoResultViewController::lowerCurtain() {
  // The curtain slides off to the left by its own width after animationDelay_ and deletes itself.
  // rideau_ is cleared at once, so a later createRideau never deletes the sliding curtain, and the
  // QPointer skips a curtain already gone.
  if (rideau_) {
    QPointer<Rideau> curtain = rideau_;
    AnimationOptions options;
    options.duration = kCurtainSlide;
    options.delay = animationDelay_;
    Animator::animate(
        options, [curtain] { curtain->setFrame(RectF(-curtain->frame().width(), 0.0f, curtain->frame().width(),
                                                     curtain->frame().height())); },
        [curtain](bool) {
          if (curtain) curtain->deleteLater();
        },
        this);
    rideau_ = nullptr;
  }

  // Processing ends here: touches come back and both flags are cleared, so later filter choices go
  // through the normal path.
  view()->setUserInteractionEnabled(true);
  shouldDoFilter_ = false;
  shouldDoProcess_ = false;
}

void KelvoResultViewController::setStartOverEnabled(bool enabled) {
  // Buttons that were never made (Facebook when unavailable, filters when unused) are null and
  // skipped.
  for (ImageButton* b : {startOverButton_.data(), filtersButton_.data(), deleteButton_.data(), facebookButton_.data()}) {
    if (b) b->setEnabled(enabled);
  }
}

void KelvoResultViewController::enableStartOver() { setStartOverEnabled(true); }

// --- Showing an image ---------------------------------------------------------

void KelvoResultViewController::displayImage(const Image& image, double withDelay) {
  displayImage(image, withDelay, false);
}

void KelvoResultViewController::displayImage(const Image& image, double withDelay, bool animated) {
  // oldImage is set first even when showing is delayed or animated, so the delayed paths always
  // show the latest image; a pending delayed show is cancelled and replaced.
  ChoicesManager::sharedManager().setOldImage(image);
  if (displayCall_) cancelPerform(displayCall_);
  displayCall_ = 0;
  // Animated: fade out after the delay, then show oldImage (which may be newer than this call's
  // image) and fade in; the inner call re-enables the switch button.
  if (animated) {
    switchButton_->setEnabled(false);
    AnimationOptions out;
    out.duration = kFlashOut;
    out.delay = withDelay;
    Animator::animate(
        out, [this] { preview_->setAlpha(0.0f); },
        [this](bool) {
          displayImage(ChoicesManager::sharedManager().oldImage(), 0.0);
          Animator::animate(kFlashIn, [this] { preview_->setAlpha(1.0f); });
        },
        this);
    return;
  }
  // A non-zero delay shows the image later through displayDelayed; zero shows it now.
  if (withDelay != 0.0) {
    displayCall_ = performAfterDelay(withDelay, [this] { displayDelayed(); });
  } else {
    preview_->setImage(image);
  }
  switchButton_->setEnabled(true);
}

void KelvoResultViewController::displayDelayed() {
  displayCall_ = 0;
  preview_->setImage(ChoicesManager::sharedManager().oldImage());
}

// --- After a result is shown ------------------------------------------------------

void KelvoResultViewController::showAppearAnimWithDelay(double delay) {
  // The bars come back kBarsAfterResult after the delay unless something clears showBarsAuto_
  // first, as opening the filters or showing the bars does.
  showBarsAuto_ = true;
  performAfterDelay(delay + kBarsAfterResult, [this] { showBarAuto(); });

  const DeviceProfile device = DeviceProfile::current();
  // The shake hint is made only on phones, when displayShake_ is set and the hint has not been
  // shown; it is centred, shifted 10 pt left, and hidden until showShakeMessage.
  if (!device.isTablet() && displayShake_ && !ChoicesManager::sharedManager().shakeMessageShown()) {
    if (shakeView_) delete shakeView_.data();
    shakeView_ = new ImageView(ResourceLoader::imageNamed(QStringLiteral("result-shake")));
    const SizeF size = shakeView_->frame().size;
    const SizeF screen = device.screenBounds;
    shakeView_->setFrame(RectF(screen.width / 2.0f - size.width / 2.0f - 10.0f, screen.height / 2.0f - size.height / 2.0f,
                               size.width, size.height));
    shakeView_->setHidden(true);
    view()->addSubview(shakeView_);
    // The curtain is kept above the hint so the hint never shows through it.
    if (rideau_) view()->bringSubviewToFront(rideau_);
    performAfterDelay(kShakeHintAfter, [this] { showShakeMessage(); });
  }

  if (shouldDoProcess_) requestReview();
}

void KelvoResultViewController::showBarAuto() {
  if (shouldShowFilterMessage()) showFiltersMessage();
  if (showBarsAuto_) showBarsAnimated(true);
}

void KelvoResultViewController::showBarsAnimated(bool animated) {
  const RectF top = topBar_->frame();
  const RectF topShown(top.x(), 0.0f, top.width(), top.height());
  // The bottom bar goes to the strip's closed position and the strip is marked closed, so showing
  // the bars also closes an open strip.
  const float bottomY = filters_->closedY();
  filters_->markClosed();
  if (animated) {
    Animator::animate(kBarsDuration, [this, topShown] { topBar_->setFrame(topShown); });
  } else {
    topBar_->setFrame(topShown);
  }
  filters_->placeBottomBar(bottomY, animated);
  barsVisible_ = true;
  showBarsAuto_ = false;
}

void KelvoResultViewController::hideBarsAnimated(bool animated, double withDelay) {
  const RectF top = topBar_->frame();
  float topY;
  float bottomY;
  // On a long screen the bars stay beside the photo: the top bar moves up only by the height of a
  // banner it holds (not at all without one) and the bottom bar goes to the strip's closed place.
  // On a short screen both leave the screen.
  if (haveLongScreen()) {
    View* banner = promotion_->adBannerInTopBar();
    topY = banner ? -banner->frame().height() : 0.0f;
    bottomY = filters_->closedY();
    filters_->markClosed();
  } else {
    topY = -top.height();
    bottomY = screenHeight();
  }
  const RectF topTarget(top.x(), topY, top.width(), top.height());
  const RectF bottom = bottomBar_->frame();
  const RectF bottomTarget(bottom.x(), bottomY, bottom.width(), bottom.height());
  if (animated) {
    AnimationOptions options;
    options.duration = kBarsDuration;
    options.delay = withDelay;
    Animator::animate(options, [this, topTarget, bottomTarget] {
      topBar_->setFrame(topTarget);
      bottomBar_->setFrame(bottomTarget);
    });
  } else {
    topBar_->setFrame(topTarget);
    bottomBar_->setFrame(bottomTarget);
  }
  barsVisible_ = false;
}

void KelvoResultViewController::tap() {
  // A tap toggles the bars, hiding or showing the filter message with them.
  if (barsVisible_) {
    hideBarsAnimated(true);
    if (filtersMessage()) hideFiltersMessage();
  } else {
    showBarsAnimated(true);
    if (shouldShowFilterMessage()) showFiltersMessage();
  }
}

void KelvoResultViewController::showShakeMessage() {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  // Does nothing when the hint was already shown or its view is gone.
  if (choices.shakeMessageShown() || !shakeView_) return;
  shakeView_->setHidden(false);
  shakeView_->raise();
  QPointer<ImageView> hint = shakeView_;
  AnimationOptions wiggle;
  wiggle.duration = 0.06;
  wiggle.curve = AnimationCurve::EaseIn;
  // Six autoreversing 20-pt shifts to the right, then the hint is reset, faded out and marked
  // shown so it does not come back.
  wiggle.repeatCount = 6.0f;
  wiggle.autoreverses = true;
  Animator::animate(
      wiggle, [hint] { hint->setTransform(ViewTransform::translation(20.0f, 0.0f)); },
      [hint](bool) {
        if (!hint) return;
        hint->setTransform(ViewTransform());
        AnimationOptions fade;
        fade.duration = 0.3;
        fade.curve = AnimationCurve::EaseIn;
        Animator::animate(fade, [hint] { hint->setAlpha(0.0f); });
        ChoicesManager::sharedManager().setShakeMessageShown(true);
      },
      this);
}

// --- Switching between result and original ----------------------------------------

void KelvoResultViewController::motionEnded(EventSubtype motion) {
  // A shake switches pictures like the switch button.
  if (motion == EventSubtype::MotionShake) switchImages();
}

void KelvoResultViewController::switchImages() {
  // fadeSwitch_ picks a fading switch or an instant one.
  if (fadeSwitch_) {
    shaked();
  } else {
    switchImagesImmediately();
  }
}

void KelvoResultViewController::shaked() {
  ChoicesManager::sharedManager().setShakeMessageShown(true);
  // The switch button stays disabled during the fade; switchImagesImmediately re-enables it.
  switchButton_->setEnabled(false);
  Animator::animate(
      kFlashOut, [this] { preview_->setAlpha(0.0f); },
      [this](bool) {
        switchImagesImmediately();
        Animator::animate(kFlashIn, [this] { preview_->setAlpha(1.0f); });
      });
}

void KelvoResultViewController::switchImagesImmediately() {
  const ChoicesManager& choices = ChoicesManager::sharedManager();
  // Showing the result switches to the original; anything else, including no picture, switches to
  // the result.
  preview_->setImage(previewShowsResult() ? choices.originalImage() : choices.oldImage());
  saveButton_->setEnabled(true);
  switchButton_->setEnabled(true);
}

// --- Leaving ----------------------------------------------------------------------

void KelvoResultViewController::startOver(bool authorizeInterstitial) {
  // The parameter is ignored.
  Q_UNUSED(authorizeInterstitial);
  NavigationController* nav = navigationController();
  if (!nav) return;
  // A ready special ad is put just below this screen and this screen is popped, so the ad shows
  // instead of home.
  if (std::shared_ptr<ViewController> ad = promotion_->takeReadySpecialAd()) {
    nav->insertViewController(std::move(ad), static_cast<int>(nav->viewControllers().size()) - 1);
    nav->popViewControllerAnimated(true);
    return;
  }
  // Home is the first controller of the stack; it becomes the navigation delegate when it is one.
  ViewController* home = nav->viewControllers().empty() ? nullptr : nav->viewControllers().front().get();
  if (home) {
    // The home screen looks again for a banner before it comes back on screen.
    if (auto* host = dynamic_cast<AdBannerHost*>(home)) host->checkAdBanner();
    if (auto* delegate = dynamic_cast<NavigationControllerDelegate*>(home)) nav->setDelegate(delegate);
  }
  nav->popToRootViewControllerAnimated(true);
}

void KelvoResultViewController::loadSpecialAd() { promotion_->loadSpecialAd(); }

void KelvoResultViewController::adBannerIsAvailable(View* banner, bool isNetworkAd) {
  // The banner is placed by the promotion hooks in the top bar, knowing whether the bars are
  // visible.
  promotion_->placeAdBanner(banner, isNetworkAd, topBar_, barsVisible_);
}

bool KelvoResultViewController::eventFilter(QObject* watched, QEvent* event) {
  // Mouse events only, their type checked first: the preview also sends events while
  // it is being destroyed, when it is no longer of its class.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress) return ViewController::eventFilter(watched, event);
  if (watched == preview_.data() && type == QEvent::MouseButtonRelease) {
    tap();
    return true;
  }
  // A press on the preview is swallowed; only its release acts, toggling the bars.
  if (watched == preview_.data()) return true;
  return ViewController::eventFilter(watched, event);
}

// --- Filters --------------------------------------------------------------------

void KelvoResultViewController::didSelectFilterWithId(int filterId) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  // The face rectangle is cleared on every filter choice.
  choices.setFaceRect(RectF::null());

  // Choosing the current filter while the original shows brings back the stored result with a
  // flash and its notice, without recomputing.
  if (filterId == choices.filterId() && preview_ && sameImage(preview_->image(), choices.originalImage())) {
    displayImage(choices.oldImage(), kFilterFlashDelay, true);
    hideBarsAnimated(true, kFilterHideBarsDelay);
    sayNotice(choices.resultNotice(), false);
    return;
  }
  // Choosing the filter already shown does nothing, except for a rerun after new markers.
  if (filterId == choices.filterId() && !shouldDoFilter_) return;

  startOverButton_->setEnabled(false);
  saveButton_->setEnabled(true);
  // The filter shown before is kept so a failed run can restore it in effectGaveNoPicture.
  filterShown_ = choices.filterId();
  choices.setFilterId(filterId);

  // An entry the library could not keep has no cached filters; after new markers
  // (the rerun that follows the markers screen) the cached pictures were made with
  // the markers of before, so the filter is computed again.
  const bool newMarkers = shouldDoProcess_ && shouldDoFilter_;
  // A cache path exists only for a named library entry outside a rerun after new markers.
  const QString cachePath = photoName().isEmpty() || newMarkers
                                ? QString()
                                : LibraryManager::sharedManager().getCachesPathForImageName(photoName(), filterId);
  if (!cachePath.isEmpty() && QFileInfo::exists(cachePath)) {
    const ImageLoadResult cached = ImageLoader::load(cachePath);
    if (cached.ok()) {
      // The cached result says again what it left out, as it did when it was made.
      choices.setResultNotice(LibraryManager::sharedManager().getNoticeForName(photoName(), filterId));
      displayImage(cached.image, kFilterFlashDelay, true);
      saveFilteredAsynchroniously();
      hideBarsAnimated(true, kFilterHideBarsDelay);
      // No effect runs: nothing else would lift a curtain that is up.
      const bool behindCurtain = rideau_ != nullptr;
      lowerCurtain();
      sayNotice(choices.resultNotice(), behindCurtain);
      return;
    }
    // A damaged cache file only means the filter is computed again.
    Log::write(QStringLiteral("KelvoResultViewController: cache of filter %1 unreadable: %2")
                   .arg(filterId)
                   .arg(cached.error));
  }

  // With no usable cache the view is locked and the strip shows activity on that filter;
  // kelvoTransformationDidFinish unlocks it.
  view()->setUserInteractionEnabled(false);
  if (filtersView()) filtersView()->startActivityOnFilter(filterId);
  doTransformationWithFilter(filterId);
}

void KelvoResultViewController::toggleFiltersView() {
  // The release that ended a drag of the strip is not also a tap.
  if (filters_->takeDragRelease()) return;
  filters_->removeFiltersMessage();
  // The strip needs stored markers and canOpenFilters; otherwise an alert with kNoMarkersAlertTag
  // leads back to the markers when closed.
  if (ChoicesManager::sharedManager().haveMetadata() && canOpenFilters()) {
    if (filtersViewIsOpen()) {
      closeFilters();
    } else {
      openFilters();
    }
    return;
  }
  auto* alert = new AlertView(localized("filters no markers title"), localized("filters no markers text"), this,
                              localized("ok"));
  alert->setTag(kNoMarkersAlertTag);
  alert->show();
}

void KelvoResultViewController::openFilters() {
  // Opening the strip cancels the pending automatic showing of the bars.
  showBarsAuto_ = false;
  filters_->openFilters();
}

// --- Return to the markers ------------------------------------------------------

std::shared_ptr<FaceDetector> KelvoResultViewController::makeFaceDetector() { return FaceDetector::create(); }

void KelvoResultViewController::alertView(AlertView* alert, int) {
  // The no-markers alert leads back to the markers screen.
  if (alert->tag() == kNoMarkersAlertTag) backToMarks();
  // The way on after an effect that gave nothing: home, or another filter.
  if (alert->tag() == kNoPictureAlertTag) showBarsAnimated(true);
}

void KelvoResultViewController::backToMarks() {
  // The view stays locked while faces are looked for; goToMarkers unlocks it only if it cannot
  // leave.
  view()->setUserInteractionEnabled(false);
  faceDetector_ = makeFaceDetector();
  // Without a detector the photo is treated as having no face.
  if (!faceDetector_) {
    faceDetectorDidNotFindFaces();
    return;
  }
  faceDetector_->setDelegate(this);
  faceDetector_->detectFacesInImage(ChoicesManager::sharedManager().originalImage());
}

void KelvoResultViewController::faceDetectorDidFindFaces(const FaceDetectorFaces& faces) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setNoFaceDetected(false);
  // Only the first face is used; when the detector lists none the earlier face values stay, though
  // noFaceDetected is still cleared. The chin is not set here.
  if (faces.faceDetector && !faces.faceDetector->facesInfos().empty()) {
    const FaceDetector::FaceInfo& face = faces.faceDetector->facesInfos().front();
    choices.setFaceRect(face.bounds);
    choices.setEyeLPos(face.leftEyePos);
    choices.setEyeRPos(face.rightEyePos);
    choices.setMouthPos(face.mouthPos);
  }
  // The detector is released once its result is read.
  faceDetector_.reset();
  goToMarkers();
}

void KelvoResultViewController::faceDetectorDidNotFindFaces() {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  const SizeF photo = choices.originalImage().size();
  // The photo-source flow's default face squares: 220 pt on the phone at the screen
  // scale, 600 on the tablet.
  const DeviceProfile device = DeviceProfile::current();
  // Face square side in photo pixels: 600 on a tablet, 220 times the screen scale (at least 1) on
  // a phone. A phone at scale 2 on a 1000 x 1500 photo gives side 440, x = 500 - 220 = 280, y =
  // 600 - 220 = 380.
  const float side = device.isTablet() ? 600.0f : 220.0f * std::max(1.0f, device.scale);
  choices.setFaceRect(RectF(photo.width / 2.0f - side / 2.0f, photo.height / 2.5f - side / 2.0f, side, side));
  // Eyes, mouth and chin are reset to zero points for the markers screen to place.
  choices.setEyeLPos(PointF());
  choices.setEyeRPos(PointF());
  choices.setMouthPos(PointF());
  choices.setChinPos(PointF());
  faceDetector_.reset();
  goToMarkers();
}

void KelvoResultViewController::goToMarkers(const QStringList& markers, bool doFilter) {
  NavigationController* nav = navigationController();
  std::shared_ptr<ViewController> marks =
      markersScreenMaker() ? markersScreenMaker()(markers, doFilter) : nullptr;
  // With no maker, no screen made, or no navigation stack, it logs and unlocks the view so the
  // user can go on here.
  if (!marks || !nav) {
    Log::write(QStringLiteral("KelvoResultViewController: no markers screen to return to"));
    view()->setUserInteractionEnabled(true);
    return;
  }
  // The markers screen is put just below this one and this one is popped, so the pop reveals it.
  nav->insertViewController(std::move(marks), static_cast<int>(nav->viewControllers().size()) - 1);
  nav->popViewControllerAnimated(true);
}

// --- Outward actions ---------------------------------------------------------------

void KelvoResultViewController::saveInPhotosAlbum() { share(); }
// The outward actions are delegated to the sharing and deletion helpers; saving to the album goes
// through the share sheet.
void KelvoResultViewController::share() { sharing_->share(); }
void KelvoResultViewController::sendByMail() { sharing_->sendByMail(); }
void KelvoResultViewController::showTwitter() { sharing_->showTwitter(); }
void KelvoResultViewController::deleteAll() { deletion_->deleteAll(); }
void KelvoResultViewController::deleteConfirmed() { deletion_->deleteConfirmed(); }

void KelvoResultViewController::showFacebook() {
  // The sharing helper asks this screen, through facebookScreen, for the Facebook screen with a
  // name, a type and a picture.
  sharing_->showFacebook([this](const QString& name, const QString& type, const Image& unkept) {
    return facebookScreen(name, type, unkept);
  });
}

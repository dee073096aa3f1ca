#include "core/screens/KelvoResultViewController.h"
#include "core/screens/ScreenStyle.h"

#include <QBuffer>
#include <QFileInfo>
#include <QMouseEvent>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetector.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/KelvoTransformation.h"
#include "core/engine/ScreenUtils.h"
#include "core/library/LibraryManager.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/ToolActivity.h"
#include "platform/DeviceProfile.h"
#include "platform/ImageLoader.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/share/Mailer.h"
#include "platform/share/ShareSheet.h"
#include "platform/share/TweetComposer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NoticeView.h"
#include "platform/ui/Popover.h"

namespace {

const QString kResultViewCount = QStringLiteral("resultViewCount");
const QString kFilterMessageDidShow = QStringLiteral("filterMessageDidShow");
constexpr double kFlashOut = 0.05;
constexpr double kFlashIn = 0.2;
constexpr double kFilterFlashDelay = 0.8;
constexpr double kFilterHideBarsDelay = 0.4;
const QString kMailActivity = QStringLiteral("mail");
const QString kTweetActivity = QStringLiteral("tweet");

KelvoResultViewController::MarkersScreenFactory& markersScreenFactory() {
  static KelvoResultViewController::MarkersScreenFactory factory;
  return factory;
}

KelvoResultViewController::PromotionFactory& promotionFactory() {
  static KelvoResultViewController::PromotionFactory factory;
  return factory;
}

QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

// Images are values sharing their bitmap; the screen asks whether the preview shows
// this very picture, as the session's images are handed around by reference.
bool sameImage(const Image& a, const Image& b) {
  return !a.isNull() && !b.isNull() && a.bitmap().cacheKey() == b.bitmap().cacheKey();
}

bool placed(PointF p) { return p.x != 0.0f || p.y != 0.0f; }

}  // namespace

void KelvoResultViewController::setMarkersScreenFactory(MarkersScreenFactory factory) {
  markersScreenFactory() = std::move(factory);
}

void KelvoResultViewController::setPromotionFactory(PromotionFactory factory) {
  promotionFactory() = std::move(factory);
}

KelvoResultViewController::KelvoResultViewController(const QString& nibName) : ViewController(nibName) {
  if (promotionFactory()) promotion_ = promotionFactory()(this);
}

KelvoResultViewController::~KelvoResultViewController() = default;

float KelvoResultViewController::screenHeight() const { return DeviceProfile::current().screenBounds.height; }

bool KelvoResultViewController::previewShowsResult() const {
  return preview_ && sameImage(preview_->image(), ChoicesManager::sharedManager().oldImage());
}

// --- Layout -----------------------------------------------------------------

ImageButton* KelvoResultViewController::addButton(View* bar, const char* picture, const RectF& frame,
                                                 void (KelvoResultViewController::*action)()) {
  auto* button = new ImageButton;
  button->setImage(ResourceLoader::imageNamed(QString::fromLatin1(picture)));
  button->setFrame(frame);
  connect(button, &ImageButton::touchUpInside, this, [this, action] { (this->*action)(); });
  bar->addSubview(button);
  return button;
}

void KelvoResultViewController::loadInterface(const QString& nibName, View* root) {
  const bool tablet = nibName.endsWith(QLatin1String("-iPad"));
  const SizeF screen = DeviceProfile::current().screenBounds;
  const bool longScreen = !tablet && haveLongScreen();
  root->setBackgroundColor(ScreenStyle::textColor());

  const float topHeight = tablet ? 64.0f : 44.0f;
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

  const QColor barColor(0xF6, 0xEB, 0xDD, 235);
  topBar_ = new View(RectF(0.0f, 0.0f, screen.width, topHeight), nullptr);
  topBar_->setBackgroundColor(barColor);
  const float topY = (topHeight - button) / 2.0f;
  startOverButton_ =
      addButton(topBar_, "result-bt-home", RectF(6.0f, topY, button, button), &KelvoResultViewController::startOver);
  // Home is this screen's way back.
  startOverButton_->setPressedByEscape(true);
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
  std::vector<Slot> places = {
      {"result-bt-share", &KelvoResultViewController::saveInPhotosAlbum, &saveButton_},
      {"result-bt-mail", &KelvoResultViewController::sendByMail, &mailButton_},
      {"result-bt-switch", &KelvoResultViewController::shaked, &switchButton_},
      {"result-bt-tweet", &KelvoResultViewController::showTwitter, &twitterButton_},
      {"result-bt-filters", &KelvoResultViewController::toggleFiltersView, &filtersButton_},
  };
  if (facebookAvailable()) {
    places.insert(places.begin() + 4, Slot{"result-bt-facebook", &KelvoResultViewController::showFacebook, &facebookButton_});
  }
  if (!useFilter_) places.pop_back();
  const float step = screen.width / static_cast<float>(places.size());
  const float bottomY = (bottomHeight - button) / 2.0f;
  for (size_t i = 0; i < places.size(); ++i) {
    const float x = step * static_cast<float>(i) + (step - button) / 2.0f;
    *places[i].outlet = addButton(bottomBar_, places[i].picture, RectF(x, bottomY, button, button), places[i].action);
  }
  if (filtersButton_) filtersButton_->installEventFilter(this);
  root->addSubview(bottomBar_);
}

void KelvoResultViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  if (!preview_) loadInterface(interfaceName(QStringLiteral("ResultViewController")), root);

  if (!adBanner_) {
    if (View* banner = makeAdBanner()) adBanner_ = banner;
  }
  barsVisible_ = true;
  if (!haveLongScreen()) hideBarsAnimated(false);

  if (shouldDoProcess_) {
    createRideau();
  } else if (!photoName_.isEmpty()) {
    LibraryManager::sharedManager().loadCurrentChoiceManagerWithName(photoName_);
  }
}

void KelvoResultViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Shakes go to the top screen of the window, which this screen now is.
}

void KelvoResultViewController::viewDidUnload() {
  ViewController::viewDidUnload();
  ChoicesManager::sharedManager().reset();
}

void KelvoResultViewController::createRideau() {
  if (rideau_) delete rideau_.data();
  rideau_ = new Rideau;
  view()->addSubview(rideau_);
}

// --- Start ------------------------------------------------------------------

void KelvoResultViewController::navigationControllerDidShowViewController(NavigationController* navigationController,
                                                                         ViewController* viewController, bool) {
  if (viewController != this) return;
  navigationController->setDelegate(nullptr);
  ChoicesManager& choices = ChoicesManager::sharedManager();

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
  const double remaining = kCurtainMinimum - (Scheduler::current().now() - transformationStartDate_);
  animationDelay_ = remaining > 0.0 ? static_cast<float>(remaining) : 0.0f;  // false for NaN

  const Image result = transformation->getImage();
  if (result.isNull()) {
    // A failed run stores nothing: the screen keeps what it showed and the user may
    // try again or leave.
    Log::write(QStringLiteral("KelvoResultViewController: the effect gave no picture: %1").arg(transformation->error()));
    if (filtersView_) filtersView_->stopActivity();
    enableStartOver();
  } else if (transformation->useOption()) {
    setStartOverEnabled(false);
    if (filtersView_) filtersView_->stopActivity();
    if (hideBarsAuto_) hideBarsAnimated(true);
    const bool flash = useFilterFlash_;
    displayImage(result, flash && !shouldDoFilter_ ? kFilterFlashDelay : 0.0, flash);
    saveFilteredAsynchroniously();
  } else {
    setStartOverEnabled(false);
    displayImage(result, 0.0);
    saveAsynchroniously();
    choices.setRollHasNewPhoto(true);
  }

  showAppearAnimWithDelay(animationDelay_);
  const bool behindCurtain = rideau_ != nullptr;
  lowerCurtain();
  // A result made without part of what was asked (a hat kept the scalp off) says so
  // as it shows: once the curtain has gone, or at once over the filter strip.
  const QString notice = transformation->notice();
  if (!result.isNull() && !notice.isEmpty()) {
    performAfterDelay(behindCurtain ? animationDelay_ + kCurtainSlide : 0.0, [notice] {
      FailureAlert::show(LocalizedTexts::text(notice + QStringLiteral(" title")),
                         LocalizedTexts::text(notice + QStringLiteral(" text")));
    });
  }
}

void KelvoResultViewController::lowerCurtain() {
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

  view()->setUserInteractionEnabled(true);
  shouldDoFilter_ = false;
  shouldDoProcess_ = false;
}

void KelvoResultViewController::setStartOverEnabled(bool enabled) {
  for (ImageButton* b : {startOverButton_.data(), filtersButton_.data(), deleteButton_.data(), facebookButton_.data()}) {
    if (b) b->setEnabled(enabled);
  }
}

void KelvoResultViewController::enableStartOver() { setStartOverEnabled(true); }

void KelvoResultViewController::storeStarted() {
  ++storesRunning_;
  // Delete and Facebook read the stored entry: they wait for the store like
  // start-over, so a deletion can never run before the entry's files exist.
  setStartOverEnabled(false);
}

// --- Storing ------------------------------------------------------------------

void KelvoResultViewController::saveAsynchroniously() {
  storeStarted();
  QPointer<KelvoResultViewController> self(this);
  LibraryManager::sharedManager().saveCurrentChoiceManager([self](const LibraryResult& stored) {
    ChoicesManager& choices = ChoicesManager::sharedManager();
    if (stored.ok()) choices.setPhotoName(stored.name);
    // Said even when the user has left the screen meanwhile: the result is not in
    // the library, where they will look for it.
    if (!stored.ok()) reportStoreFailure(stored);
    if (!self) return;
    if (stored.ok()) self->photoName_ = stored.name;
    self->storeFailed_ = !stored.ok();
    self->storeFinished();
    self->loadSpecialAd();
  });
}

void KelvoResultViewController::storeFinished() {
  --storesRunning_;
  if (storesRunning_ == 0) enableStartOver();
}

void KelvoResultViewController::reportStoreFailure(const LibraryResult& stored) {
  FailureAlert::show(localized("library save failed title"),
                     LocalizedTexts::format(QStringLiteral("library save failed text"), stored.reason));
}

bool KelvoResultViewController::entryGetsNewMarkers() const {
  const ChoicesManager& choices = ChoicesManager::sharedManager();
  return !photoName_.isEmpty() && !choices.haveMetadata() && placed(choices.eyeLPos()) && placed(choices.eyeRPos());
}

void KelvoResultViewController::keepNewMarkers() {
  storeStarted();
  QPointer<KelvoResultViewController> self(this);
  LibraryManager::sharedManager().keepCurrentChoiceManagerMarkers([self](const LibraryResult& kept) {
    if (!kept.ok()) {
      FailureAlert::show(localized("markers not kept title"),
                         LocalizedTexts::format(QStringLiteral("markers not kept text"), kept.reason));
    }
    if (!self) return;
    // The entry now has markers: the filters run without sending the user back.
    if (kept.ok()) ChoicesManager::sharedManager().setHaveMetadata(true);
    self->storeFinished();
  });
}

void KelvoResultViewController::saveFilteredAsynchroniously() {
  if (photoName_.isEmpty()) {
    // The library could not keep this screen's result before: the filter's result
    // is stored as a new entry instead, keeping the filter it shows.
    ChoicesManager& choices = ChoicesManager::sharedManager();
    const int filterId = choices.filterId();
    saveAsynchroniously();
    choices.setFilterId(filterId);
    return;
  }
  // The stored result of an entry that had no markers was not made with the markers
  // just placed: it is replaced, not kept as a filter's cached picture.
  bool cache = cacheFilteredImage_;
  if (entryGetsNewMarkers()) {
    keepNewMarkers();
    cache = false;
  }
  storeStarted();
  QPointer<KelvoResultViewController> self(this);
  LibraryManager::sharedManager().updateCurrentChoiceManagerAndCacheFilter(cache, [self](const LibraryResult& stored) {
    if (!stored.ok()) reportStoreFailure(stored);
    if (!self) return;
    self->storeFailed_ = !stored.ok();
    self->storeFinished();
  });
}

// --- Showing an image ---------------------------------------------------------

void KelvoResultViewController::displayImage(const Image& image, double withDelay) {
  displayImage(image, withDelay, false);
}

void KelvoResultViewController::displayImage(const Image& image, double withDelay, bool animated) {
  ChoicesManager::sharedManager().setOldImage(image);
  if (displayCall_) cancelPerform(displayCall_);
  displayCall_ = 0;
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
  showBarsAuto_ = true;
  performAfterDelay(delay + kBarsAfterResult, [this] { showBarAuto(); });

  const DeviceProfile device = DeviceProfile::current();
  if (!device.isTablet() && displayShake_ && !ChoicesManager::sharedManager().shakeMessageShown()) {
    if (shakeView_) delete shakeView_.data();
    shakeView_ = new ImageView(ResourceLoader::imageNamed(QStringLiteral("result-shake")));
    const SizeF size = shakeView_->frame().size;
    const SizeF screen = device.screenBounds;
    shakeView_->setFrame(RectF(screen.width / 2.0f - size.width / 2.0f - 10.0f, screen.height / 2.0f - size.height / 2.0f,
                               size.width, size.height));
    shakeView_->setHidden(true);
    view()->addSubview(shakeView_);
    if (rideau_) view()->bringSubviewToFront(rideau_);
    performAfterDelay(kShakeHintAfter, [this] { showShakeMessage(); });
  }

  if (shouldDoProcess_) requestReview();
}

void KelvoResultViewController::showBarAuto() {
  if (shouldShowFilterMessage()) showFiltersMessage();
  if (showBarsAuto_) showBarsAnimated(true);
}

void KelvoResultViewController::placeBottomBar(float y, bool animated, const char* name) {
  Q_UNUSED(name);
  const RectF f = bottomBar_->frame();
  const RectF target(f.x(), y, f.width(), f.height());
  if (animated) {
    Animator::animate(kBarsDuration, [this, target] { bottomBar_->setFrame(target); });
  } else {
    bottomBar_->setFrame(target);
  }
}

void KelvoResultViewController::showBarsAnimated(bool animated) {
  const RectF top = topBar_->frame();
  const RectF topShown(top.x(), 0.0f, top.width(), top.height());
  const float bottomY = filtersView_ ? filtersClosedY() : screenHeight() - bottomBar_->frame().height();
  if (filtersView_) filtersViewIsOpen_ = false;
  if (animated) {
    Animator::animate(kBarsDuration, [this, topShown] { topBar_->setFrame(topShown); });
  } else {
    topBar_->setFrame(topShown);
  }
  placeBottomBar(bottomY, animated);
  barsVisible_ = true;
  showBarsAuto_ = false;
}

void KelvoResultViewController::hideBarsAnimated(bool animated, double withDelay) {
  const RectF top = topBar_->frame();
  float topY;
  float bottomY;
  if (haveLongScreen()) {
    topY = adBanner_ && adBanner_->parentWidget() == topBar_ ? -adBanner_->frame().height() : 0.0f;
    bottomY = filtersView_ ? filtersClosedY() : screenHeight() - bottomBar_->frame().height();
    if (filtersView_) filtersViewIsOpen_ = false;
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
  if (barsVisible_) {
    hideBarsAnimated(true);
    if (filtersMessage_) hideFiltersMessage();
  } else {
    showBarsAnimated(true);
    if (shouldShowFilterMessage()) showFiltersMessage();
  }
}

void KelvoResultViewController::showShakeMessage() {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  if (choices.shakeMessageShown() || !shakeView_) return;
  shakeView_->setHidden(false);
  shakeView_->raise();
  QPointer<ImageView> hint = shakeView_;
  AnimationOptions wiggle;
  wiggle.duration = 0.06;
  wiggle.curve = AnimationCurve::EaseIn;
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
  if (motion == EventSubtype::MotionShake) switchImages();
}

void KelvoResultViewController::switchImages() {
  if (fadeSwitch_) {
    shaked();
  } else {
    switchImagesImmediately();
  }
}

void KelvoResultViewController::shaked() {
  ChoicesManager::sharedManager().setShakeMessageShown(true);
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
  preview_->setImage(previewShowsResult() ? choices.originalImage() : choices.oldImage());
  saveButton_->setEnabled(true);
  switchButton_->setEnabled(true);
}

// --- Leaving ----------------------------------------------------------------------

void KelvoResultViewController::startOver(bool authorizeInterstitial) {
  Q_UNUSED(authorizeInterstitial);
  NavigationController* nav = navigationController();
  if (!nav) return;
  if (specialAdIsAvailable()) {
    if (std::shared_ptr<ViewController> ad = takeSpecialAd()) {
      nav->insertViewController(std::move(ad), static_cast<int>(nav->viewControllers().size()) - 1);
      nav->popViewControllerAnimated(true);
      return;
    }
  }
  cancelSpecialAd();
  ViewController* home = nav->viewControllers().empty() ? nullptr : nav->viewControllers().front().get();
  if (home) {
    // The home screen looks again for a banner before it comes back on screen.
    if (auto* host = dynamic_cast<AdBannerHost*>(home)) host->checkAdBanner();
    if (auto* delegate = dynamic_cast<NavigationControllerDelegate*>(home)) nav->setDelegate(delegate);
  }
  nav->popToRootViewControllerAnimated(true);
}

View* KelvoResultViewController::makeAdBanner() { return promotion_ ? promotion_->makeAdBanner() : nullptr; }

void KelvoResultViewController::prepareSpecialAd() {
  if (promotion_) promotion_->prepareSpecialAd();
}

bool KelvoResultViewController::specialAdIsAvailable() const { return promotion_ && promotion_->specialAdIsAvailable(); }

std::shared_ptr<ViewController> KelvoResultViewController::takeSpecialAd() {
  return promotion_ ? promotion_->takeSpecialAd() : nullptr;
}

void KelvoResultViewController::cancelSpecialAd() {
  if (promotion_) promotion_->cancelSpecialAd();
}

void KelvoResultViewController::loadSpecialAd() {
  Log::write(QStringLiteral("LOAD SPECIAL AD"));
  prepareSpecialAd();
}

void KelvoResultViewController::adBannerIsAvailable(View* banner, bool isNetworkAd) {
  if (!banner || banner->parentWidget()) return;
  const float h = banner->frame().height();
  const RectF top = topBar_->frame();
  topBar_->setFrame(RectF(top.x(), top.y() - h, top.width(), top.height() + h));
  // The bar's own content keeps its place below the new band.
  for (QObject* child : topBar_->children()) {
    if (auto* v = qobject_cast<View*>(child)) {
      const RectF f = v->frame();
      v->setFrame(RectF(f.x(), f.y() + h, f.width(), f.height()));
    }
  }
  if (isNetworkAd && barsVisible_) {
    const RectF grown = topBar_->frame();
    Animator::animate(kBarsDuration,
                      [this, grown] { topBar_->setFrame(RectF(grown.x(), 0.0f, grown.width(), grown.height())); });
  }
  banner->setFrame(RectF(0.0f, 0.0f, banner->frame().width(), h));
  topBar_->addSubview(banner);
  adBanner_ = banner;
}

bool KelvoResultViewController::eventFilter(QObject* watched, QEvent* event) {
  // Mouse events only, their type checked first: the watched widgets also send
  // events while they are being destroyed, when they are no longer of their class.
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return ViewController::eventFilter(watched, event);
  if (watched == preview_.data() && event->type() == QEvent::MouseButtonRelease) {
    tap();
    return true;
  }
  if (watched == preview_.data() && event->type() == QEvent::MouseButtonPress) return true;
  if (watched == filtersButton_.data() && filtersButton_->isEnabled()) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        dragStartY_ = static_cast<float>(mouse->globalPosition().y());
        dragging_ = false;
        break;
      case QEvent::MouseMove: {
        const float t = static_cast<float>(mouse->globalPosition().y()) - dragStartY_;
        if (!dragging_ && std::fabs(t) > 4.0f) {
          dragging_ = true;
          dragFiltersButton(DragState::Began, t);
        }
        if (dragging_) dragFiltersButton(DragState::Changed, t);
        break;
      }
      case QEvent::MouseButtonRelease:
        if (dragging_) {
          dragFiltersButton(DragState::Ended, static_cast<float>(mouse->globalPosition().y()) - dragStartY_);
          suppressToggle_ = true;
          dragging_ = false;
        }
        break;
      default:
        break;
    }
  }
  return ViewController::eventFilter(watched, event);
}

// --- Filters --------------------------------------------------------------------

void KelvoResultViewController::didSelectFilterWithId(int filterId) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setFaceRect(RectF::null());

  if (filterId == choices.filterId() && preview_ && sameImage(preview_->image(), choices.originalImage())) {
    displayImage(choices.oldImage(), kFilterFlashDelay, true);
    hideBarsAnimated(true, kFilterHideBarsDelay);
    return;
  }
  if (filterId == choices.filterId() && !shouldDoFilter_) return;

  startOverButton_->setEnabled(false);
  saveButton_->setEnabled(true);
  choices.setFilterId(filterId);

  // An entry the library could not keep has no cached filters; after new markers
  // (the rerun that follows the markers screen) the cached pictures were made with
  // the markers of before, so the filter is computed again.
  const bool newMarkers = shouldDoProcess_ && shouldDoFilter_;
  const QString cachePath = photoName_.isEmpty() || newMarkers
                                ? QString()
                                : LibraryManager::sharedManager().getCachesPathForImageName(photoName_, filterId);
  if (!cachePath.isEmpty() && QFileInfo::exists(cachePath)) {
    const ImageLoadResult cached = ImageLoader::load(cachePath);
    if (cached.ok()) {
      displayImage(cached.image, kFilterFlashDelay, true);
      saveFilteredAsynchroniously();
      hideBarsAnimated(true, kFilterHideBarsDelay);
      // No effect runs: nothing else would lift a curtain that is up.
      lowerCurtain();
      return;
    }
    // A damaged cache file only means the filter is computed again.
    Log::write(QStringLiteral("KelvoResultViewController: cache of filter %1 unreadable: %2")
                   .arg(filterId)
                   .arg(cached.error));
  }

  view()->setUserInteractionEnabled(false);
  if (filtersView_) filtersView_->startActivityOnFilter(filterId);
  doTransformationWithFilter(filterId);
}

void KelvoResultViewController::toggleFiltersView() {
  if (suppressToggle_) {
    // The release that ended a drag of the strip is not also a tap.
    suppressToggle_ = false;
    return;
  }
  if (filtersMessage_) delete filtersMessage_.data();
  if (ChoicesManager::sharedManager().haveMetadata() && canOpenFilters()) {
    if (filtersViewIsOpen_) {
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

void KelvoResultViewController::createFiltersView() {
  if (filtersView_) return;
  filtersView_ = new KelvoFiltersView;
  const RectF bar = bottomBar_->frame();
  const RectF strip = filtersView_->frame();
  filtersView_->setFrame(RectF(strip.x(), bar.height(), strip.width(), strip.height()));
  // Open, the strip and the bar stand below the top bar, whose home and delete buttons
  // stay within reach; on a short phone the strip gives up some of its top margin.
  filtersView_->fitInHeight(screenHeight() - topBar_->frame().height() - bar.height());
  const float stripHeight = filtersView_->frame().height();
  bottomBar_->addSubview(filtersView_);
  bottomBar_->setFrame(RectF(bar.x(), bar.y(), bar.width(), bar.height() + stripHeight));
  topBar_->raise();
  if (rideau_) rideau_->raise();
  filtersView_->setDelegate(this);
  filtersView_->setFilterSelectedWithId(ChoicesManager::sharedManager().filterId());
}

float KelvoResultViewController::filtersOpenY() const { return screenHeight() - bottomBar_->frame().height(); }

float KelvoResultViewController::filtersClosedY() const {
  return filtersOpenY() + (filtersView_ ? filtersView_->frame().height() : 0.0f);
}

void KelvoResultViewController::openFilters() {
  showBarsAuto_ = false;
  createFiltersView();
  placeBottomBar(filtersOpenY(), true);
  filtersViewIsOpen_ = true;
}

void KelvoResultViewController::closeFilters() {
  placeBottomBar(filtersClosedY(), true);
  filtersViewIsOpen_ = false;
}

void KelvoResultViewController::dragFiltersButton(DragState state, float translationY) {
  createFiltersView();
  switch (state) {
    case DragState::Began:
    case DragState::Changed: {
      Animator::removeAllAnimations(bottomBar_);
      const float y =
          KelvoFiltersView::dragPosition(filtersViewIsOpen_, filtersOpenY(), filtersClosedY(), translationY);
      placeBottomBar(y, false);
      break;
    }
    case DragState::Ended:
      if (KelvoFiltersView::dragEndsOpen(filtersViewIsOpen_, filtersOpenY(), filtersClosedY(),
                                         bottomBar_->frame().y())) {
        openFilters();
      } else {
        closeFilters();
      }
      break;
    case DragState::Cancelled:
      break;
  }
}

bool KelvoResultViewController::shouldShowFilterMessage() const {
  const UserDefaults& defaults = UserDefaults::standardUserDefaults();
  return displpayFilterMessage_ && useFilter_ && !defaults.boolForKey(kFilterMessageDidShow) &&
         defaults.objectForKey(kResultViewCount).isValid() && defaults.integerForKey(kResultViewCount) > 2;
}

void KelvoResultViewController::showFiltersMessage() {
  if (filtersMessage_) delete filtersMessage_.data();
  const float width = DeviceProfile::current().screenBounds.width;
  filtersMessage_ = new KelvoFiltersMessage(RectF(width / 2.0f - 112.0f, -65.0f, 224.0f, 60.0f),
                                            localized("filters new message"));
  // Just above the bottom bar, moving with it.
  view()->addSubview(filtersMessage_);
  filtersMessage_->followTopOf(bottomBar_);
  filtersMessage_->show();
  UserDefaults::standardUserDefaults().setBool(true, kFilterMessageDidShow);
}

void KelvoResultViewController::hideFiltersMessage() {
  if (!filtersMessage_) return;
  QPointer<KelvoFiltersMessage> bubble = filtersMessage_;
  Animator::animate(0.2, [bubble] { bubble->setAlpha(0.0f); });
}

// --- Return to the markers ------------------------------------------------------

std::shared_ptr<FaceDetector> KelvoResultViewController::makeFaceDetector() { return FaceDetector::create(); }

void KelvoResultViewController::alertView(AlertView* alert, int) {
  if (alert->tag() == kNoMarkersAlertTag) backToMarks();
}

void KelvoResultViewController::backToMarks() {
  view()->setUserInteractionEnabled(false);
  faceDetector_ = makeFaceDetector();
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
  if (faces.faceDetector && !faces.faceDetector->facesInfos().empty()) {
    const FaceDetector::FaceInfo& face = faces.faceDetector->facesInfos().front();
    choices.setFaceRect(face.bounds);
    choices.setEyeLPos(face.leftEyePos);
    choices.setEyeRPos(face.rightEyePos);
    choices.setMouthPos(face.mouthPos);
  }
  faceDetector_.reset();
  goToMarkers();
}

void KelvoResultViewController::faceDetectorDidNotFindFaces() {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  const SizeF photo = choices.originalImage().size();
  // The photo-source flow's default face squares: 220 pt on the phone at the screen
  // scale, 600 on the tablet.
  const DeviceProfile device = DeviceProfile::current();
  const float side = device.isTablet() ? 600.0f : 220.0f * std::max(1.0f, device.scale);
  choices.setFaceRect(RectF(photo.width / 2.0f - side / 2.0f, photo.height / 2.5f - side / 2.0f, side, side));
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
      markersScreenFactory() ? markersScreenFactory()(markers, doFilter) : nullptr;
  if (!marks || !nav) {
    Log::write(QStringLiteral("KelvoResultViewController: no markers screen to return to"));
    view()->setUserInteractionEnabled(true);
    return;
  }
  nav->insertViewController(std::move(marks), static_cast<int>(nav->viewControllers().size()) - 1);
  nav->popViewControllerAnimated(true);
}

// --- Outward actions ---------------------------------------------------------------

Image KelvoResultViewController::shownImage() const { return preview_ ? preview_->image() : Image(); }

void KelvoResultViewController::saveInPhotosAlbum() { share(); }

void KelvoResultViewController::share() {
  const QImage picture = shownImage().uprightBitmap();
  if (picture.isNull()) return;
  QPointer<KelvoResultViewController> self(this);
  auto* sheet = new ShareSheet(picture, [self](ShareSheet::Activity activity, bool succeeded, const QString& reason) {
    if (!self) return;
    if (activity == ShareSheet::Activity::SaveToPictures) self->reportSaveResult(succeeded, reason);
    if (activity == ShareSheet::Activity::CopyToClipboard) {
      if (succeeded) (new NoticeView(localized("copied picture")))->show();
      else FailureAlert::show(localized("copy failed title"), localized("copy failed text"));
    }
  });
  sheet->showFromRect(saveButton_->frame(), saveButton_->parentWidget());
}

void KelvoResultViewController::reportSaveResult(bool ok, const QString& reason) {
  if (ok) {
    // Saved: the button waits for another picture (a swap or a filter) before it
    // offers to save again.
    saveButton_->setEnabled(false);
    (new NoticeView(localized("saved to pictures")))->show();
    return;
  }
  FailureAlert::show(localized("save failed title"), LocalizedTexts::format(QStringLiteral("save failed text"), reason));
}

void KelvoResultViewController::sendByMail() {
  const QString title = localized("email not available title");
  Mailer& mailer = Mailer::shared();
  if (!mailer.canSendMail()) {
    FailureAlert::show(title, localized("email not available text"));
    return;
  }
  if (ToolActivity::isRunning(kMailActivity)) return;
  const QImage sharable = ImageUtils::getSharableVersionOfImage(shownImage()).uprightBitmap();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (sharable.isNull() || !sharable.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90)) {
    Log::write(QStringLiteral("KelvoResultViewController: no picture to mail"));
    FailureAlert::show(title, LocalizedTexts::format(QStringLiteral("mail attachment not written"), QString()));
    return;
  }
  MailMessage message;
  message.subject = localized("mail subject");
  message.body = localized("mail header");
  message.attachment = jpeg;
  message.attachmentName = QStringLiteral("Tarvek.jpg");
  ToolActivity::run(kMailActivity, mailButton_, QString(), title,
                    [message](ToolReport report) { Mailer::shared().sendMail(message, std::move(report)); });
}

void KelvoResultViewController::showTwitter() {
  const QString text = localized("twitter final hashtag");
  ToolActivity::run(kTweetActivity, twitterButton_, QString(), localized("twitter not available title"),
                    [text](ToolReport report) { TweetComposer::compose(text, std::move(report)); });
}

void KelvoResultViewController::showFacebook() {
  const QString type = previewShowsResult() ? QStringLiteral("old") : QStringLiteral("original");
  // What the library could not keep is posted as shown rather than an older file.
  const bool unkept = photoName_.isEmpty() || storeFailed_;
  std::shared_ptr<ViewController> posting = facebookScreen(photoName_, type, unkept ? shownImage() : Image());
  if (!posting) return;
  if (DeviceProfile::current().isTablet()) posting->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  presentModalViewController(std::move(posting), true);
}

void KelvoResultViewController::deleteAll() {
  auto* sheet = new ActionSheet(localized("delete message"), this, localized("delete resign"),
                                localized("delete confirm"));
  sheet->setTag(kDeleteSheetTag);
  if (DeviceProfile::current().isTablet()) {
    sheet->showFromRect(deleteButton_->frame(), deleteButton_->parentWidget(), true);
  } else {
    sheet->showInView(view());
  }
}

void KelvoResultViewController::actionSheet(ActionSheet* sheet, int clickedButtonAtIndex) {
  if (sheet->tag() == kDeleteSheetTag && clickedButtonAtIndex == sheet->destructiveButtonIndex()) deleteConfirmed();
}

void KelvoResultViewController::deleteConfirmed() {
  if (isStoring()) {
    // The button is disabled while the entry is stored; a confirmation still on
    // screen from before cannot delete files that are about to be written.
    Log::write(QStringLiteral("KelvoResultViewController: deletion refused while the entry is stored"));
    return;
  }
  if (!photoName_.isEmpty()) {
    const LibraryResult deleted = LibraryManager::sharedManager().deleteAllForName(photoName_);
    if (!deleted.ok()) {
      // The entry is still in the library: the user stays with it.
      FailureAlert::show(localized("library delete failed title"),
                         LocalizedTexts::format(QStringLiteral("library delete failed text"), deleted.reason));
      return;
    }
  }
  startOver(true);
}

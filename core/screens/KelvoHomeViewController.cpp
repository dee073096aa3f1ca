#include "core/screens/KelvoHomeViewController.h"

#include <QGuiApplication>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ScreenUtils.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/HousePalette.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"
#include "platform/ui/NavigationController.h"

namespace {

// The hole's frame picture is this wide around the photo frame.
constexpr float kHoleBorder = 10.0f;
// Between the centres of the tablet's source buttons.
constexpr float kSourceSpacing = 130.0f;

KelvoHomeViewController::Extras& extras() {
  static KelvoHomeViewController::Extras value;
  return value;
}

ImageButton* makeButton(const char* picture, View* parent, PointF center) {
  auto* button = new ImageButton;
  button->setImage(ResourceLoader::imageNamed(QString::fromLatin1(picture)));
  button->sizeToFit();
  button->setCenter(center);
  parent->addSubview(button);
  return button;
}
}  // namespace

void KelvoHomeViewController::setExtras(Extras value) { extras() = std::move(value); }

KelvoHomeViewController::Extras KelvoHomeViewController::currentExtras() { return extras(); }

KelvoHomeViewController::KelvoHomeViewController(const QString& nibName) : ViewController(nibName) {
  if (DeviceProfile::current().isTablet()) imagePicker_ = std::make_unique<KelvoImagePicker>(this);
}

KelvoHomeViewController::~KelvoHomeViewController() {
  // The picker reports to this screen: it goes first.
  imagePicker_.reset();
}

void KelvoHomeViewController::loadInterface(const QString& nibName, View* root) {
  const bool tablet = nibName.endsWith(QLatin1String("-iPad"));
  const SizeF screen = DeviceProfile::current().screenBounds;
  root->setBackgroundColor(HousePalette::cream());

  // The hole: the photo frame with the frame picture over its edges. The photo frame
  // is as wide as the house-ad banner that slides down inside it (254 or 336 points).
  const RectF hole = tablet ? RectF(206.0f, 130.0f, 356.0f, 682.0f) : RectF(23.0f, 58.0f, 274.0f, 362.0f);
  holeView_ = new View(hole, nullptr);
  photoFrame_ = new View(RectF(kHoleBorder, kHoleBorder, hole.width() - 2 * kHoleBorder,
                               hole.height() - 2 * kHoleBorder),
                         nullptr);
  photoFrame_->setBackgroundColor(HousePalette::brown());
  holeView_->addSubview(photoFrame_);
  auto* frame = new ImageView(ResourceLoader::imageNamed(QStringLiteral("home-frame.png")));
  frame->setFrame(holeView_->bounds());
  holeView_->addSubview(frame);
  root->addSubview(holeView_);

  logo_ = new ImageView(ResourceLoader::imageNamed(QStringLiteral("home-logo.png")));
  logo_->setCenter(PointF(screen.width / 2.0f, tablet ? 66.0f : 29.0f));
  root->addSubview(logo_);

  infoButton_ = makeButton("home-info.png", root, tablet ? PointF(726.0f, 42.0f) : PointF(294.0f, 29.0f));
  connect(infoButton_, &ImageButton::touchUpInside, this, [this] { showInfo(infoButton_); });

  if (!tablet) {
    startButton_ = makeButton("home-start.png", root, PointF(110.0f, 450.0f));
    connect(startButton_, &ImageButton::touchUpInside, this, [this] { start(startButton_); });
    return;
  }
  messageLabel_ = new QLabel;
  messageLabel_->setAlignment(Qt::AlignCenter);
  messageLabel_->setWordWrap(true);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(20);
  messageLabel_->setFont(font);
  messageLabel_->setStyleSheet(QStringLiteral("color: #3B2A20; background: transparent;"));
  messageLabel_->setGeometry(84, 836, 600, 40);
  root->addSubview(messageLabel_);
  cameraButton_ = makeButton("home-camera.png", root, PointF(254.0f, 940.0f));
  libraryButton_ = makeButton("home-library.png", root, PointF(384.0f, 940.0f));
  facebookButton_ = makeButton("home-facebook.png", root, PointF(514.0f, 940.0f));
  connect(cameraButton_, &ImageButton::touchUpInside, this, [this] { takePhoto(cameraButton_); });
  connect(libraryButton_, &ImageButton::touchUpInside, this, [this] { choosePicture(libraryButton_); });
  connect(facebookButton_, &ImageButton::touchUpInside, this, [this] { chooseFacebook(facebookButton_); });
}

void KelvoHomeViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  if (!holeView_) loadInterface(interfaceName(QStringLiteral("HomeViewController")), root);
  const DeviceProfile device = DeviceProfile::current();
  const SizeF screen = device.screenBounds;

  if (!adBanner_ && extras().adBanner) adBanner_ = extras().adBanner(this);
  activeObserver_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                            [this](Qt::ApplicationState state) {
                              if (state == Qt::ApplicationActive) appDidBecomeActive();
                            });

  if (haveLongScreen()) {
    holeView_->setCenter(PointF(holeView_->center().x, screen.height * 0.5f + 15.0f));
    logo_->setCenter(PointF(logo_->center().x, holeView_->frame().y() / 2.0f));
    const float bottom = holeView_->frame().maxY();
    if (startButton_) startButton_->setCenter(PointF(startButton_->center().x, bottom + (screen.height - bottom) * 0.5f));
  }

  if (device.isTablet() && messageLabel_) {
    if (isCameraSourceAvailable()) {
      messageLabel_->setText(LocalizedTexts::text(QStringLiteral("choose message with camera")));
    } else {
      messageLabel_->setText(LocalizedTexts::text(QStringLiteral("choose message without camera")));
      cameraButton_->setHidden(true);
      libraryButton_->setCenter(PointF(screen.width / 2.0f - 65.0f, libraryButton_->center().y));
      facebookButton_->setCenter(PointF(screen.width / 2.0f + 65.0f, facebookButton_->center().y));
    }
    // Without Facebook set up, its source stays off the screen rather than do nothing;
    // the other sources close up in the middle, 130 pt apart.
    if (!KelvoImagePicker::isFacebookSourceAvailable()) {
      facebookButton_->setHidden(true);
      QList<ImageButton*> shown;
      for (ImageButton* b : {cameraButton_.data(), libraryButton_.data()})
        if (!b->isHidden()) shown.append(b);
      float x = screen.width / 2.0f - kSourceSpacing * static_cast<float>(shown.size() - 1) / 2.0f;
      for (ImageButton* b : shown) {
        b->setCenter(PointF(x, b->center().y));
        x += kSourceSpacing;
      }
    }
  }

  if (extras().moreAppsButton) moreAppsButton_ = extras().moreAppsButton(this);
  placeMoreAppsButton();
}

void KelvoHomeViewController::placeMoreAppsButton() {
  View* button = moreAppsButton_ ? moreAppsButton_->view() : nullptr;
  if (!button || !holeView_) return;
  view()->addSubview(button);
  const RectF hole = holeView_->frame();
  const SizeF size = button->frame().size;
  button->setFrame(RectF(hole.maxX() - size.width, hole.maxY() - size.height, size.width, size.height));
}

void KelvoHomeViewController::placeLibrary() {
  if (!library_ || !photoFrame_) return;
  const RectF frame = photoFrame_->frame();
  library_->view()->setFrame(RectF(6.0f, 0.0f, frame.width() - 10.0f, frame.height()));
}

void KelvoHomeViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (!library_) {
    library_ = std::make_shared<LibraryGridViewController>();
    library_->setDelegate(this);
    photoFrame_->addSubview(library_->view());
    placeLibrary();
  }
  library_->update();

  ChoicesManager& choices = ChoicesManager::sharedManager();
  GridView* grid = library_->gridView();
  const float content = grid->contentSize().height;
  const RectF frame = grid->frame();
  const float slot = library_->portraitGridCellSizeForGridView(grid).height;
  if (!choices.firstScreenDidAppear()) {
    grid->scrollRectToVisible(RectF(0.0f, content - 2.0f * slot - frame.height(), frame.width(), frame.height()),
                              false);
    choices.setFirstScreenDidAppear(true);
    makeRollAnim_ = true;
  } else if (choices.rollHasNewPhoto()) {
    grid->scrollRectToVisible(RectF(0.0f, content - slot - frame.height(), frame.width(), frame.height()), false);
    makeRollAnim_ = true;
    choices.setRollHasNewPhoto(false);
    if (choices.shouldAskForReview() && extras().askForReview) extras().askForReview();
  } else {
    PointF offset = choices.galleryOffset();
    if (!offset.isZero()) {
      grid->setContentOffset(offset, false);
      offset = grid->contentOffset();
      // After deletions the stored offset may leave empty room below the content.
      if (content - offset.y < frame.height()) grid->setContentOffset(PointF(offset.x, content - frame.height()), false);
    }
    makeRollAnim_ = false;
  }

  if (moreAppsButton_) moreAppsButton_->check();
  grid->deselectItemAtIndex(grid->indexOfSelectedItem(), false);
}

void KelvoHomeViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  cancelScroll_ = false;
  if (makeRollAnim_) performAfterDelay(kScrollEffectDelay, [this] { scrollEffect(); });
  if (extras().checkForUpdate) extras().checkForUpdate();
}

void KelvoHomeViewController::scrollEffect() {
  GridView* grid = library_ ? library_->gridView() : nullptr;
  if (!grid || cancelScroll_) return;
  const RectF frame = grid->frame();
  grid->scrollRectToVisible(RectF(0.0f, grid->contentSize().height - frame.height(), frame.width(), frame.height()),
                            true);
}

void KelvoHomeViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  GridView* grid = library_ ? library_->gridView() : nullptr;
  ChoicesManager::sharedManager().setGalleryOffset(grid ? grid->contentOffset() : PointF());
}

void KelvoHomeViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  if (imagePicker_ && imagePicker_->detectionView()) {
    // Nothing else holds the overlay once it is off the screen.
    FaceDetectionView* overlay = imagePicker_->detectionView();
    overlay->removeFromSuperview();
    overlay->deleteLater();
    imagePicker_->setDetectionView(nullptr);
  }
}

void KelvoHomeViewController::viewDidUnload() {
  if (imagePicker_) imagePicker_->setDetectionView(nullptr);
  library_.reset();
  moreAppsButton_.reset();
  disconnect(activeObserver_);
  if (adBanner_ && adBanner_->view()) adBanner_->view()->removeFromSuperview();
  ViewController::viewDidUnload();
}

void KelvoHomeViewController::start(View*) {
  ChoicesManager::sharedManager().reset();
  cancelScroll_ = true;
  startAction();
}

void KelvoHomeViewController::startAction() {
  std::shared_ptr<ViewController> source = makePhotoSourceScreen();
  if (!source) {
    Log::write(QStringLiteral("KelvoHomeViewController: no photo source screen"));
    return;
  }
  if (NavigationController* nav = navigationController()) nav->pushViewController(std::move(source), true);
}

void KelvoHomeViewController::takePhoto(View* sender) {
  ChoicesManager::sharedManager().reset();
  if (imagePicker_) imagePicker_->takePhoto(sender);
}

void KelvoHomeViewController::choosePicture(View* sender) {
  ChoicesManager::sharedManager().reset();
  if (imagePicker_) imagePicker_->choosePicture(sender);
}

void KelvoHomeViewController::chooseFacebook(View* sender) {
  ChoicesManager::sharedManager().reset();
  if (imagePicker_) imagePicker_->chooseFacebook(sender);
}

void KelvoHomeViewController::showInfo(View* sender) {
  std::shared_ptr<ViewController> infos = makeInfosScreen();
  if (!infos) {
    Log::write(QStringLiteral("KelvoHomeViewController: no infos screen"));
    return;
  }
  if (DeviceProfile::current().isTablet()) {
    popover_ = std::make_unique<Popover>(std::move(infos));
    popover_->setPopoverContentSize(SizeF(320.0f, 480.0f));
    const RectF anchor = sender ? RectF(PointF(static_cast<float>(sender->mapTo(view(), QPoint()).x()),
                                               static_cast<float>(sender->mapTo(view(), QPoint()).y())),
                                        sender->frame().size)
                                : RectF(view()->bounds().midX(), 0.0f, 1.0f, 1.0f);
    popover_->presentPopoverFromRect(anchor, view(), PopoverArrowDirection::Any, true);
    return;
  }
  cancelScroll_ = true;
  infos->setModalTransitionStyle(ModalTransitionStyle::FlipHorizontal);
  presentModalViewController(std::move(infos), true);
}

void KelvoHomeViewController::didTouchPhotoWithName(const QString& name) {
  ChoicesManager::sharedManager().reset();
  std::shared_ptr<ViewController> result = makeResultScreen(name, library_ && library_->isOriginal());
  if (!result) {
    Log::write(QStringLiteral("KelvoHomeViewController: no result screen for \"%1\"").arg(name));
    return;
  }
  NavigationController* nav = navigationController();
  if (!nav) return;
  if (auto* listener = dynamic_cast<NavigationControllerDelegate*>(result.get())) nav->setDelegate(listener);
  nav->pushViewController(std::move(result), true);
}

void KelvoHomeViewController::checkAdBanner() {
  if (!adBanner_ || !library_ || library_->numPhotos() <= 2) return;
  if (View* banner = adBanner_->view()) banner->setHidden(true);
  adBanner_->check();
}

void KelvoHomeViewController::adBannerIsAvailable(View* banner) {
  if (!banner || !photoFrame_) return;
  if (!banner->parentWidget()) photoFrame_->addSubview(banner);
  banner->setHidden(false);
  const SizeF size = banner->frame().size;
  banner->setFrame(RectF(0.0f, -size.height, size.width, size.height));
  AnimationOptions options;
  options.duration = kBannerInDuration;
  options.curve = AnimationCurve::EaseOut;
  Animator::animate(options, [banner, size] { banner->setFrame(RectF(0.0f, 0.0f, size.width, size.height)); });
}

void KelvoHomeViewController::adBannerDidTouch(View* banner) {
  if (banner) banner->setHidden(true);
}

void KelvoHomeViewController::adBannerShouldClose(View* banner) {
  if (!banner) return;
  const SizeF size = banner->frame().size;
  AnimationOptions options;
  options.duration = kBannerOutDuration;
  options.curve = AnimationCurve::EaseIn;
  Animator::animate(options, [banner, size] { banner->setFrame(RectF(0.0f, -size.height, size.width, size.height)); });
}

void KelvoHomeViewController::appDidBecomeActive() {
  if (moreAppsButton_) moreAppsButton_->check();
}

void KelvoHomeViewController::navigationControllerWillShowViewController(NavigationController*, ViewController*,
                                                                         bool) {}

void KelvoHomeViewController::navigationControllerDidShowViewController(NavigationController* navigationController,
                                                                        ViewController*, bool) {
  navigationController->setDelegate(nullptr);
}

std::shared_ptr<ViewController> KelvoHomeViewController::makePhotoSourceScreen() { return nullptr; }

std::shared_ptr<ViewController> KelvoHomeViewController::makeResultScreen(const QString&, bool) { return nullptr; }

std::shared_ptr<ViewController> KelvoHomeViewController::makeInfosScreen() { return nullptr; }

bool KelvoHomeViewController::isCameraSourceAvailable() const {
  return CustomImagePickerController::isSourceTypeAvailable(CustomImagePickerController::SourceType::Camera);
}

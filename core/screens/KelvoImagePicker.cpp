/*
 * Takes a photo from the camera, the photo library or a Facebook album browser, runs face
 * detection on it behind a detection overlay, and sends the user to the next screen. One face
 * leads to a crop and the marks screen. Several faces lead to a kept copy and the face chooser. No
 * face leads to a kept copy, a default face rectangle and an alert that offers to go on anyway. On
 * the tablet, the library and Facebook pickers open in a popover with an instruction picture above
 * it. Decoding, cropping and saving run through BackgroundThreads::startThen tied to alive_, and
 * the last step waits for a minimum detection time.
 */
#include "core/screens/KelvoImagePicker.h"

#include <QGraphicsDropShadowEffect>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/ScreenUtils.h"
#include "core/screens/CameraOverlay.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/FaceDetectionView.h"
#include "core/screens/HousePalette.h"
#include "core/screens/KelvoFaceChooserViewController.h"
#include "core/screens/PhotoRoad.h"
#include "platform/ApplicationQuit.h"
#include "platform/AtomicFile.h"
#include "platform/BackgroundThreads.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"

namespace {
// File name of the kept copy in the private temporary folder: saveTempOriginalImage writes it and
// resetSession removes it.
const QString kOriginalPhoto = QStringLiteral("original.jpg");
// User-defaults key holding the camera device of the last camera photo; it is read when the camera
// opens and written once a camera photo is picked.
const QString kLastCameraDevice = QStringLiteral("lastCameraDevice");
// The tablet's popovers of the library picker and the Facebook browser.
constexpr SizeF kPopoverContentSize(320.0f, 480.0f);
// Between the instruction picture and the popover it points at.
constexpr float kInstructionGap = 12.0f;

// Function-local statics exist on first use, whatever the order of static initialisation; each
// stays empty until its setter is called.
KelvoImagePicker::ScreenMaker& screenMaker() {
  static KelvoImagePicker::ScreenMaker maker;
  return maker;
}
KelvoImagePicker::FacebookBrowserMaker& facebookMaker() {
  static KelvoImagePicker::FacebookBrowserMaker maker;
  return maker;
}
// When set, every detector is built around this finder instead of the default one from
// FaceDetector::create().
std::shared_ptr<FaceFinder>& scriptedFinder() {
  static std::shared_ptr<FaceFinder> finder;
  return finder;
}

QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }
bool onTablet() { return DeviceProfile::current().isTablet(); }

// Why a picked photo cannot be used, in a person's words.
QString plainWords(PhotoFile::Problem problem) {
  // None and Damaged both leave the switch and fall through to the damaged text below, as any
  // unlisted value would.
  switch (problem) {
    case PhotoFile::Problem::Missing: return localized("photo missing text");
    case PhotoFile::Problem::NotAFile: return localized("photo not a file text");
    case PhotoFile::Problem::Unreadable: return localized("photo unreadable text");
    case PhotoFile::Problem::TooLarge: return localized("photo too large text");
    case PhotoFile::Problem::NotAPicture: return localized("photo not a picture text");
    case PhotoFile::Problem::None:
    case PhotoFile::Problem::Damaged: break;
  }
  return localized("photo damaged text");
}
}  // namespace

void KelvoImagePicker::setScreenMaker(ScreenMaker maker) { screenMaker() = std::move(maker); }

// Returns null, after logging the class name, when no maker is set or the maker yields nothing;
// every caller checks for null before pushing.
std::shared_ptr<ViewController> KelvoImagePicker::screenNamed(const QString& className, const QString& nibName) {
  std::shared_ptr<ViewController> screen = screenMaker() ? screenMaker()(className, nibName) : nullptr;
  if (!screen) Log::writef("KelvoImagePicker: no screen of class %s", qPrintable(className));
  return screen;
}

void KelvoImagePicker::setFacebookBrowserMaker(FacebookBrowserMaker maker) { facebookMaker() = std::move(maker); }

bool KelvoImagePicker::isFacebookSourceAvailable() { return bool(facebookMaker()); }

void KelvoImagePicker::setFaceFinder(std::shared_ptr<FaceFinder> finder) { scriptedFinder() = std::move(finder); }

// Forgets the previous session's choices and deletes its kept copy, so a new photo never picks up
// old state.
void KelvoImagePicker::resetSession() {
  ChoicesManager::sharedManager().reset();
  PrivateTempFolder::remove(kOriginalPhoto);
}

KelvoImagePicker::KelvoImagePicker(ViewController* baseViewController) : base_(baseViewController) {}

// Cancels the delayed steps still waiting in the scheduler so none runs after destruction, and
// clears the popover's delegate so it cannot call back here.
KelvoImagePicker::~KelvoImagePicker() {
  for (int id : pendingCalls_) Scheduler::current().cancel(id);
  hideInstructionView();
  if (popover_) popover_->setDelegate(nullptr);
}

void KelvoImagePicker::setDetectionView(FaceDetectionView* view) { detectionView_ = view; }

void KelvoImagePicker::takePhoto(View* sender) { launchImagePickerWith(kSourceCamera, sender); }

void KelvoImagePicker::choosePicture(View* sender) { launchImagePickerWith(kSourcePhotoLibrary, sender); }

// Returns false, and shows nothing, for an unknown source, a source type the device lacks, or a
// missing base screen; any non-camera value maps to PhotoLibrary only to build the type before
// that check.
bool KelvoImagePicker::launchImagePickerWith(int source, View* sender) {
  using Source = CustomImagePickerController::SourceType;
  const Source type = source == kSourceCamera ? Source::Camera : Source::PhotoLibrary;
  if ((source != kSourceCamera && source != kSourcePhotoLibrary) ||
      !CustomImagePickerController::isSourceTypeAvailable(type) || !base_)
    return false;

  auto picker = std::make_shared<CustomImagePickerController>();
  // Drops a detection overlay left from an earlier pick before a new picker opens.
  if (detectionView_) detectionView_->deleteLater();
  picker->setSourceType(type);
  // The tablet's library picker lives in a popover: it is laid out at that size.
  if (onTablet() && type == Source::PhotoLibrary) picker->setContentSizeForViewInPopover(kPopoverContentSize);
  picker->view()->setUserInteractionEnabled(true);

  if (type == Source::Camera) {
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant stored = defaults.objectForKey(kLastCameraDevice);
    // Falls back to device 1 when nothing is stored; an unavailable device is not set, so the
    // picker keeps its own default.
    const int device = stored.isValid() ? stored.toInt() : 1;
    if (CustomImagePickerController::isCameraDeviceAvailable(device)) picker->setCameraDevice(device);

    auto* overlay = new CameraOverlay(base_->view()->frame());
    // Worked example: on a 320×568 screen the 4:3 preview is 426.67 tall, so offset = (568 −
    // 426.67) / 2 = 70.67, and an overlay centred at y 284 moves to 70.67 + 255.6 ≈ 326.3 at 90%
    // scale.
    if (haveLongScreen()) {
      // Lines the overlay up with the preview, which keeps the camera's 4:3 shape.
      const SizeF screen = DeviceProfile::current().screenBounds;
      const PointF centre = overlay->center();
      const float offset = (screen.height - screen.width * 4.0f / 3.0f) / 2.0f;
      overlay->setCenter(PointF(centre.x, offset + 0.9f * centre.y));
      overlay->setTransform(ViewTransform::scale(0.9f, 0.9f));
      Log::writef("offset y %f / scale %f", double(offset), 0.9);
    }
    picker->setCameraOverlayView(overlay);
  }
  picker->setDelegate(this);
  picker->setNavigationBarTintColor(HousePalette::barTint());

  // Only the tablet's library picker goes in a popover anchored at the sender; the camera, and any
  // picker on the phone, is presented modally.
  if (onTablet() && type == Source::PhotoLibrary) {
    presentFromSender(picker, sender);
  } else {
    base_->presentModalViewController(picker, true);
  }
  return true;
}

void KelvoImagePicker::chooseFacebook(View* sender) {
  if (!facebookMaker() || !base_) {
    Log::write(QStringLiteral("KelvoImagePicker: no Facebook album browser in this build"));
    return;
  }
  std::shared_ptr<ViewController> browser = facebookMaker()(this);
  if (!browser) return;
  if (onTablet()) presentFromSender(browser, sender);
  else base_->presentModalViewController(browser, true);
}

// Replaces any visible popover. The anchor is the sender's frame inside its parent, or an empty
// rect in the base view when there is no sender; the instruction picture is centred on the
// sender's centre.
void KelvoImagePicker::presentFromSender(std::shared_ptr<ViewController> content, View* sender) {
  dismissPopover();
  popover_ = std::make_unique<Popover>(std::move(content));
  popover_->setDelegate(this);
  popover_->setPopoverContentSize(kPopoverContentSize);
  const RectF anchor = sender ? sender->frame() : RectF();
  QWidget* inView = sender && sender->parentWidget() ? sender->parentWidget() : base_->view();
  popover_->presentPopoverFromRect(anchor, inView, PopoverArrowDirection::Any, true);
  showInstructionView(sender ? sender->center() : PointF());
}

void KelvoImagePicker::dismissPopover() {
  if (popover_ && popover_->isPopoverVisible()) popover_->dismissPopoverAnimated(true);
}

// Remembers the camera device, removes the camera overlay and blocks further picking while
// detection runs; picker_ is kept so photoUnusable can unblock it.
void KelvoImagePicker::imagePickerController(CustomImagePickerController* picker,
                                             const ImagePickerMediaInfo& didFinishPickingMediaWithInfo) {
  if (!base_) return;
  if (picker->sourceType() == CustomImagePickerController::SourceType::Camera) {
    UserDefaults::standardUserDefaults().setInteger(picker->cameraDevice(), kLastCameraDevice);
    picker->setCameraOverlayView(nullptr);
  }
  picker->view()->setUserInteractionEnabled(false);
  picker_ = picker;

  ViewController* receiver = picker;
  // On the tablet the picker is dismissed now and the overlay goes on the base screen. On the
  // phone the overlay covers the picker, which stays until dismissModalPicker runs after the
  // outcome.
  if (onTablet()) {
    if (picker->sourceType() == CustomImagePickerController::SourceType::PhotoLibrary) {
      dismissPopover();
      hideInstructionView();
    } else {
      base_->dismissModalViewControllerAnimated(true);
    }
    receiver = base_;
  }
  const ImagePickerMediaInfo& info = didFinishPickingMediaWithInfo;
  // A file path is preferred because it is decoded off the main thread; otherwise the in-memory
  // image is used directly.
  if (!info.originalPath.isEmpty())
    startDetectionOnFile(info.originalPath, receiver);
  else
    startDetectionOnImage(info.originalImage, receiver);
}

void KelvoImagePicker::facebookPhotoBrowser(ViewController* browser, const Image& didPickImage) {
  if (!base_) return;
  ViewController* receiver = browser;
  if (onTablet()) {
    dismissPopover();
    hideInstructionView();
    receiver = base_;
  }
  startDetectionOnImage(didPickImage, receiver);
}

void KelvoImagePicker::facebookPhotoBrowserShouldDismiss() {
  hideInstructionView();
  dismissPopover();
}

void KelvoImagePicker::showDetectionOverlay(ViewController* viewController) {
  // Start of the detection, measured by afterMinimumTime.
  dateStartDetection_ = Scheduler::current().now();
  if (detectionView_) detectionView_->deleteLater();
  detectionView_ = new FaceDetectionView;
  if (viewController) viewController->view()->addSubview(detectionView_);
}

void KelvoImagePicker::startDetectionOnImage(const Image& image, ViewController* viewController) {
  showDetectionOverlay(viewController);
  startDetectionOn(PickedPhoto(image));
}

void KelvoImagePicker::startDetectionOnFile(const QString& path, ViewController* viewController) {
  showDetectionOverlay(viewController);
  // Clears the previous photo while the new one decodes, so no outcome can work on a stale photo.
  picked_ = PickedPhoto();
  BackgroundThreads::startThen(
      alive_, [path] { return PickedPhoto::open(path); },
      [this](PickedPhoto::Opened opened) {
        // On failure the overlay is removed and the reason shown, unless the program is quitting.
        if (!opened.ok()) {
          // A decode given up because the program is quitting is no fault of the photo.
          if (ApplicationQuit::begun()) return;
          Log::writef("KelvoImagePicker: %s", qPrintable(opened.error));
          photoUnusable(localized("photo unreadable title"), plainWords(opened.problem));
          return;
        }
        startDetectionOn(opened.photo);
      });
}

void KelvoImagePicker::startDetectionOn(const PickedPhoto& photo) {
  picked_ = photo;
  // The shown size lets PhotoRoad::centredFace place the single face found in the photo.
  currentImageSize_ = photo.shownSize();
  std::shared_ptr<FaceDetector> detector =
      scriptedFinder() ? FaceDetector::create(scriptedFinder()) : FaceDetector::create();
  detector->setDelegate(this);
  photo.detectFaces(*detector);
}

// Undoes a pick: removes the overlay, forgets the photo and lets the picker take another one
// before the alert appears.
void KelvoImagePicker::photoUnusable(const QString& title, const QString& reason) {
  if (detectionView_) {
    detectionView_->removeFromSuperview();
    detectionView_->deleteLater();
    detectionView_ = nullptr;
  }
  picked_ = PickedPhoto();
  if (picker_) picker_->view()->setUserInteractionEnabled(true);
  FailureAlert::show(title, reason);
}

// Each outcome's work on the photo (the crop, the kept copy) runs off the main thread,
// behind the overlay; the outcome goes on once it is done.
void KelvoImagePicker::faceDetectorDidFindFaces(const FaceDetectorFaces& faces) {
  // Dispatches on the face count: exactly one, more than one, or none.
  if (faces.faces.size() == 1) {
    const FaceDetector::FaceInfo face = *PhotoRoad::centredFace(faces, currentImageSize_);
    BackgroundThreads::startThen(
        alive_, [photo = picked_, bounds = face.bounds] { return photo.croppedAroundFace(bounds); },
        [this, face](FaceDetector::Cropped cropped) {
          if (cropped.image.isNull()) {
            photoUnusable(localized("photo unreadable title"), plainWords(PhotoFile::Problem::Damaged));
            return;
          }
          PhotoRoad::takeFoundFace(cropped, face);
          // The photo is forgotten once its crop is handed on; the same happens after each
          // outcome's work.
          picked_ = PickedPhoto();
          next();
        });
  } else if (faces.faces.size() > 1) {
    // Without a detector the chooser gets an empty list of faces.
    const std::vector<FaceDetector::FaceInfo> infos =
        faces.faceDetector ? faces.faceDetector->facesInfos() : std::vector<FaceDetector::FaceInfo>();
    // The chooser cuts the face tapped out of the kept copy: without it, it could
    // only go on with another photo.
    BackgroundThreads::startThen(
        alive_, [photo = picked_] { return saveTempOriginalImage(photo); },
        [this, infos](FileError failure) {
          if (!failure.isNull()) {
            Log::writef("KelvoImagePicker: the photo with several faces is not kept: %s", qPrintable(failure.detail()));
            photoUnusable(localized("photo not kept title"),
                          LocalizedTexts::text(QStringLiteral("photo not kept text")).arg(failure.plainWords()));
            return;
          }
          picked_ = PickedPhoto();
          showFaceChooser(infos);
        });
  } else {
    faceDetectorDidNotFindFaces();
  }
}

void KelvoImagePicker::faceDetectorDidNotFindFaces() {
  // A failed copy is only logged: the no-face path goes on with the centre crop.
  BackgroundThreads::startThen(
      alive_,
      [photo = picked_] {
        // Without the copy the markers screen keeps the centre crop: it does not re-frame the photo.
        const FileError failure = saveTempOriginalImage(photo);
        if (!failure.isNull())
          Log::writef("KelvoImagePicker: the photo without a face is not kept: %s", qPrintable(failure.detail()));
        return photo.croppedWithNoFaces();
      },
      [this](Image working) {
        ChoicesManager& choices = ChoicesManager::sharedManager();
        choices.setNoFaceDetected(true);
        choices.setOriginalImage(working);
        // Default face rectangle: a fixed 600-pixel square at (84, 100) on the tablet; on the
        // phone 220 points scaled, so scale 2 gives (106, 172, 440, 440).
        const float s = onTablet() ? 1.0f : ImageUtils::getScreenScale();
        choices.setFaceRect(onTablet() ? RectF(84.0f, 100.0f, 600.0f, 600.0f)
                                       : RectF(53.0f * s, 86.0f * s, 220.0f * s, 220.0f * s));
        picked_ = PickedPhoto();
        noFace();
      });
}

FileError KelvoImagePicker::saveTempOriginalImage() { return saveTempOriginalImage(picked_); }

FileError KelvoImagePicker::saveTempOriginalImage(const PickedPhoto& photo) {
  // Each failure returns a FileError with code 0 and a reason; success returns a null FileError.
  if (photo.isNull()) return FileError(0, QStringLiteral("no photo to keep"));
  const QString path = PrivateTempFolder::filePath(kOriginalPhoto);
  if (path.isEmpty()) return FileError(0, QStringLiteral("no private temporary folder"));
  const QByteArray data = photo.keptBytes();
  if (data.isEmpty()) return FileError(0, QStringLiteral("the picked photo cannot be encoded"));
  AtomicFile file(path);
  // Writes, then commits; if either step fails, the file's own failure is returned.
  if (!file.write(data) || !file.commit()) return file.failure();
  return FileError();
}

// Runs step at once if more than kMinimumDetectionTime has passed; otherwise schedules it for the
// remainder. For example, with a minimum of 2 s and 0.5 s elapsed, the step runs 1.5 s later.
void KelvoImagePicker::afterMinimumTime(std::function<void()> step) {
  const double elapsed = Scheduler::current().now() - dateStartDetection_;
  if (elapsed > kMinimumDetectionTime) {
    step();
    return;
  }
  // The weak guard skips the step once this picker is gone. The id is shared so the callback can
  // remove its own entry, which is only known after callAfter returns.
  std::weak_ptr<char> alive = alive_;
  auto id = std::make_shared<int>(0);
  *id = Scheduler::current().callAfter(kMinimumDetectionTime - elapsed, [this, alive, id, step] {
    if (alive.expired()) return;
    std::erase(pendingCalls_, *id);
    step();
  });
  // Recorded so the destructor can cancel the call if it is still waiting.
  pendingCalls_.push_back(*id);
}

void KelvoImagePicker::next() {
  afterMinimumTime([this] { nextDelayed(); });
}

// Pushes the marks screen (animated only on the tablet) and then closes the phone's modal picker
// underneath.
void KelvoImagePicker::nextDelayed() {
  if (!base_) return;
  std::shared_ptr<ViewController> marks =
      screenNamed(QStringLiteral("MarksViewController"), ViewController::interfaceName(QStringLiteral("MarksViewController")));
  if (marks && base_->navigationController()) base_->navigationController()->pushViewController(marks, onTablet());
  dismissModalPicker();
}

void KelvoImagePicker::showFaceChooser(const std::vector<FaceDetector::FaceInfo>& facesInfos) {
  afterMinimumTime([this, facesInfos] { showFaceChooserDelayed(facesInfos); });
}

void KelvoImagePicker::showFaceChooserDelayed(const std::vector<FaceDetector::FaceInfo>& facesInfos) {
  if (!base_) return;
  std::shared_ptr<ViewController> screen = screenNamed(
      QStringLiteral("FaceChooserViewController"), ViewController::interfaceName(QStringLiteral("FaceChooserViewController")));
  // The face list is only handed over when the made screen really is a
  // KelvoFaceChooserViewController.
  if (auto* chooser = dynamic_cast<KelvoFaceChooserViewController*>(screen.get())) chooser->setFacesInfos(facesInfos);
  if (screen && base_->navigationController()) base_->navigationController()->pushViewController(screen, true);
  dismissModalPicker();
}

void KelvoImagePicker::dismissModalPicker() {
  if (!base_) return;
  // A stacked screen presents through its navigation controller.
  ViewController* host = base_->navigationController() ? base_->navigationController() : base_.data();
  if (host->modalViewController()) host->dismissModalViewControllerAnimated(true);
}

// Removes the overlay and the picker, then asks the user through an alert tagged so alertView can
// recognise it.
void KelvoImagePicker::noFace() {
  if (detectionView_) {
    detectionView_->removeFromSuperview();
    detectionView_->deleteLater();
    detectionView_ = nullptr;
  }
  dismissModalPicker();
  auto* alert = new AlertView(localized("no face title"), localized("no face message"), this,
                              localized("no face cancel button"), {localized("no face try button")});
  alert->setTag(kNoFaceAlertTag);
  alert->show();
}

void KelvoImagePicker::alertView(AlertView* alertView, int clickedButtonAtIndex) {
  // Button 1, the try button, goes on to the marks screen with the defaults set when no face was
  // found; cancelling does nothing more.
  if (alertView->tag() == kNoFaceAlertTag && clickedButtonAtIndex == 1) next();
}

// Replaces any shown picture. It shows nothing without a key window or the image; otherwise it is
// centred 650 points above the point, with a soft shadow.
void KelvoImagePicker::showInstructionView(PointF point) {
  hideInstructionView();
  AppWindow* window = AppWindow::keyWindow();
  const Image picture = ResourceLoader::imageNamed(QStringLiteral("home-choose-instructions-ipad.png"));
  if (!window || picture.isNull()) return;
  auto* panel = new View;
  auto* image = new ImageView(picture);
  panel->setFrame(RectF(PointF(), image->frame().size));
  panel->addSubview(image);
  auto* shadow = new QGraphicsDropShadowEffect(panel);
  shadow->setColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
  shadow->setOffset(0.0, 0.0);
  shadow->setBlurRadius(20.0);
  panel->setGraphicsEffect(shadow);
  panel->setCenter(PointF(point.x, point.y - 650.0f));
  // It points down at the popover from above it, never over the popover's content.
  if (popover_ && popover_->isPopoverVisible()) {
    const RectF content = popover_->contentFrame();
    const RectF picture = panel->frame();
    // Example: popover content top 700, gap 12, picture height 300 gives limit 388; a picture
    // whose top lies between 388 and the content's bottom moves up to 388, clamped at 0.
    const float limit = content.y() - kInstructionGap - picture.height();
    if (picture.y() > limit && picture.y() < content.maxY())
      panel->setFrame(RectF(picture.x(), std::max(0.0f, limit), picture.width(), picture.height()));
  }
  // The picture never takes touches, so the popover beneath stays usable.
  panel->setUserInteractionEnabled(false);
  window->addOverlay(panel);
  instructionWindow_ = panel;
}

void KelvoImagePicker::hideInstructionView() {
  if (instructionWindow_) instructionWindow_->deleteLater();
  instructionWindow_ = nullptr;
}

// Fades the picture out over 0.2 s and always lets the popover close; the picture is deleted once
// the popover has closed.
bool KelvoImagePicker::popoverControllerShouldDismissPopover(Popover*) {
  if (View* panel = instructionWindow_.data()) Animator::animate(0.2, [panel] { panel->setAlpha(0.0f); });
  return true;
}

void KelvoImagePicker::popoverControllerDidDismissPopover(Popover*) { hideInstructionView(); }

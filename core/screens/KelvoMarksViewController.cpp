/*
 * Lets a person place face markers on the session's working photo before the result screen.
 * viewDidLoad shows the photo at PhotoRoad's markers scale, builds a pointer and loupe for each
 * type in markersType_, sets the pointers at MarkerPlacement's defaults and fills the help banner.
 * While a pointer is dragged, the Pointer delegate calls fade the bars, turn the face-aligned
 * markers and keep paired ears or eyebrows mirrored. Validation checks that the markers form a
 * face, hands them to PhotoRoad, re-crops from the kept full photo when no face had been detected,
 * and pushes the screen the installed maker returns.
 */
#include "core/screens/KelvoMarksViewController.h"
#include "core/screens/HousePalette.h"

#include <QScopeGuard>
#include <cmath>

#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceMarkersCheck.h"
#include "core/engine/ImageUtils.h"
#include "core/engine/ScreenUtils.h"
#include "core/engine/VectorUtils.h"
#include "core/screens/HelpView.h"
#include "core/screens/MarkerLoupeView.h"
#include "core/screens/MarkerPlacement.h"
#include "core/screens/PhotoRoad.h"
#include "core/screens/Pointer.h"
#include "platform/DeviceProfile.h"
#include "platform/PhotoFile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/Animator.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NavigationController.h"

// One row of markerTypes' table per marker kind; addLoupe picks the tablet resources on a tablet
// device and the others otherwise.
struct KelvoMarksViewController::MarkerType {
  const char* name;         // as in markersType
  const char* pointerType;  // Pointer's type
  const char* leftKey;      // message keys; rightKey is null for a single marker
  const char* rightKey;
  // Loupe mask, loupe overlay and pointer picture, each in a phone and a tablet version.
  const char* mask;
  const char* overlay;
  const char* maskTablet;
  const char* overlayTablet;
  const char* pointer;
  const char* pointerTablet;
  bool loupeInRootView;  // above the banner and the bars, instead of below them
};

namespace {
// The full photo kept in the private temporary folder; recropAroundEyes reads it once and then
// deletes it.
const QString kOriginalPhoto = QStringLiteral("original.jpg");

// Empty until setResultScreenMaker installs one; next() then only logs, and the screen stays.
KelvoMarksViewController::ResultScreenMaker& resultScreenMaker() {
  static KelvoMarksViewController::ResultScreenMaker maker;
  return maker;
}

QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

// Why markers cannot describe a face, in a person's words.
QString plainWords(FaceMarkersCheck::Problem problem) {
  using Problem = FaceMarkersCheck::Problem;
  // Each problem with its own message gets it; the remaining ones share the general text below.
  switch (problem) {
    case Problem::EyesTooClose: return localized("markers eyes too close text");
    case Problem::EyesSwapped: return localized("markers eyes swapped text");
    case Problem::MouthNotBelowEyes: return localized("markers mouth not below eyes text");
    case Problem::ChinNotBelowMouth: return localized("markers chin not below mouth text");
    case Problem::None:
    case Problem::NotPlaced:
    case Problem::NotFinite: break;
  }
  return localized("markers not placed text");
}
}  // namespace

// The six marker kinds, with their count written to `count`, which must not be null. viewDidLoad
// walks the table in this order, so pointers and loupes are created, and stacked, in it.
const KelvoMarksViewController::MarkerType* KelvoMarksViewController::markerTypes(int* count) {
  // Loupes of the mouth kind: the wider lens for features across the face.
  static const MarkerType kTypes[] = {
      {"eyes", "eye", "marker left eye", "marker right eye", "adjust-loupe-mask.png", "adjust-loupe-overlay.png",
       "adjust-loupe-mask.png", "adjust-loupe-overlay.png", "pointer.png", "pointer-eye-ipad.png", false},
      {"mouth", "mouth", "marker mouth", nullptr, "adjust-loupe-mouth-mask.png", "adjust-loupe-mouth-overlay.png",
       "adjust-loupe-mouth-mask-ipad.png", "adjust-loupe-mouth-overlay-ipad.png", "pointer_mouth.png",
       "pointer-mouth-ipad.png", true},
      {"chin", "chin", "marker chin", nullptr, "adjust-loupe-mouth-mask.png", "adjust-loupe-mouth-overlay.png",
       "adjust-loupe-mouth-mask-ipad.png", "adjust-loupe-mouth-overlay-ipad.png", "pointer_chin.png",
       "pointer-chin-ipad.png", false},
      {"ears", "ear", "marker left ear", "marker right ear", "adjust-loupe-mask.png", "adjust-loupe-overlay.png",
       "adjust-loupe-ear-mask-ipad.png", "adjust-loupe-ear-overlay-ipad.png", "pointer_ear.png",
       "pointer-ear-ipad.png", false},
      {"eyebrows", "eyebrow", "marker left eyebrow", "marker right eyebrow", "adjust-loupe-mouth-mask.png",
       "adjust-loupe-mouth-overlay.png", "adjust-loupe-mouth-mask-ipad.png", "adjust-loupe-mouth-overlay-ipad.png",
       "pointer_eyebrow.png", "pointer-eyebrow-ipad.png", false},
      {"nose", "nose", "marker nose", nullptr, "adjust-loupe-mouth-mask.png", "adjust-loupe-mouth-overlay.png",
       "adjust-loupe-mouth-mask-ipad.png", "adjust-loupe-mouth-overlay-ipad.png", "pointer_nose.png",
       "pointer-nose-ipad.png", true},
  };
  *count = static_cast<int>(std::size(kTypes));
  return kTypes;
}

void KelvoMarksViewController::setResultScreenMaker(ResultScreenMaker maker) {
  resultScreenMaker() = std::move(maker);
}

KelvoMarksViewController::KelvoMarksViewController(const QString& nibName) : ViewController(nibName) {}

KelvoMarksViewController::~KelvoMarksViewController() {
  // A back button taken off the screen has no parent left to delete it.
  if (backButton_ && !backButton_->parentWidget()) delete backButton_.data();
}

// Every builder of pointers and loupes asks this, so a type missing from markersType_ gets neither
// and no on-screen position at validation.
bool KelvoMarksViewController::shows(const char* type) const {
  return markersType_.contains(QLatin1String(type));
}

// Builds the preview (full screen until viewDidLoad sizes it to the photo), the help banner, the
// back button and the bottom bar, in that order. The tablet layout follows the interface name
// ending in "-iPad", not the device profile that addLoupe reads.
void KelvoMarksViewController::loadInterface(const QString& nibName, View* root) {
  const bool tablet = nibName.endsWith(QLatin1String("-iPad"));
  const SizeF screen = DeviceProfile::current().screenBounds;
  root->setBackgroundColor(HousePalette::brown());

  preview_ = new ImageView;
  preview_->setFrame(RectF(0.0f, 0.0f, screen.width, screen.height));
  preview_->setContentMode(ContentMode::ScaleToFill);
  root->addSubview(preview_);

  const float bannerHeight = tablet ? 80.0f : 60.0f;
  helpView_ = new HelpView(RectF(0.0f, 0.0f, screen.width, bannerHeight));
  helpView_->setHidden(true);
  root->addSubview(helpView_);

  backButton_ = new ImageButton;
  backButton_->setPressedByEscape(true);
  backButton_->setImage(ResourceLoader::imageNamed(QStringLiteral("adjust-back.png")));
  backButton_->sizeToFit();
  const float backSize = backButton_->frame().height();
  // Centres the back button in the banner: a 44-high button in the 60-high phone banner sits at y
  // 8.
  backButton_->setFrame(RectF(8.0f, (bannerHeight - backSize) / 2.0f, backButton_->frame().width(), backSize));
  connect(backButton_, &ImageButton::touchUpInside, this, [this] { back(); });
  root->addSubview(backButton_);

  // On a long screen the bar sits below the photo; otherwise it lies over its foot.
  const float barHeight = tablet ? 84.0f : (haveLongScreen() ? screen.height - 480.0f : 56.0f);
  // Bar height is 84 on the tablet. On a long phone screen it is the height beyond 480 (568 − 480
  // = 88); otherwise it is 56 and lies over the photo, which is why short screens fade the bars
  // during a drag.
  bottomBar_ = new View(RectF(0.0f, screen.height - barHeight, screen.width, barHeight), nullptr);
  bottomBar_->setBackgroundColor(HousePalette::cream(225));
  validButton_ = new ImageButton;
  validButton_->setImage(ResourceLoader::imageNamed(QStringLiteral("adjust-validate.png")));
  validButton_->sizeToFit();
  const SizeF valid = validButton_->frame().size;
  validButton_->setFrame(
      RectF((screen.width - valid.width) / 2.0f, (barHeight - valid.height) / 2.0f, valid.width, valid.height));
  connect(validButton_, &ImageButton::touchUpInside, this, [this] { validPointers(); });
  bottomBar_->addSubview(validButton_);
  root->addSubview(bottomBar_);
}

// Order matters here. The preview and imageScale_ are set before the pointer container copies the
// preview's frame, and the pointers exist before placePointers. The loupes come after placement
// because the ear and eyebrow loupes take their angle from eye positions that placement may just
// have stored.
void KelvoMarksViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  // Builds the interface only if it has not been built yet.
  if (!preview_) loadInterface(interfaceName(QStringLiteral("MarksViewController")), root);
  ChoicesManager& choices = ChoicesManager::sharedManager();

  const Image photo = choices.originalImage();
  preview_->setImage(photo);
  // Pointer coordinates are photo pixels times imageScale_: a 1000 × 1500 photo at 0.32 gives a
  // 320 × 480 preview, and faceCheck divides by the same scale to go back.
  imageScale_ = PhotoRoad::markersImageScale(photo);
  const SizeF pixels = ImageUtils::getImagePixelSize(photo);
  // An empty photo keeps the full-screen frame and is only logged.
  if (pixels.width > 0.0f)
    preview_->setFrame(RectF(preview_->frame().origin, SizeF(pixels.width * imageScale_, pixels.height * imageScale_)));
  else
    Log::write(QStringLiteral("KelvoMarksViewController: no photo to place markers on"));

  // Given the preview's frame, so a pointer's centre is in preview coordinates.
  pointersContainers_ = new View(preview_->frame(), nullptr);
  root->addSubview(pointersContainers_);
  // Raised above the pointer container so the markers pass beneath the banner, the back button and
  // the bar.
  root->bringSubviewToFront(helpView_);
  root->bringSubviewToFront(backButton_);
  root->bringSubviewToFront(bottomBar_);

  int count = 0;
  const MarkerType* types = markerTypes(&count);
  // First pass: the pointers of each shown type, with a right one only for paired kinds.
  for (int i = 0; i < count; ++i) {
    const MarkerType& type = types[i];
    if (!shows(type.name)) continue;
    Pointer* left = addPointer(type.pointerType, type.leftKey);
    Pointer* right = type.rightKey ? addPointer(type.pointerType, type.rightKey) : nullptr;
    const QLatin1String name(type.name);
    if (name == QLatin1String("eyes")) {
      pointerEyeL_ = left;
      pointerEyeR_ = right;
    } else if (name == QLatin1String("mouth")) {
      pointerMouth_ = left;
    } else if (name == QLatin1String("chin")) {
      pointerChin_ = left;
    } else if (name == QLatin1String("ears")) {
      pointerEarL_ = left;
      pointerEarR_ = right;
      // The right ear and eyebrow pointers are mirror images of the left ones.
      right->invert();
    } else if (name == QLatin1String("eyebrows")) {
      pointerEyebrowL_ = left;
      pointerEyebrowR_ = right;
      right->invert();
    } else if (name == QLatin1String("nose")) {
      pointerNose_ = left;
    }
  }

  // Placement may write the eye positions back to the session, and the next line reads them.
  placePointers();

  // Angle of the line from the left eye to the right eye in the photo, given to the ear and
  // eyebrow loupes.
  const float eyeAxis = vectorAngle(choices.eyeRPos() - choices.eyeLPos());
  for (int i = 0; i < count; ++i) {
    const MarkerType& type = types[i];
    if (!shows(type.name)) continue;
    // Mouth and nose loupes go on the root view, added after the banner and bar and so above them;
    // the others stay in the pointer container, below them.
    MarkerLoupeView* loupe = addLoupe(type, type.loupeInRootView ? root : pointersContainers_.data());
    const QLatin1String name(type.name);
    QList<Pointer*> pointers;
    if (name == QLatin1String("eyes")) {
      loupeEye_ = loupe;
      pointers = {pointerEyeL_, pointerEyeR_};
    } else if (name == QLatin1String("mouth")) {
      loupeMouth_ = loupe;
      pointers = {pointerMouth_};
    } else if (name == QLatin1String("chin")) {
      loupeChin_ = loupe;
      pointers = {pointerChin_};
    } else if (name == QLatin1String("ears")) {
      loupeEar_ = loupe;
      pointers = {pointerEarL_, pointerEarR_};
      loupe->setRotation(eyeAxis);
    } else if (name == QLatin1String("eyebrows")) {
      loupeEyebrow_ = loupe;
      pointers = {pointerEyebrowL_, pointerEyebrowR_};
      loupe->setRotation(eyeAxis);
    } else if (name == QLatin1String("nose")) {
      loupeNose_ = loupe;
      pointers = {pointerNose_};
    }
    // Each pointer is given its loupe, and the two pointers of a pair share one.
    for (Pointer* p : pointers) p->setLoupe(loupe);
  }

  setUpHelp();
  // A null pointer sets the face-aligned rotations without carrying any twin.
  pointerMoved(nullptr);
}

// The screen is each pointer's delegate, so its touches, moves and ends come back to
// pointerTouched, pointerMoved and pointerEnd.
Pointer* KelvoMarksViewController::addPointer(const char* pointerType, const char* messageKey) {
  auto* pointer = new Pointer(QString::fromLatin1(pointerType));
  pointer->setDelegate(this);
  pointer->setMessageText(localized(messageKey));
  pointersContainers_->addSubview(pointer);
  return pointer;
}

// The loupe magnifies the preview's image, so the photo must already be set; its message view is
// made once it has a parent.
MarkerLoupeView* KelvoMarksViewController::addLoupe(const MarkerType& type, View* parent) {
  const bool tablet = DeviceProfile::current().isTablet();
  auto* loupe = new MarkerLoupeView(preview_->image(), QString::fromLatin1(tablet ? type.maskTablet : type.mask),
                                    QString::fromLatin1(tablet ? type.overlayTablet : type.overlay),
                                    QString::fromLatin1(tablet ? type.pointerTablet : type.pointer));
  loupe->setHidden(true);
  loupe->setParentViewController(this);
  parent->addSubview(loupe);
  loupe->createMessageView();
  return loupe;
}

// Optional results leave pointers of unplaced types where they are, and rotations are applied only
// when finite, for the same coinciding-eyes case as the positions.
void KelvoMarksViewController::placePointers() {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  const MarkerPlacementResult out =
      MarkerPlacement::defaultPlacement(PhotoRoad::placementInput(choices.snapshot(), markersType_, imageScale_));

  // Coinciding eyes leave the ears and eyebrows without a direction (NaN): such a
  // pointer keeps its place rather than taking a position no view can have.
  const auto place = [](Pointer* pointer, const std::optional<PointF>& centre) {
    if (!pointer || !centre) return;
    if (std::isfinite(centre->x) && std::isfinite(centre->y)) pointer->setCenter(*centre);
    else Log::write(QStringLiteral("KelvoMarksViewController: no position for a marker, the eyes coincide"));
  };
  place(pointerEyeL_, out.eyeL);
  place(pointerEyeR_, out.eyeR);
  place(pointerMouth_, out.mouth);
  place(pointerChin_, out.chin);
  place(pointerEarL_, out.earL);
  place(pointerEarR_, out.earR);
  place(pointerEyebrowL_, out.eyebrowL);
  place(pointerEyebrowR_, out.eyebrowR);
  place(pointerNose_, out.nose);
  for (Pointer* p : {pointerEarL_.data(), pointerEarR_.data()})
    if (p && std::isfinite(out.earRotation)) p->rotateTo(out.earRotation);
  for (Pointer* p : {pointerEyebrowL_.data(), pointerEyebrowR_.data()})
    if (p && std::isfinite(out.eyebrowRotation)) p->rotateTo(out.eyebrowRotation);
  // Eye positions from placement replace the session's, so later angle and twin calculations use
  // them.
  if (out.eyeLPos) choices.setEyeLPos(*out.eyeLPos);
  if (out.eyeRPos) choices.setEyeRPos(*out.eyeRPos);
}

// Picks the first row whose types are exactly markersType_: the same count, with each one listed.
// For {"chin", "mouth"}, the ears-and-eyebrows row fails on contains and the chin-mouth row
// matches. With no match the general message stays and no picture is set.
void KelvoMarksViewController::setUpHelp() {
  struct HelpRow {
    QStringList types;
    const char* left;
    const char* right;
    const char* key;
  };
  static const HelpRow kRows[] = {
      {{"ears", "eyebrows"}, "adjust-help-eyebrows.png", "adjust-help-ears.png", "markers message ears and eyebrows"},
      {{"eyes"}, nullptr, "adjust-help-eyes.png", "markers message eyes"},
      {{"ears"}, nullptr, "adjust-help-ears.png", "markers message ears"},
      {{"eyebrows"}, nullptr, "adjust-help-eyebrows.png", "markers message eyebrows"},
      {{"chin", "mouth"}, nullptr, "adjust-help-chin-mouth.png", "markers message chin mouth"},
      {{"nose"}, nullptr, "adjust-help-nose.png", "markers message nose"},
  };
  helpView_->setMessage(localized("markers message"));
  for (const HelpRow& row : kRows) {
    if (markersType_.size() != row.types.size()) continue;
    bool all = true;
    for (const QString& t : row.types) all = all && markersType_.contains(t);
    if (!all) continue;
    const auto picture = [](const char* name) {
      return name ? ResourceLoader::imageNamed(QString::fromLatin1(name)) : Image();
    };
    helpView_->setImageLeft(picture(row.left), picture(row.right));
    helpView_->setMessage(localized(row.key));
    // The left picture takes the back button's corner.
    if (row.left) backButton_->removeFromSuperview();
    break;
  }
  helpView_->openMessageWithDelay(true);
  if (haveLongScreen()) helpView_->setBackgroundColor(Qt::black);
}

// Keeps the pointer container on the preview's frame so pointer centres stay in preview
// coordinates.
void KelvoMarksViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (pointersContainers_ && preview_) pointersContainers_->setFrame(preview_->frame());
}

// Only short screens fade the bars, over 0.5 s, because there the bar lies over the photo. The
// shared ear or eyebrow loupe mirrors to match the side touched, inverted for the right one.
void KelvoMarksViewController::pointerTouched(Pointer* pointer) {
  if (!haveLongScreen()) setBarsAlpha(0.0f, 0.5);
  if (loupeEar_) {
    if (pointer == pointerEarL_) loupeEar_->setInvert(false);
    if (pointer == pointerEarR_) loupeEar_->setInvert(true);
  }
  if (loupeEyebrow_) {
    if (pointer == pointerEyebrowL_) loupeEyebrow_->setInvert(false);
    if (pointer == pointerEyebrowR_) loupeEyebrow_->setInvert(true);
  }
}

// The bars come back with the animator's default duration.
void KelvoMarksViewController::pointerEnd(Pointer* /*pointer*/) {
  if (!haveLongScreen()) setBarsAlpha(1.0f, AnimationOptions{}.duration);
}

void KelvoMarksViewController::setBarsAlpha(float alpha, double duration) {
  Animator::animate(duration, [this, alpha] {
    if (bottomBar_) bottomBar_->setAlpha(alpha);
    if (backButton_) backButton_->setAlpha(alpha);
  });
}

// Turns the mouth, chin and nose pointers and their loupes to the eye axis. The angle comes from
// the two eye pointers' origins when both exist, else from the session's eyes scaled to the
// preview: d = (100, 10) gives atan2(10, 100) ≈ 0.0997 rad.
void KelvoMarksViewController::pointerMoved(Pointer* pointer) {
  const ChoicesManager& choices = ChoicesManager::sharedManager();
  const PointF d = (pointerEyeL_ && pointerEyeR_)
                       ? pointerEyeR_->frame().origin - pointerEyeL_->frame().origin
                       : (choices.eyeRPos() - choices.eyeLPos()) * imageScale_;
  const float a = std::atan2(d.y, d.x);
  const std::pair<Pointer*, MarkerLoupeView*> aligned[] = {
      {pointerMouth_, loupeMouth_}, {pointerChin_, loupeChin_}, {pointerNose_, loupeNose_}};
  for (const auto& [p, loupe] : aligned) {
    if (p) p->setTransform(ViewTransform::rotationBy(a));
    if (p && loupe) loupe->setRotation(a);
  }

  // Twins are carried only for a real drag.
  if (!pointer) return;
  // From the right eye to the left one. Coinciding eyes give no direction: the twin
  // then stays where it is.
  const PointF u = vectorNormalize(choices.eyeLPos() - choices.eyeRPos());
  // A dragged ear or eyebrow carries its twin along the session's eye line at their current
  // distance. With u = (−1, 0), a right ear dragged to (250, 200) that is 150 from its twin puts
  // the left one at (100, 200); dragging the left one uses −u.
  if (std::isnan(u.x) || std::isnan(u.y)) return;
  const auto carry = [&u](Pointer* moved, Pointer* twin, float towardsTwin) {
    const float gap = pointDistance(twin->center(), moved->center());
    twin->setCenter(moved->center() + u * (gap * towardsTwin));
  };
  if (pointerEarL_ && pointerEarR_) {
    if (pointer == pointerEarR_) carry(pointerEarR_, pointerEarL_, 1.0f);
    if (pointer == pointerEarL_) carry(pointerEarL_, pointerEarR_, -1.0f);
  }
  if (pointerEyebrowL_ && pointerEyebrowR_) {
    if (pointer == pointerEyebrowR_) carry(pointerEyebrowR_, pointerEyebrowL_, 1.0f);
    if (pointer == pointerEyebrowL_) carry(pointerEyebrowL_, pointerEyebrowR_, -1.0f);
  }
}

void KelvoMarksViewController::hideMessageView() {
  if (helpView_) helpView_->closeMessage();
}

void KelvoMarksViewController::validPointers() {
  // Markers that cannot describe a face would give a picture turned inside out: the
  // user is told why and stays here to move them.
  const FaceMarkersCheck::Result face = faceCheck();
  if (!face.ok()) {
    Log::writef("KelvoMarksViewController: markers refused: %s", qPrintable(face.detail));
    FailureAlert::show(localized("markers not a face title"), plainWords(face.problem));
    return;
  }
  startProcessImage();
}

// Pointer centres go back to photo pixels by dividing by imageScale_: (160, 240) at 0.32 becomes
// (500, 750). The eyes come from the screen only when the type is shown and both pointers exist;
// otherwise both come from the session, never one of each.
FaceMarkersCheck::Result KelvoMarksViewController::faceCheck() const {
  const ChoicesManager& choices = ChoicesManager::sharedManager();
  // Where a marker is on screen it counts; the others are the session's, in pixels
  // of the same photo (the ears and eyebrows pass shows no eyes, mouth or chin).
  const auto at = [this](const QPointer<Pointer>& p, bool shown, PointF session) {
    return shown && p ? PointF(p->center().x / imageScale_, p->center().y / imageScale_) : session;
  };
  const bool eyes = shows("eyes") && pointerEyeL_ && pointerEyeR_;
  return FaceMarkersCheck::check(at(pointerEyeL_, eyes, choices.eyeLPos()), at(pointerEyeR_, eyes, choices.eyeRPos()),
                                 at(pointerMouth_, shows("mouth"), choices.mouthPos()),
                                 at(pointerChin_, shows("chin"), choices.chinPos()));
}

// Outside a navigation stack the back button does nothing.
void KelvoMarksViewController::back() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Positions of types not shown stay unset; the rest are preview coordinates and go to PhotoRoad
// with imageScale_. When no face had been detected the photo is re-cropped first. A false return
// means an alert is up, and its dismissal calls next().
void KelvoMarksViewController::startProcessImage() {
  // The markers as they stand on screen, of the types shown.
  MarkerPlacementResult centres;
  const auto centre = [](const QPointer<Pointer>& p) { return p ? std::optional<PointF>(p->center()) : std::nullopt; };
  if (shows("eyes")) {
    centres.eyeL = centre(pointerEyeL_);
    centres.eyeR = centre(pointerEyeR_);
  }
  if (shows("mouth")) centres.mouth = centre(pointerMouth_);
  if (shows("chin")) centres.chin = centre(pointerChin_);
  if (shows("ears")) {
    centres.earL = centre(pointerEarL_);
    centres.earR = centre(pointerEarR_);
  }
  if (shows("eyebrows")) {
    centres.eyebrowL = centre(pointerEyebrowL_);
    centres.eyebrowR = centre(pointerEyebrowR_);
  }
  if (shows("nose")) centres.nose = centre(pointerNose_);
  PhotoRoad::takeMarkers(centres, imageScale_);

  if (ChoicesManager::sharedManager().noFaceDetected() && !recropAroundEyes()) return;
  next();
}

// True means go on now; false means an alert was shown and next() waits for its dismissal. With no
// folder path or no kept photo, the points stay as placed. Every other outcome deletes the kept
// photo on the way out, success or failure, so it is used at most once.
bool KelvoMarksViewController::recropAroundEyes() {
  const QString path = PrivateTempFolder::filePath(kOriginalPhoto);
  if (path.isEmpty()) return true;
  const PhotoFile::OpenResult full = PhotoFile::open(path);
  // No kept photo (a later pass, after the first consumed it): the points stay as placed.
  if (full.problem == PhotoFile::Problem::Missing) return true;
  // The full photo serves one validation only, so a later pass never re-crops.
  const auto consumed = qScopeGuard([] { PrivateTempFolder::remove(kOriginalPhoto); });
  if (!full.ok()) {
    Log::writef("KelvoMarksViewController: no re-crop: %s", qPrintable(full.error));
    photoNotReframed();
    return false;
  }
  ChoicesManager& choices = ChoicesManager::sharedManager();
  const SizeF workingSize = ImageUtils::getImagePixelSize(choices.originalImage());
  const SizeF fullSize = full.file->shownSize();
  FaceMarkers q;
  // Session points are in working-photo pixels; they are taken to the full photo's shown size
  // before the re-crop.
  q.eyeL = ImageUtils::convertPoint(choices.eyeLPos(), workingSize, fullSize);
  q.eyeR = ImageUtils::convertPoint(choices.eyeRPos(), workingSize, fullSize);
  q.mouth = ImageUtils::convertPoint(choices.mouthPos(), workingSize, fullSize);
  q.chin = ImageUtils::convertPoint(choices.chinPos(), workingSize, fullSize);
  const PhotoRoad::Recropped recropped = PhotoRoad::recroppedAroundEyes(*full.file, q);
  switch (recropped.problem) {
    case PhotoRoad::Recropped::Problem::None:
      PhotoRoad::takeRecropped(recropped, markersType_);
      return true;
    case PhotoRoad::Recropped::Problem::EyesCoincide:
      // The markers check refuses eyes this close before validation gets here.
      Log::write(QStringLiteral("KelvoMarksViewController: no re-crop, the eyes coincide"));
      return true;
    case PhotoRoad::Recropped::Problem::CannotDecode:
      Log::write(QStringLiteral("KelvoMarksViewController: no re-crop, the kept photo cannot be decoded there"));
      break;
  }
  // An unreadable file and a photo that cannot be decoded both end in the alert and a false
  // return.
  photoNotReframed();
  return false;
}

void KelvoMarksViewController::photoNotReframed() {
  // Said before the result follows on the photo as shown, which the points fit.
  FailureAlert::show(localized("photo not reframed title"), localized("photo not reframed text"), this);
}

// The way on after photoNotReframed's alert: any button continues to the result screen.
void KelvoMarksViewController::alertViewDidDismissWithButtonIndex(AlertView* /*alertView*/, int /*buttonIndex*/) {
  next();
}

// The photo name goes into the request only when filtering. With no maker, no result screen or no
// navigation controller, the method logs and the person stays here. A result that is also a
// navigation delegate becomes the controller's delegate before it is pushed.
void KelvoMarksViewController::next() {
  const ChoicesManager& choices = ChoicesManager::sharedManager();
  ResultScreenRequest request;
  request.shouldDoFilter = shouldDoFilter_;
  if (shouldDoFilter_) request.photoName = choices.photoName();
  std::shared_ptr<ViewController> result = resultScreenMaker() ? resultScreenMaker()(request) : nullptr;
  if (!result) {
    Log::write(QStringLiteral("KelvoMarksViewController: no result screen to show"));
    return;
  }
  NavigationController* nav = navigationController();
  if (!nav) {
    Log::write(QStringLiteral("KelvoMarksViewController: not in a navigation stack"));
    return;
  }
  if (auto* delegate = dynamic_cast<NavigationControllerDelegate*>(result.get())) nav->setDelegate(delegate);
  nav->pushViewController(std::move(result), true);
}

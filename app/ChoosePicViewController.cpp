#include "app/ChoosePicViewController.h"

#include "core/engine/ScreenUtils.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/HousePalette.h"
#include "core/screens/ScreenStyle.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/NavigationController.h"

namespace {
constexpr float kSourceButtonWidth = 90.0f;
constexpr float kSourceButtonHeight = 104.0f;
constexpr float kSourceRowTop = 150.0f;

ImageButton* sourceButton(const char* picture, float x, View* root) {
  auto* button = new ImageButton;
  button->setImage(ResourceLoader::imageNamed(QString::fromLatin1(picture)));
  button->setFrame(RectF(x, kSourceRowTop, kSourceButtonWidth, kSourceButtonHeight));
  root->addSubview(button);
  return button;
}
}  // namespace

ChoosePicViewController::ChoosePicViewController(const QString& nibName)
    : ViewController(nibName), picker_(std::make_unique<KelvoImagePicker>(this)) {}

ChoosePicViewController::~ChoosePicViewController() = default;

void ChoosePicViewController::loadInterface(const QString&, View* root) {
  const SizeF screen = DeviceProfile::current().screenBounds;
  root->setBackgroundColor(HousePalette::cream());

  backButton_ = new ImageButton;
  backButton_->setPressedByEscape(true);
  backButton_->setImage(ResourceLoader::imageNamed(QStringLiteral("choose-back.png")));
  backButton_->sizeToFit();
  backButton_->setFrame(RectF(6.0f, 6.0f, backButton_->frame().width(), backButton_->frame().height()));
  connect(backButton_, &ImageButton::touchUpInside, this, [this] { back(); });
  root->addSubview(backButton_);

  auto* holder = new View(RectF(30.0f, 64.0f, screen.width - 60.0f, 64.0f), nullptr);
  messageLabel_ = new QLabel(holder);
  messageLabel_->setGeometry(0, 0, int(holder->frame().width()), 64);
  ScreenStyle::styleMessageLabel(messageLabel_, 17);
  root->addSubview(holder);

  // Three sources side by side, 15 pt apart, centred.
  const float left = (screen.width - 3.0f * kSourceButtonWidth - 30.0f) / 2.0f;
  cameraButton_ = sourceButton("choose-camera.png", left, root);
  libraryButton_ = sourceButton("choose-library.png", left + kSourceButtonWidth + 15.0f, root);
  facebookButton_ = sourceButton("choose-facebook.png", left + 2.0f * (kSourceButtonWidth + 15.0f), root);
  connect(cameraButton_, &ImageButton::touchUpInside, this, [this] { takePhoto(cameraButton_); });
  connect(libraryButton_, &ImageButton::touchUpInside, this, [this] { choosePicture(libraryButton_); });
  connect(facebookButton_, &ImageButton::touchUpInside, this, [this] { chooseFacebook(facebookButton_); });

  tipsImageView_ = new ImageView(ResourceLoader::imageNamed(QStringLiteral("choose-tips.png")));
  const SizeF tips = tipsImageView_->frame().size;
  // Held at the foot of the screen, as a bottom margin would keep it.
  tipsImageView_->setFrame(
      RectF((screen.width - tips.width) / 2.0f, screen.height - tips.height - 16.0f, tips.width, tips.height));
  root->addSubview(tipsImageView_);
}

void ChoosePicViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  if (!messageLabel_) loadInterface(nibName(), root);
  const float screenWidth = DeviceProfile::current().screenBounds.width;

  const bool camera = CustomImagePickerController::isSourceTypeAvailable(CustomImagePickerController::SourceType::Camera);
  messageLabel_->setText(LocalizedTexts::text(camera ? QStringLiteral("choose message with camera")
                                                     : QStringLiteral("choose message without camera")));
  if (!camera) {
    cameraButton_->setHidden(true);
    RectF library = libraryButton_->frame();
    library.origin.x = screenWidth / 2.0f - library.width() - 5.0f;
    libraryButton_->setFrame(library);
    RectF facebook = facebookButton_->frame();
    facebook.origin.x = screenWidth / 2.0f + 5.0f;
    facebookButton_->setFrame(facebook);
  }
  // Without Facebook set up, its source stays off screen rather than do nothing.
  if (!KelvoImagePicker::isFacebookSourceAvailable()) {
    facebookButton_->setHidden(true);
    QList<ImageButton*> shown;
    for (ImageButton* b : {cameraButton_.data(), libraryButton_.data()})
      if (!b->isHidden()) shown.append(b);
    float x = (screenWidth - float(shown.size()) * kSourceButtonWidth - 10.0f * float(shown.size() - 1)) / 2.0f;
    for (ImageButton* b : shown) {
      RectF frame = b->frame();
      frame.origin.x = x;
      b->setFrame(frame);
      x += kSourceButtonWidth + 10.0f;
    }
  }
  if (haveLongScreen()) {
    RectF tips = tipsImageView_->frame();
    tips.origin.y -= 40.0f;
    tipsImageView_->setFrame(tips);
  }
}

void ChoosePicViewController::viewDidUnload() {
  ViewController::viewDidUnload();
  cameraButton_ = nullptr;
  libraryButton_ = nullptr;
  facebookButton_ = nullptr;
  backButton_ = nullptr;
  tipsImageView_ = nullptr;
  messageLabel_ = nullptr;
  picker_->setDetectionView(nullptr);
}

void ChoosePicViewController::takePhoto(View* sender) {
  KelvoImagePicker::resetSession();
  picker_->takePhoto(sender);
}

void ChoosePicViewController::choosePicture(View* sender) {
  KelvoImagePicker::resetSession();
  picker_->choosePicture(sender);
}

void ChoosePicViewController::chooseFacebook(View* sender) {
  KelvoImagePicker::resetSession();
  picker_->chooseFacebook(sender);
}

void ChoosePicViewController::back() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

#include "core/screens/CustomImagePickerController.h"

#include <QLabel>

#include "core/screens/HousePalette.h"
#include "platform/DeviceProfile.h"
#include "platform/FileDialog.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/camera/CameraDevices.h"
#include "platform/camera/CameraStream.h"
#include "platform/ui/FailureAlert.h"

namespace {
QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

ImageButton* pictureButton(const char* picture, View* parent) {
  auto* button = new ImageButton;
  button->setImage(ResourceLoader::imageNamed(QString::fromLatin1(picture)));
  button->sizeToFit();
  parent->addSubview(button);
  return button;
}

QLabel* textLabel(const RectF& frame, int pixelSize, const QColor& color, View* parent) {
  auto* holder = new View(frame, nullptr);
  auto* label = new QLabel(holder);
  label->setGeometry(0, 0, int(frame.width()), int(frame.height()));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  parent->addSubview(holder);
  return label;
}

}  // namespace

CustomImagePickerController::CustomImagePickerController() : barTint_(HousePalette::brown()) {
  const QList<CameraSource> cameras = CameraDevices::list();
  if (!cameras.isEmpty() && !CameraDevices::sourceForDevice(CameraSource::kRear)) cameraDevice_ = cameras.first().device;
}

CustomImagePickerController::~CustomImagePickerController() { stopCamera(); }

bool CustomImagePickerController::isSourceTypeAvailable(SourceType type) {
  return type == SourceType::PhotoLibrary || CameraDevices::isSourceAvailable();
}

bool CustomImagePickerController::isCameraDeviceAvailable(int device) {
  return CameraDevices::sourceForDevice(device).has_value();
}

void CustomImagePickerController::setCameraDevice(int device) {
  if (!isCameraDeviceAvailable(device) || device == cameraDevice_) return;
  cameraDevice_ = device;
  if (isCameraRunning()) startCamera();
}

void CustomImagePickerController::setCameraOverlayView(View* overlay) {
  if (overlay_ == overlay) return;
  if (overlay_) overlay_->deleteLater();
  overlay_ = overlay;
  if (overlay_ && isViewLoaded()) {
    view()->addSubview(overlay_);
    overlay_->stackUnder(topBar_);
  }
}

void CustomImagePickerController::setNavigationBarTintColor(const QColor& color) {
  barTint_ = color;
  if (topBar_) topBar_->setBackgroundColor(color);
}

bool CustomImagePickerController::isCameraRunning() const { return stream_ && stream_->isRunning(); }

void CustomImagePickerController::loadView() {
  ViewController::loadView();
  View* root = view();
  const SizeF screen = DeviceProfile::current().screenBounds;
  if (sourceType_ == SourceType::Camera) {
    // The preview keeps the camera's 4:3 portrait shape; the bar takes what is left, and
    // at least room for the 64 pt shutter with a margin (it then covers the preview's foot).
    const float barHeight = std::max(80.0f, screen.height - screen.width * 4.0f / 3.0f);
    buildCameraControls(root, screen.height - barHeight);
  } else {
    buildLibraryControls(root, 0.0f);
  }
}

void CustomImagePickerController::buildCameraControls(View* root, float barTop) {
  const SizeF screen = DeviceProfile::current().screenBounds;
  root->setBackgroundColor(Qt::black);
  preview_ = new ImageView;
  preview_->setFrame(RectF(0.0f, 0.0f, screen.width, screen.width * 4.0f / 3.0f));
  preview_->setContentMode(ContentMode::ScaleAspectFill);
  root->addSubview(preview_);
  statusLabel_ = textLabel(RectF(20.0f, preview_->frame().midY() - 40.0f, screen.width - 40.0f, 80.0f), 15,
                           HousePalette::cream(), root);
  if (overlay_) root->addSubview(overlay_);

  const float barHeight = screen.height - barTop;
  topBar_ = new View(RectF(0.0f, barTop, screen.width, barHeight), nullptr);
  topBar_->setBackgroundColor(barTint_);
  root->addSubview(topBar_);

  shutterButton_ = pictureButton("camera-shutter.png", topBar_);
  shutterButton_->setCenter(PointF(screen.width / 2.0f, barHeight / 2.0f));
  connect(shutterButton_, &ImageButton::touchUpInside, this, [this] { takePicture(); });

  cancelButton_ = pictureButton("picker-cancel.png", topBar_);
  cancelButton_->setPressedByEscape(true);
  cancelButton_->setCenter(PointF(16.0f + cancelButton_->frame().width() / 2.0f, barHeight / 2.0f));
  connect(cancelButton_, &ImageButton::touchUpInside, this, [this] { cancel(); });

  switchButton_ = pictureButton("camera-switch.png", topBar_);
  switchButton_->setCenter(PointF(screen.width - 16.0f - switchButton_->frame().width() / 2.0f, barHeight / 2.0f));
  switchButton_->setHidden(CameraDevices::list().size() < 2);
  connect(switchButton_, &ImageButton::touchUpInside, this, [this] { switchCamera(); });
}

void CustomImagePickerController::buildLibraryControls(View* root, float barTop) {
  // In a popover on the tablet the view is the panel's size, not the screen's.
  const SizeF screen = root->bounds().size;
  root->setBackgroundColor(HousePalette::cream());
  const float barHeight = 44.0f;
  topBar_ = new View(RectF(0.0f, barTop, screen.width, barHeight), nullptr);
  topBar_->setBackgroundColor(barTint_);
  root->addSubview(topBar_);
  QLabel* title = textLabel(RectF(60.0f, 0.0f, screen.width - 120.0f, barHeight), 17, HousePalette::cream(), topBar_);
  title->setText(localized("photo library title"));
  cancelButton_ = pictureButton("picker-cancel.png", topBar_);
  cancelButton_->setPressedByEscape(true);
  cancelButton_->setCenter(PointF(10.0f + cancelButton_->frame().width() / 2.0f, barHeight / 2.0f));
  connect(cancelButton_, &ImageButton::touchUpInside, this, [this] { cancel(); });

  chooseButton_ = pictureButton("library-choose.png", root);
  chooseButton_->setCenter(PointF(screen.width / 2.0f, screen.height * 0.42f));
  connect(chooseButton_, &ImageButton::touchUpInside, this, [this] { choosePhotoFile(); });
  statusLabel_ = textLabel(RectF(20.0f, chooseButton_->frame().maxY() + 16.0f, screen.width - 40.0f, 60.0f), 15,
                           HousePalette::brown(), root);
  statusLabel_->setText(localized("library choose message"));
}

void CustomImagePickerController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Cancel closes a modal picker; in a popover a tap outside closes it instead.
  if (cancelButton_) cancelButton_->setHidden(sourceType_ == SourceType::PhotoLibrary && !presentingViewController());
  if (sourceType_ == SourceType::Camera) {
    startCamera();
  } else if (!dialogShownOnce_) {
    dialogShownOnce_ = true;
    choosePhotoFile();
  }
}

void CustomImagePickerController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  stopCamera();
}

void CustomImagePickerController::startCamera() {
  stopCamera();
  const std::optional<CameraSource> source = CameraDevices::sourceForDevice(cameraDevice_);
  if (!source) {
    // Said as the home and live screens say it; the words stay in place behind, with
    // Cancel as the way out.
    showStatus(localized("no camera message"));
    FailureAlert::show(localized("no camera title"), localized("no camera message"));
    return;
  }
  stream_ = std::make_unique<CameraStream>();
  QString error;
  const bool started = stream_->start(
      *source,
      [this](const QImage& frame) {
        if (preview_) preview_->setImage(Image(frame));
        if (statusLabel_) statusLabel_->clear();
      },
      [this](const QString& failure) {
        Log::writef("CustomImagePickerController: %s", qPrintable(failure));
        showStatus(localized("camera unavailable message"));
      },
      &error);
  if (!started) {
    Log::writef("CustomImagePickerController: %s", qPrintable(error));
    showStatus(localized("camera unavailable message"));
  }
}

void CustomImagePickerController::stopCamera() {
  if (stream_) stream_->stop();
}

void CustomImagePickerController::switchCamera() {
  const int other = cameraDevice_ == CameraSource::kRear ? CameraSource::kFront : CameraSource::kRear;
  if (!isCameraDeviceAvailable(other)) return;
  cameraDevice_ = other;
  if (isOnScreen()) startCamera();
}

void CustomImagePickerController::takePicture() {
  if (!stream_ || stream_->latestFrame().isNull()) return;
  const QImage frame = stream_->latestFrame();
  stopCamera();
  ImagePickerMediaInfo info;
  info.originalImage = Image(frame);
  deliver(info);
}

void CustomImagePickerController::choosePhotoFile() {
  if (dialogOpen_) return;
  dialogOpen_ = true;
  std::weak_ptr<char> alive = alive_;
  FileDialog::current().pickPhoto(view()->window(), localized("photo library title"), [this, alive](const QString& path) {
    if (alive.expired()) return;
    dialogOpen_ = false;
    photoFileChosen(path);
  });
}

void CustomImagePickerController::photoFileChosen(const QString& path) {
  if (path.isEmpty()) return;  // the user closed the dialog: the picker stays for another try
  // Read by the receiver, behind its overlay: a large photo takes a while.
  ImagePickerMediaInfo info;
  info.originalPath = path;
  deliver(info);
}

void CustomImagePickerController::showStatus(const QString& text) {
  if (statusLabel_) statusLabel_->setText(text);
}

void CustomImagePickerController::deliver(const ImagePickerMediaInfo& info) {
  if (!view()->userInteractionEnabled()) return;  // a photo is already on its way
  if (ImagePickerControllerDelegate* target = delegate_.get()) target->imagePickerController(this, info);
}

void CustomImagePickerController::cancel() {
  stopCamera();
  if (presentingViewController()) presentingViewController()->dismissModalViewControllerAnimated(true);
}

// The screen that gets a photo from a source: the camera (live preview through
// CameraStream, a shutter, a switch between the front and rear cameras when both
// exist, an optional overlay picture) or the photo library (the FileDialog on the
// user's pictures folder, opened as soon as the screen appears). The photo taken, or
// the chosen file unread, goes to the delegate. Cancel closes the screen when it was
// presented modally. The status bar stays hidden. Main thread only.
#pragma once

#include <QColor>
#include <QPointer>
#include <memory>

#include "core/screens/ImagePickerControllerDelegate.h"
#include "platform/camera/CameraSource.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

class CameraStream;
#include <QLabel>

class CustomImagePickerController : public ViewController {
  Q_OBJECT

 public:
  enum class SourceType { PhotoLibrary, Camera };

  CustomImagePickerController();
  ~CustomImagePickerController() override;

  static bool isSourceTypeAvailable(SourceType type);
  static bool isCameraDeviceAvailable(int device);

  SourceType sourceType() const { return sourceType_; }
  void setSourceType(SourceType type) { sourceType_ = type; }
  ImagePickerControllerDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(ImagePickerControllerDelegate* delegate) { delegate_.reset(delegate); }
  bool allowsEditing() const { return false; }
  // The camera in use (CameraSource::kRear or kFront); the first available by default.
  int cameraDevice() const { return cameraDevice_; }
  // Ignored for a device the machine does not have.
  void setCameraDevice(int device);
  // Laid over the preview; the picker takes ownership. Null removes it.
  View* cameraOverlayView() const { return overlay_.data(); }
  void setCameraOverlayView(View* overlay);
  QColor navigationBarTintColor() const { return barTint_; }
  void setNavigationBarTintColor(const QColor& color);

  bool prefersStatusBarHidden() const { return true; }
  // Keeps the status bar decision here rather than with a child screen.
  ViewController* childViewControllerForStatusBarHidden() const { return nullptr; }

  // Takes the preview's current picture as the photo (nothing before the first one).
  void takePicture();
  // Opens the file dialog again (library).
  void choosePhotoFile();
  void cancel();

  // For tests and the layout: the controls.
  ImageView* preview() const { return preview_.data(); }
  ImageButton* shutterButton() const { return shutterButton_.data(); }
  ImageButton* switchButton() const { return switchButton_.data(); }
  ImageButton* cancelButton() const { return cancelButton_.data(); }
  ImageButton* chooseButton() const { return chooseButton_.data(); }
  QLabel* statusLabel() const { return statusLabel_.data(); }
  bool isCameraRunning() const;

  void loadView() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void buildCameraControls(View* root, float barTop);
  void buildLibraryControls(View* root, float barTop);
  void startCamera();
  void stopCamera();
  void switchCamera();
  void photoFileChosen(const QString& path);
  void showStatus(const QString& text);
  void deliver(const ImagePickerMediaInfo& info);

  SourceType sourceType_ = SourceType::PhotoLibrary;
  WeakDelegate<ImagePickerControllerDelegate> delegate_;
  int cameraDevice_ = CameraSource::kRear;
  QColor barTint_;
  bool dialogOpen_ = false;
  bool dialogShownOnce_ = false;
  std::unique_ptr<CameraStream> stream_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();

  QPointer<View> overlay_;
  QPointer<View> topBar_;
  QPointer<ImageView> preview_;
  QPointer<ImageButton> shutterButton_;
  QPointer<ImageButton> switchButton_;
  QPointer<ImageButton> cancelButton_;
  QPointer<ImageButton> chooseButton_;
  QPointer<QLabel> statusLabel_;
};

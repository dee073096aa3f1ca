// Gets a photo from the camera, the photo library or Facebook for a base
// screen, runs face detection behind a FaceDetectionView shown for at least 3 s, and
// goes on by what was found: one face -> the markers screen on the face-centred
// working photo; several -> the face chooser; none -> an alert offering to place the
// markers by hand. A photo file is read, decoded as far as each step needs and kept
// (its own bytes, as "original.jpg") on background threads, behind the overlay; one
// that cannot be read, or a group photo whose copy cannot be kept, is told in a
// FailureAlert and the person may pick again. The base
// screen owns the picker and must outlive it. The product's screens are made by the
// maker the product layer installs (setScreenMaker). Main thread only.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "core/engine/FaceDetector.h"
#include "core/engine/PickedPhoto.h"
#include "core/screens/FaceDetectionView.h"
#include "core/screens/FacebookPhotoBrowserDelegate.h"
#include "core/screens/ImagePickerControllerDelegate.h"
#include "platform/FileError.h"
#include "platform/Image.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/PopoverDelegate.h"
#include "platform/ui/ViewController.h"

class CustomImagePickerController;
class FaceFinder;
class Popover;

class KelvoImagePicker : public ImagePickerControllerDelegate,
                         public FaceDetectorDelegate,
                         public AlertViewDelegate,
                         public PopoverDelegate,
                         public FacebookPhotoBrowserDelegate {
 public:
  static constexpr int kSourceCamera = 1;
  static constexpr int kSourcePhotoLibrary = 2;
  static constexpr double kMinimumDetectionTime = 3.0;
  static constexpr int kNoFaceAlertTag = 1;

  // Makes a product screen by class name ("MarksViewController",
  // "FaceChooserViewController") with its interface name.
  using ScreenMaker = std::function<std::shared_ptr<ViewController>(const QString& className, const QString& nibName)>;
  static void setScreenMaker(ScreenMaker maker);
  // Null (and a log line) when no maker is installed or it knows no such class.
  static std::shared_ptr<ViewController> screenNamed(const QString& className, const QString& nibName);

  // The Facebook album browser comes from its own module; the application installs
  // its maker when Facebook is set up, and without one the Facebook source is
  // unavailable. The browser reports to this picker as its FacebookPhotoBrowserDelegate.
  using FacebookBrowserMaker = std::function<std::shared_ptr<ViewController>(KelvoImagePicker* delegate)>;
  static void setFacebookBrowserMaker(FacebookBrowserMaker maker);
  static bool isFacebookSourceAvailable();

  // Tests script the platform face detector; null goes back to the real one.
  static void setFaceFinder(std::shared_ptr<FaceFinder> finder);

  // Starts a new photo: clears the session and forgets the previous photo's copy.
  static void resetSession();

  explicit KelvoImagePicker(ViewController* baseViewController);
  ~KelvoImagePicker() override;
  KelvoImagePicker(const KelvoImagePicker&) = delete;
  KelvoImagePicker& operator=(const KelvoImagePicker&) = delete;

  ViewController* baseViewController() const { return base_.data(); }
  FaceDetectionView* detectionView() const { return detectionView_.data(); }
  void setDetectionView(FaceDetectionView* view);
  Popover* popover() const { return popover_.get(); }
  // The photo picked, from its arrival until an outcome has used it.
  const PickedPhoto& pickedPhoto() const { return picked_; }
  SizeF currentImageSize() const { return currentImageSize_; }
  double dateStartDetection() const { return dateStartDetection_; }
  View* instructionWindow() const { return instructionWindow_.data(); }

  // Source buttons; `sender` is the pressed button (may be null).
  void takePhoto(View* sender);
  void choosePicture(View* sender);
  void chooseFacebook(View* sender);
  // False, showing nothing, when the machine does not offer the source.
  bool launchImagePickerWith(int source, View* sender);

  void imagePickerController(CustomImagePickerController* picker,
                             const ImagePickerMediaInfo& didFinishPickingMediaWithInfo) override;
  void facebookPhotoBrowser(ViewController* browser, const Image& didPickImage) override;
  void facebookPhotoBrowserShouldDismiss() override;

  void startDetectionOnImage(const Image& image, ViewController* viewController);
  // The same for a photo file, read off the main thread once the overlay is up.
  void startDetectionOnFile(const QString& path, ViewController* viewController);
  void faceDetectorDidFindFaces(const FaceDetectorFaces& faces) override;
  void faceDetectorDidNotFindFaces() override;

  // Writes the picked photo as "original.jpg" (atomically) in the private temporary
  // folder: a file's own bytes, a picture as JPEG of quality 80; why not when it cannot
  // (null when written).
  FileError saveTempOriginalImage();
  static FileError saveTempOriginalImage(const PickedPhoto& photo);
  void next();
  void nextDelayed();
  void showFaceChooser(const std::vector<FaceDetector::FaceInfo>& facesInfos);
  void showFaceChooserDelayed(const std::vector<FaceDetector::FaceInfo>& facesInfos);
  void noFace();
  void alertView(AlertView* alertView, int clickedButtonAtIndex) override;

  void showInstructionView(PointF point);
  void hideInstructionView();
  bool popoverControllerShouldDismissPopover(Popover* popover) override;
  void popoverControllerDidDismissPopover(Popover* popover) override;

 private:
  // Runs `step` once the overlay has been up kMinimumDetectionTime.
  void afterMinimumTime(std::function<void()> step);
  void dismissModalPicker();
  void presentFromSender(std::shared_ptr<ViewController> content, View* sender);
  void dismissPopover();
  // The overlay over the screen, the detection's clock started.
  void showDetectionOverlay(ViewController* viewController);
  void startDetectionOn(const PickedPhoto& photo);
  // The photo cannot be used: the overlay goes, the picker takes a new pick, and the
  // person is told why.
  void photoUnusable(const QString& title, const QString& reason);

  QPointer<ViewController> base_;
  QPointer<FaceDetectionView> detectionView_;
  std::unique_ptr<Popover> popover_;
  PickedPhoto picked_;
  QPointer<CustomImagePickerController> picker_;
  SizeF currentImageSize_;
  double dateStartDetection_ = 0.0;
  QPointer<View> instructionWindow_;
  std::vector<int> pendingCalls_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

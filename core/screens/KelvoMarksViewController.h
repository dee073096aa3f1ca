// The markers screen: shows the working photo and one draggable Pointer per facial
// feature of `markersType`, starting from the face rectangle and the detected points
// of the session; keeps paired markers on a line parallel to the eye axis; on
// validation writes the markers to ChoicesManager in photo pixels (re-cropping the
// full photo around the eyes when no face was found, or saying why it cannot) and
// pushes the result screen.
// Set markersType and shouldDoFilter before the view loads. Main thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/engine/FaceMarkersCheck.h"
#include "core/screens/HelpView.h"
#include "core/screens/MarkerLoupeView.h"
#include "core/screens/Pointer.h"
#include "core/screens/PointerDelegate.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class KelvoMarksViewController : public ViewController, public PointerDelegate, public AlertViewDelegate {
  Q_OBJECT

 public:
  // Makes the result screen that validation pushes, already told to process (and to
  // rerun the session's filter on `photoName` when shouldDoFilter). When the screen
  // is also a NavigationControllerDelegate it becomes the stack's delegate.
  struct ResultScreenRequest {
    bool shouldDoFilter = false;
    QString photoName;
  };
  using ResultScreenMaker = std::function<std::shared_ptr<ViewController>(const ResultScreenRequest&)>;
  // Without a maker, validation logs and stays on this screen.
  static void setResultScreenMaker(ResultScreenMaker maker);

  explicit KelvoMarksViewController(const QString& nibName = QString());
  ~KelvoMarksViewController() override;

  const QStringList& markersType() const { return markersType_; }
  void setMarkersType(const QStringList& types) { markersType_ = types; }
  bool shouldDoFilter() const { return shouldDoFilter_; }
  void setShouldDoFilter(bool on) { shouldDoFilter_ = on; }

  // Outlets.
  ImageView* preview() const { return preview_.data(); }
  HelpView* helpView() const { return helpView_.data(); }
  ImageButton* backButton() const { return backButton_.data(); }
  View* bottomBar() const { return bottomBar_.data(); }
  ImageButton* validButton() const { return validButton_.data(); }

  float imageScale() const { return imageScale_; }
  View* pointersContainer() const { return pointersContainers_.data(); }

  Pointer* pointerEyeL() const { return pointerEyeL_.data(); }
  Pointer* pointerEyeR() const { return pointerEyeR_.data(); }
  Pointer* pointerMouth() const { return pointerMouth_.data(); }
  Pointer* pointerChin() const { return pointerChin_.data(); }
  Pointer* pointerEarL() const { return pointerEarL_.data(); }
  Pointer* pointerEarR() const { return pointerEarR_.data(); }
  Pointer* pointerEyebrowL() const { return pointerEyebrowL_.data(); }
  Pointer* pointerEyebrowR() const { return pointerEyebrowR_.data(); }
  Pointer* pointerNose() const { return pointerNose_.data(); }
  MarkerLoupeView* loupeEye() const { return loupeEye_.data(); }
  MarkerLoupeView* loupeMouth() const { return loupeMouth_.data(); }
  MarkerLoupeView* loupeChin() const { return loupeChin_.data(); }
  MarkerLoupeView* loupeEar() const { return loupeEar_.data(); }
  MarkerLoupeView* loupeEyebrow() const { return loupeEyebrow_.data(); }
  MarkerLoupeView* loupeNose() const { return loupeNose_.data(); }

  // Lays out "MarksViewController" (phone) or "MarksViewController-iPad".
  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool prefersStatusBarHidden() const { return true; }

  void pointerTouched(Pointer* pointer) override;
  void pointerMoved(Pointer* pointer) override;
  void pointerEnd(Pointer* pointer) override;

  // Closes the help banner (a loupe asks for it on a short screen).
  void hideMessageView();
  // Actions of the validate and back buttons. Validation refuses markers that cannot
  // describe a face with an alert, and stays.
  void validPointers();
  void back();
  void startProcessImage();
  void next();

  // After the alert that the photo could not be re-framed, the result follows.
  void alertViewDidDismissWithButtonIndex(AlertView* alertView, int buttonIndex) override;

 private:
  struct MarkerType;
  static const MarkerType* markerTypes(int* count);
  bool shows(const char* type) const;
  Pointer* addPointer(const char* pointerType, const char* messageKey);
  MarkerLoupeView* addLoupe(const MarkerType& type, View* parent);
  void placePointers();
  void setUpHelp();
  void setBarsAlpha(float alpha, double duration);
  // The no-face re-crop; false when the kept photo cannot be used, which is said
  // (the result then follows once the alert is closed).
  bool recropAroundEyes();
  void photoNotReframed();
  // The eyes, mouth and chin as validation would write them, checked.
  FaceMarkersCheck::Result faceCheck() const;

  QStringList markersType_;
  bool shouldDoFilter_ = false;
  float imageScale_ = 1.0f;

  QPointer<ImageView> preview_;
  QPointer<HelpView> helpView_;
  QPointer<ImageButton> backButton_;
  QPointer<View> bottomBar_;
  QPointer<ImageButton> validButton_;
  QPointer<View> pointersContainers_;

  QPointer<Pointer> pointerEyeL_, pointerEyeR_, pointerMouth_, pointerChin_, pointerEarL_, pointerEarR_,
      pointerEyebrowL_, pointerEyebrowR_, pointerNose_;
  QPointer<MarkerLoupeView> loupeEye_, loupeMouth_, loupeChin_, loupeEar_, loupeEyebrow_, loupeNose_;
};

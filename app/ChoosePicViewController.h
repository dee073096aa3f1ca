// The phone's photo source screen: camera, library and Facebook buttons over tips.
// Each button starts a new photo (the session is reset) and hands over to the screen's
// KelvoImagePicker. A source the machine does not offer hides its button and the
// others close up about the centre line. Interface "ChoosePicViewController".
#pragma once

#include <QLabel>
#include <QPointer>
#include <memory>

#include "core/screens/KelvoImagePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class ChoosePicViewController : public ViewController {
  Q_OBJECT

 public:
  explicit ChoosePicViewController(const QString& nibName = QStringLiteral("ChoosePicViewController"));
  ~ChoosePicViewController() override;

  KelvoImagePicker* picker() const { return picker_.get(); }
  ImageButton* cameraButton() const { return cameraButton_.data(); }
  ImageButton* libraryButton() const { return libraryButton_.data(); }
  ImageButton* faebookButton() const { return facebookButton_.data(); }
  ImageButton* backButton() const { return backButton_.data(); }
  ImageView* tipsImageView() const { return tipsImageView_.data(); }
  QLabel* messageLabel() const { return messageLabel_.data(); }

  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewDidUnload() override;

  void takePhoto(View* sender);
  void choosePicture(View* sender);
  void chooseFacebook(View* sender);
  void back();
  bool prefersStatusBarHidden() const { return true; }

 private:
  std::unique_ptr<KelvoImagePicker> picker_;
  QPointer<ImageButton> cameraButton_;
  QPointer<ImageButton> libraryButton_;
  QPointer<ImageButton> facebookButton_;
  QPointer<ImageButton> backButton_;
  QPointer<ImageView> tipsImageView_;
  QPointer<QLabel> messageLabel_;
};

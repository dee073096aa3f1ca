// The face chooser: shows up to six of the faces found in the picked photo as
// thumbnail buttons; the tapped face is cut out of the full photo ("original.jpg" in
// the private temporary folder, decoded only around the face, at the working size, on
// a background thread while the buttons wait) as the working photo, its eye and mouth
// points go into the session, and the markers screen follows; when that copy cannot be
// read the person is told and stays. Set facesInfos before the view loads. Main
// thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <memory>
#include <vector>

#include "core/engine/FaceDetector.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ViewController.h"

#include <QLabel>

class KelvoFaceChooserViewController : public ViewController {
  Q_OBJECT

 public:
  static constexpr int kMaxFaces = 6;

  explicit KelvoFaceChooserViewController(const QString& nibName = QString());

  const std::vector<FaceDetector::FaceInfo>& facesInfos() const { return facesInfos_; }
  void setFacesInfos(const std::vector<FaceDetector::FaceInfo>& facesInfos) { facesInfos_ = facesInfos; }
  QLabel* messageLabel() const { return messageLabel_.data(); }
  ImageButton* backButton() const { return backButton_.data(); }
  // The slot buttons in tag order (2 or 6 of them once the view has loaded).
  QList<ImageButton*> faceButtons() const;

  // Lays out "FaceChooserViewController" (phone) or "FaceChooserViewController-iPad".
  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;
  void viewDidUnload() override;

  void goToFace(ImageButton* sender);
  void back();
  bool prefersStatusBarHidden() const { return true; }
  bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 1; }

 private:
  std::vector<FaceDetector::FaceInfo> facesInfos_;
  QPointer<QLabel> messageLabel_;
  QPointer<ImageButton> backButton_;
  QList<QPointer<ImageButton>> faceButtons_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

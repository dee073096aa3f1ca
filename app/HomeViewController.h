// The product's home screen: the shared home screen plus a live-video button, shown
// only on machines that pass the live-video device test. It opens the product's
// photo source, result and infos screens. The live button opens the live screen
// (tests put another maker in its place with setLiveVideoScreenMaker); when the
// camera has gone, or face detection cannot run, it says why instead.
#pragma once

#include <QPointer>
#include <functional>

#include "core/screens/KelvoHomeViewController.h"

class HomeViewController : public KelvoHomeViewController {
  Q_OBJECT

 public:
  // Answers the live screen, or null when it cannot run on this machine; an empty
  // maker brings back the real live screen.
  using LiveVideoScreenMaker = std::function<std::shared_ptr<ViewController>()>;
  static void setLiveVideoScreenMaker(LiveVideoScreenMaker maker);

  explicit HomeViewController(const QString& nibName = interfaceName(QStringLiteral("HomeViewController")));

  ImageButton* startLiveVideoButton() const { return startLiveVideoButton_.data(); }
  void setStartLiveVideoButton(ImageButton* button) { startLiveVideoButton_ = button; }

  // The device test: at least two processors and a camera (any camera counts on a
  // desktop, which has no front or rear).
  bool isLiveVideoAvailable() const;
  void startLiveVideo(View* sender = nullptr);

  void loadInterface(const QString& nibName, View* view) override;
  void viewDidLoad() override;

 protected:
  std::shared_ptr<ViewController> makePhotoSourceScreen() override;
  std::shared_ptr<ViewController> makeResultScreen(const QString& photoName, bool showOriginal) override;
  std::shared_ptr<ViewController> makeInfosScreen() override;

 private:
  QPointer<ImageButton> startLiveVideoButton_;
};

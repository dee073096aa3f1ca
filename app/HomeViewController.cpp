#include "app/HomeViewController.h"

#include "app/ChoosePicViewController.h"
#include "app/InfosViewController.h"
#include "app/ResultViewController.h"
#include "core/LiveVideo/LiveVideoViewController.h"
#include "core/engine/ScreenUtils.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/camera/CameraDevices.h"
#include "platform/ui/FailureAlert.h"
#include "platform/ui/NavigationController.h"

namespace {
HomeViewController::LiveVideoScreenMaker& liveVideoScreenMaker() {
  static HomeViewController::LiveVideoScreenMaker maker;
  return maker;
}
}  // namespace

void HomeViewController::setLiveVideoScreenMaker(LiveVideoScreenMaker maker) {
  liveVideoScreenMaker() = std::move(maker);
}

HomeViewController::HomeViewController(const QString& nibName) : KelvoHomeViewController(nibName) {}

void HomeViewController::loadInterface(const QString& nibName, View* root) {
  KelvoHomeViewController::loadInterface(nibName, root);
  const bool tablet = nibName.endsWith(QLatin1String("-iPad"));
  auto* button = new ImageButton;
  button->setImage(ResourceLoader::imageNamed(QStringLiteral("home-live.png")));
  button->sizeToFit();
  button->setCenter(tablet ? PointF(644.0f, 940.0f) : PointF(253.0f, 450.0f));
  root->addSubview(button);
  connect(button, &ImageButton::touchUpInside, this, [this] { startLiveVideo(startLiveVideoButton_); });
  startLiveVideoButton_ = button;
}

void HomeViewController::viewDidLoad() {
  KelvoHomeViewController::viewDidLoad();
  const SizeF screen = DeviceProfile::current().screenBounds;
  if (isLiveVideoAvailable()) {
    if (haveLongScreen() && startLiveVideoButton_ && holeView()) {
      const float bottom = holeView()->frame().maxY();
      startLiveVideoButton_->setCenter(
          PointF(startLiveVideoButton_->center().x, bottom + (screen.height - bottom) * 0.5f));
    }
    if (DeviceProfile::current().isTablet() && messageLabel() && libraryButton()) {
      QLabel* label = messageLabel();
      const int x = static_cast<int>(libraryButton()->center().x) - label->width() / 2;
      label->move(x, label->y());
    }
    return;
  }
  if (startLiveVideoButton_) {
    startLiveVideoButton_->removeFromSuperview();
    startLiveVideoButton_->deleteLater();
    startLiveVideoButton_ = nullptr;
  }
  if (ImageButton* start = startButton()) start->setCenter(PointF(screen.width / 2.0f, start->center().y));
}

bool HomeViewController::isLiveVideoAvailable() const {
  if (DeviceProfile::current().processorCount < 2) {
    Log::write(QStringLiteral("!!! ProcessorCount < 2"));
    return false;
  }
  if (!CameraDevices::isSourceAvailable()) {
    Log::write(QStringLiteral("!!! Front camera unavailable"));
    return false;
  }
  return true;
}

void HomeViewController::startLiveVideo(View*) {
  // The camera may have gone since the screen was built (unplugged, or a stand-in
  // file removed): say so plainly rather than open a live screen without picture.
  const bool camera = CameraDevices::isSourceAvailable();
  std::shared_ptr<ViewController> live;
  if (camera) {
    if (liveVideoScreenMaker()) {
      live = liveVideoScreenMaker()();
    } else if (LiveVideoViewController::isLiveVideoAvailable()) {
      live = std::make_shared<LiveVideoViewController>(QStringLiteral("LiveVideoViewController"));
    }
  }
  if (live && navigationController()) {
    navigationController()->pushViewController(std::move(live), true);
    return;
  }
  if (!camera) {
    FailureAlert::show(LocalizedTexts::text(QStringLiteral("no camera title")),
                       LocalizedTexts::text(QStringLiteral("no camera message")));
    return;
  }
  FailureAlert::show(QString(), LocalizedTexts::text(QStringLiteral("live video problem message")), nullptr,
                     LocalizedTexts::text(QStringLiteral("dismiss")));
}

std::shared_ptr<ViewController> HomeViewController::makePhotoSourceScreen() {
  return std::make_shared<ChoosePicViewController>(QStringLiteral("ChoosePicViewController"));
}

std::shared_ptr<ViewController> HomeViewController::makeResultScreen(const QString& photoName, bool showOriginal) {
  auto result = std::make_shared<ResultViewController>(interfaceName(QStringLiteral("ResultViewController")));
  result->setShouldDoProcess(false);
  result->setPhotoName(photoName);
  result->setShowOriginal(showOriginal);
  return result;
}

std::shared_ptr<ViewController> HomeViewController::makeInfosScreen() {
  return std::make_shared<InfosViewController>(QStringLiteral("InfosViewController"));
}

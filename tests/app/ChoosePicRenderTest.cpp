// The photo-source road on each device with the real face detector and a camera stand-in:
// the camera's preview shows, a photo without a face ends in the no-face alert, and a
// photo of three faces opens the face chooser with all three. When
// TARVEK_PHOTOFLOW_SHOTS names a folder, each step is also saved there as a PNG for
// looking at.
#include <QCoreApplication>
#include "EventLoopWait.h"
#include <QPainter>
#include <QTemporaryDir>

#include "platform/CaseNames.h"
#include "app/ChoosePicViewController.h"
#include "app/ScreenMakers.h"
#include "core/engine/ChoicesManager.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/FaceDetectionView.h"
#include "core/screens/KelvoFaceChooserViewController.h"
#include "platform/PrivateTempFolder.h"
#include "platform/camera/CameraDevices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenTestSupport.h"
#include "TarvekResourcesDir.h"

namespace {

// Three copies of the sample portrait side by side, of falling sizes.
Image threeFaces() {
  const QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  QImage photo(1200, 480, QImage::Format_RGB32);
  photo.fill(QColor(0xD8, 0xCF, 0xC4));
  QPainter p(&photo);
  p.drawImage(QRect(0, 0, 480, 480), sample);
  p.drawImage(QRect(480, 60, 400, 400), sample);
  p.drawImage(QRect(880, 120, 320, 320), sample);
  p.end();
  return Image(photo);
}

class ChoosePicRenderTest : public ScreenTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dir_ = QString::fromLocal8Bit(qgetenv("TARVEK_PHOTOFLOW_SHOTS"));
    ASSERT_TRUE(temp_.isValid());
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    CameraDevices::setListForTesting(QList<CameraSource>());
    useProfile(GetParam());
  }
  void TearDown() override {
    ScreenTest::TearDown();
    CameraDevices::setListForTesting(std::nullopt);
    PrivateTempFolder::setPathForTesting(QString());
    ChoicesManager::sharedManager().reset();
  }
  void shot(const char* what) {
    QCoreApplication::processEvents();
    const QImage picture = window_->renderImage();
    EXPECT_FALSE(picture.isNull());
    if (!dir_.isEmpty()) EXPECT_TRUE(picture.save(dir_ + QStringLiteral("/%1-%2.png").arg(what, GetParam())));
  }
  // The camera's first picture and the face finder run on real threads; on a loaded
  // machine they take long, so the limit only keeps a broken test from hanging.
  static bool waitFor(const std::function<bool()>& done) { return waitUntil(done, 240000); }

  QString dir_;
  QTemporaryDir temp_;
};

TEST_P(ChoosePicRenderTest, SourceOverlayAlertAndChooser) {
  // The phone's own source screen; the tablet detects over its home screen.
  std::shared_ptr<ViewController> base;
  KelvoImagePicker* picker = nullptr;
  std::unique_ptr<KelvoImagePicker> tabletPicker;
  ScreenMakers::install();
  if (DeviceProfile::current().isTablet()) {
    base = screen("home");
    tabletPicker = std::make_unique<KelvoImagePicker>(base.get());
    picker = tabletPicker.get();
  } else {
    auto source = std::make_shared<ChoosePicViewController>();
    picker = source->picker();
    base = source;
  }
  NavigationController* nav = showStack(base);
  clock_.advance(1.0);
  if (!DeviceProfile::current().isTablet()) shot("source");

  // The camera, a test pattern standing in, under its overlay.
  CameraDevices::setListForTesting(QList<CameraSource>{CameraSource{
      QStringLiteral("lavfi"), QStringLiteral("testsrc=size=640x480:rate=30"), QStringLiteral("front"),
      CameraSource::kFront}});
  ASSERT_TRUE(picker->launchImagePickerWith(KelvoImagePicker::kSourceCamera, nullptr));
  clock_.advance(0.0);
  clock_.advance(ViewController::kTransitionDuration + 0.05);
  auto* camera = dynamic_cast<CustomImagePickerController*>(nav->modalViewController());
  ASSERT_NE(camera, nullptr);
  waitFor([&] { return !camera->preview()->image().isNull(); });
  ASSERT_FALSE(camera->preview()->image().isNull()) << "the camera's preview never showed";
  shot("camera");
  camera->cancel();
  clock_.advance(1.0);
  CameraDevices::setListForTesting(QList<CameraSource>());

  QImage blank(800, 600, QImage::Format_RGB32);
  blank.fill(QColor(0x9C, 0xB4, 0xC8));
  picker->startDetectionOnImage(Image(blank), base.get());
  clock_.advance(0.6);
  shot("detection");
  ASSERT_TRUE(waitFor([&] { return picker->pickedPhoto().isNull(); })) << "the detection never ended";
  clock_.advance(0.5);
  shot("noface");
  int alerts = 0;
  for (AlertView* alert : window_->findChildren<AlertView*>())
    if (alert->isShown()) {
      ++alerts;
      tap(alert->buttonAtIndex(0));
    }
  EXPECT_EQ(alerts, 1) << "a photo without a face ends in the no-face alert";
  clock_.advance(1.0);

  picker->startDetectionOnImage(threeFaces(), base.get());
  ASSERT_TRUE(waitFor([&] { return picker->pickedPhoto().isNull(); })) << "the detection never ended";
  clock_.advance(3.5);
  auto* chooser = dynamic_cast<KelvoFaceChooserViewController*>(nav->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->facesInfos().size(), 3u);
  shot("chooser");
}

INSTANTIATE_TEST_SUITE_P(Devices, ChoosePicRenderTest, ::testing::Values("phone", "phone-tall", "tablet"),
                         namedBy([](const char* device) { return std::string(device); }));

}  // namespace

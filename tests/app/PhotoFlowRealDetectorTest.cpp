// The photo flow end to end with dlib's detector: the sample portrait picked from the
// library on the source screen is detected on a worker thread, the overlay stays up
// its 3 s of virtual time, and the markers screen opens with the eye markers on the
// eyes of the working photo. The screen is saved to $TARVEK_SCREENSHOT_DIR when set.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/ChoosePicViewController.h"
#include "app/MarksViewController.h"
#include "app/ScreenMakers.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/KelvoImagePicker.h"
#include "platform/DlibFaceFinder.h"
#include "platform/FileDialog.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/camera/CameraDevices.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

// The library dialog answers with the sample portrait as soon as it opens.
class SampleDialog : public FileDialog {
 public:
  QString answerPath;
  void pickPhoto(QWidget*, const QString&, Answer answer) override { answer(answerPath); }
};

// Counts the faces dlib reports, so the test knows the detector answered once.
class CountingFinder : public FaceFinder {
 public:
  explicit CountingFinder(std::shared_ptr<DlibFaceFinder> finder) : finder_(std::move(finder)) {}
  std::optional<std::vector<FaceFeature>> featuresInImage(const QImage& upright) override {
    auto faces = finder_->featuresInImage(upright);
    facesFound = faces ? int(faces->size()) : -1;
    ++calls;
    return faces;
  }
  std::atomic<int> calls{0};
  std::atomic<int> facesFound{-2};

 private:
  std::shared_ptr<DlibFaceFinder> finder_;
};

// Where dlib's landmarks put the pupils and the mouth on the 640x960 working photo.
const PointF kEyeL(255.6f, 350.3f);
const PointF kEyeR(420.2f, 357.5f);
const PointF kMouth(330.4f, 517.0f);
constexpr float kTolerance = 4.0f;  // photo pixels

class PhotoFlowRealDetectorTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(temp_.isValid());
    useProfile("phone");
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    CameraDevices::setListForTesting(QList<CameraSource>());
    dialog_.answerPath = QDir(ResourceLoader::root()).filePath("sample/astronaut.png");
    FileDialog::setCurrent(&dialog_);
    dlib_ = std::make_shared<DlibFaceFinder>(DlibFaceFinder::defaultModelPath(), temp_.filePath("model-cache"));
    dlib_->startLoading();
    finder_ = std::make_shared<CountingFinder>(dlib_);
    KelvoImagePicker::setFaceFinder(finder_);
    ScreenMakers::install();
  }
  void TearDown() override {
    ScreenTest::TearDown();
    KelvoImagePicker::setFaceFinder(nullptr);
    // The model cache is written in the background into the temporary folder.
    dlib_->waitUntilIdle();
    FileDialog::setCurrent(nullptr);
    CameraDevices::setListForTesting(std::nullopt);
    PrivateTempFolder::setPathForTesting(QString());
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setFaceRect(RectF::null());
  }

  QTemporaryDir temp_;
  SampleDialog dialog_;
  std::shared_ptr<DlibFaceFinder> dlib_;
  std::shared_ptr<CountingFinder> finder_;
};

TEST_F(PhotoFlowRealDetectorTest, SamplePortraitOpensTheMarkersOnItsEyes) {
  auto source = std::make_shared<ChoosePicViewController>();
  NavigationController* nav = showStack(screen("home"));
  nav->pushViewController(source, false);
  clock_.advance(1.0);

  tap(source->libraryButton());
  clock_.advance(0.0);
  clock_.advance(ViewController::kTransitionDuration + 0.05);
  KelvoImagePicker* picker = source->picker();
  ASSERT_NE(picker, nullptr);
  ASSERT_NE(dynamic_cast<CustomImagePickerController*>(nav->modalViewController()), nullptr);
  ASSERT_NE(picker->detectionView(), nullptr);
  const double detectionStart = picker->dateStartDetection();

  // Real detection on a worker thread: pump the event loop until its report has been
  // handled (the picker lets go of the picked photo), with a hang guard.
  QElapsedTimer timer;
  timer.start();
  while ((finder_->calls.load() < 1 || !picker->pickedPhoto().isNull()) && timer.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(finder_->calls.load(), 1);
  ASSERT_EQ(finder_->facesFound.load(), 1);
  ASSERT_TRUE(picker->pickedPhoto().isNull());

  const ChoicesManager& choices = ChoicesManager::sharedManager();
  EXPECT_FALSE(choices.noFaceDetected());
  EXPECT_EQ(ImageUtils::getImagePixelSize(choices.originalImage()), SizeF(640, 960));

  // The overlay stays up for 3 s of virtual time, whatever the detector took.
  clock_.advance(detectionStart + KelvoImagePicker::kMinimumDetectionTime - 0.01 - clock_.now());
  ASSERT_NE(picker->detectionView(), nullptr);
  EXPECT_TRUE(picker->detectionView()->isVisible());
  EXPECT_EQ(nav->topViewController(), source.get());
  clock_.advance(0.02);
  auto* marks = dynamic_cast<MarksViewController*>(nav->topViewController());
  ASSERT_NE(marks, nullptr);
  clock_.advance(1.0);
  EXPECT_EQ(nav->modalViewController(), nullptr);
  EXPECT_EQ(marks->preview()->image().bitmap().size(), QSize(640, 960));

  const QImage shot = window_->renderImage();
  ASSERT_FALSE(shot.isNull());
  const QString dir = qEnvironmentVariable("TARVEK_SCREENSHOT_DIR", temp_.path());
  EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("photo-flow-markers-phone.png"))));

  // The session's eye points (photo pixels once the screen has placed its markers) and
  // the markers on screen both sit on the pupils; the mouth marker on the mouth.
  const float k = marks->imageScale();
  ASSERT_GT(k, 0.0f);
  const struct {
    const char* name;
    PointF session;
    Pointer* pointer;
    PointF expected;
  } eyes[] = {{"left eye", choices.eyeLPos(), marks->pointerEyeL(), kEyeL},
              {"right eye", choices.eyeRPos(), marks->pointerEyeR(), kEyeR}};
  for (const auto& eye : eyes) {
    SCOPED_TRACE(eye.name);
    EXPECT_NEAR(eye.session.x, eye.expected.x, kTolerance);
    EXPECT_NEAR(eye.session.y, eye.expected.y, kTolerance);
    ASSERT_NE(eye.pointer, nullptr);
    const PointF onPhoto(eye.pointer->center().x / k, eye.pointer->center().y / k);
    EXPECT_NEAR(onPhoto.x, eye.expected.x, kTolerance);
    EXPECT_NEAR(onPhoto.y, eye.expected.y, kTolerance);
  }
  ASSERT_NE(marks->pointerMouth(), nullptr);
  EXPECT_NEAR(marks->pointerMouth()->center().x / k, kMouth.x, kTolerance);
  EXPECT_NEAR(marks->pointerMouth()->center().y / k, kMouth.y, kTolerance);
}

}  // namespace

#include <QFile>
#include <QTemporaryDir>
#include <future>

#include "core/engine/ChoicesManager.h"
#include "core/engine/ImageUtils.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/FaceDetectionView.h"
#include "core/screens/KelvoFaceChooserViewController.h"
#include "core/screens/KelvoImagePicker.h"
#include "platform/BackgroundThreads.h"
#include "platform/ServeUntil.h"
#include "platform/FileDialog.h"
#include "platform/FaceFinder.h"
#include "platform/ImageLoader.h"
#include "platform/PrivateTempFolder.h"
#include "platform/LocalizedTexts.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Popover.h"
#include "platform/camera/CameraDevices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {
// Answers with the faces the test scripts, after the gate opens when one is set.
class ScriptedFinder : public FaceFinder {
 public:
  std::vector<FaceFeature> faces;
  std::shared_future<void> gate;
  std::atomic<int> calls{0};
  std::optional<std::vector<FaceFeature>> featuresInImage(const QImage&) override {
    if (gate.valid()) gate.wait();
    ++calls;
    return faces;
  }
};

// The library dialog answers with a file at once.
class ScriptedDialog : public FileDialog {
 public:
  QString answerPath;
  int opened = 0;
  void pickPhoto(QWidget*, const QString&, Answer answer) override {
    ++opened;
    answer(answerPath);
  }
};

FaceFeature face(float x, float y, float size) {
  FaceFeature f;
  f.bounds = RectF(x, y, size, size);
  f.leftEyePosition = PointF(x + size * 0.3f, y + size * 0.65f);
  f.rightEyePosition = PointF(x + size * 0.7f, y + size * 0.65f);
  f.mouthPosition = PointF(x + size * 0.5f, y + size * 0.25f);
  return f;
}

class BaseScreen : public ViewController {};
}  // namespace

class KelvoImagePickerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(temp_.isValid());
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    CameraDevices::setListForTesting(QList<CameraSource>());
    FileDialog::setCurrent(&dialog_);
    KelvoImagePicker::setFaceFinder(finder_);
    KelvoImagePicker::setScreenMaker([this](const QString& className, const QString& nib) {
      made_.append(className + ":" + nib);
      if (className == QLatin1String("FaceChooserViewController"))
        return std::shared_ptr<ViewController>(std::make_shared<KelvoFaceChooserViewController>(nib));
      return std::shared_ptr<ViewController>(screen("marks"));
    });
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("lastCameraDevice"));
    KelvoImagePicker::resetSession();

    QImage photo(600, 800, QImage::Format_RGB32);
    photo.fill(QColor(0xC0, 0xA0, 0x80));
    dialog_.answerPath = temp_.filePath("road.jpg");
    ASSERT_TRUE(photo.save(dialog_.answerPath, "JPEG"));
  }
  void TearDown() override {
    picker_.reset();
    ScreenTest::TearDown();
    KelvoImagePicker::setScreenMaker({});
    KelvoImagePicker::setFaceFinder(nullptr);
    FileDialog::setCurrent(nullptr);
    CameraDevices::setListForTesting(std::nullopt);
    PrivateTempFolder::setPathForTesting(QString());
  }

  NavigationController* start() {
    base_ = std::make_shared<BaseScreen>();
    picker_ = std::make_unique<KelvoImagePicker>(base_.get());
    NavigationController* nav = showStack(base_);
    clock_.advance(1.0);
    return nav;
  }
  // Presents the library picker; the scripted dialog answers once it appears.
  void pickFromLibrary() {
    ASSERT_TRUE(picker_->launchImagePickerWith(KelvoImagePicker::kSourcePhotoLibrary, nullptr));
    startTime_ = clock_.now();
    clock_.advance(0.0);
    clock_.advance(ViewController::kTransitionDuration + 0.05);
  }
  // Waits for the detector's report on the main thread: the detection's thread ends
  // once its report has been handled. Every outcome lets go of the picked photo.
  void waitForReport() {
    BackgroundThreads::waitForAll();
    EXPECT_GE(finder_->calls.load(), 1);
    EXPECT_TRUE(picker_->pickedPhoto().isNull());
  }
  ViewController* modal() const { return base_->navigationController()->modalViewController(); }
  ViewController* top(NavigationController* nav) { return nav->topViewController(); }
  AlertView* shownAlert() {
    for (AlertView* alert : window_->findChildren<AlertView*>())
      if (alert->isShown()) return alert;
    return nullptr;
  }

  QTemporaryDir temp_;
  ScriptedDialog dialog_;
  std::shared_ptr<ScriptedFinder> finder_ = std::make_shared<ScriptedFinder>();
  std::shared_ptr<BaseScreen> base_;
  std::unique_ptr<KelvoImagePicker> picker_;
  QStringList made_;
  double startTime_ = 0.0;
};

// One face: the working photo is the face-centred crop, the eyes and mouth come from
// the detector, and the markers screen follows no sooner than 3 s after the start.
TEST_F(KelvoImagePickerTest, OneFaceLeadsToTheMarkersAfterThreeSeconds) {
  struct Case {
    double detectionTakes;  // seconds of virtual time before the detector answers
    double markersAfter;    // seconds from the start of detection
  };
  for (const Case c : {Case{1.0, 3.0}, Case{4.0, 4.0}}) {
    SCOPED_TRACE(c.detectionTakes);
    finder_ = std::make_shared<ScriptedFinder>();
    KelvoImagePicker::setFaceFinder(finder_);
    std::promise<void> gate;
    finder_->gate = gate.get_future().share();
    finder_->faces = {face(60, 100, 100)};
    made_.clear();
    NavigationController* nav = start();
    KelvoImagePicker::resetSession();
    pickFromLibrary();
    const double detectionStart = picker_->dateStartDetection();
    ASSERT_NE(picker_->detectionView(), nullptr);
    auto* libraryPicker = dynamic_cast<CustomImagePickerController*>(modal());
    ASSERT_NE(libraryPicker, nullptr);
    EXPECT_EQ(picker_->detectionView()->parentWidget(), libraryPicker->view());  // phone: over the picker

    clock_.advance(detectionStart + c.detectionTakes - clock_.now());
    gate.set_value();
    waitForReport();
    EXPECT_FALSE(libraryPicker->view()->userInteractionEnabled());
    const ChoicesManager& choices = ChoicesManager::sharedManager();
    EXPECT_FALSE(choices.noFaceDetected());
    EXPECT_EQ(ImageUtils::getImagePixelSize(choices.originalImage()), ImageUtils::getImageSizeForThisScreen());
    EXPECT_FALSE(choices.faceRect().isNull());
    EXPECT_NEAR(choices.eyeLPos().x, 0.3f, 0.02f);
    EXPECT_NEAR(choices.mouthPos().y, 0.75f, 0.02f);  // y from the top of the face
    EXPECT_FALSE(QFile::exists(PrivateTempFolder::filePath("original.jpg")));

    const double beforeMarkers = detectionStart + c.markersAfter - 0.01 - clock_.now();
    if (beforeMarkers > 0) {
      clock_.advance(beforeMarkers);
      EXPECT_TRUE(made_.isEmpty());
    }
    clock_.advance(0.02);
    EXPECT_EQ(made_, QStringList{"MarksViewController:MarksViewController"});
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    clock_.advance(1.0);
    EXPECT_EQ(modal(), nullptr);
    picker_.reset();
    window_.reset();
  }
}

// Several faces: the photo is kept as "original.jpg" and the chooser gets every face.
TEST_F(KelvoImagePickerTest, SeveralFacesOpenTheChooserWithEveryFace) {
  for (int i = 0; i < 7; ++i) finder_->faces.push_back(face(10 + 40 * i, 50, 36));
  NavigationController* nav = start();
  pickFromLibrary();
  waitForReport();
  ASSERT_TRUE(QFile::exists(PrivateTempFolder::filePath("original.jpg")));
  const ImageLoadResult saved = ImageLoader::load(PrivateTempFolder::filePath("original.jpg"));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.image.bitmap().size(), QSize(600, 800));
  EXPECT_TRUE(made_.isEmpty());
  clock_.advance(3.0);
  auto* chooser = dynamic_cast<KelvoFaceChooserViewController*>(top(nav));
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->facesInfos().size(), 7u);
  EXPECT_EQ(chooser->faceButtons().size(), 6);
}

// No face: the overlay goes at once, the alert asks; "try" opens the markers on the
// default face rectangle of the device, cancel stays on the source screen.
TEST_F(KelvoImagePickerTest, NoFaceAlertThenTryOpensTheMarkersOnTheDefaultRectangle) {
  struct Case {
    const char* profile;
    RectF faceRect;
  };
  for (const Case c : {Case{"phone", RectF(106, 172, 440, 440)}, Case{"phone-1x", RectF(53, 86, 220, 220)},
                       Case{"tablet", RectF(84, 100, 600, 600)}}) {
    SCOPED_TRACE(c.profile);
    useProfile(c.profile);
    made_.clear();
    finder_->calls = 0;
    NavigationController* nav = start();
    KelvoImagePicker::resetSession();
    if (QString::fromLatin1(c.profile) == QLatin1String("tablet")) {
      ASSERT_TRUE(picker_->launchImagePickerWith(KelvoImagePicker::kSourcePhotoLibrary, nullptr));
      clock_.advance(0.0);
      // The tablet's library sits in a popover; the overlay covers the base screen.
      ASSERT_NE(picker_->popover(), nullptr);
      auto* content = static_cast<CustomImagePickerController*>(picker_->popover()->contentViewController());
      content->viewDidAppear(false);
    } else {
      pickFromLibrary();
    }
    waitForReport();
    EXPECT_EQ(picker_->detectionView(), nullptr);
    EXPECT_TRUE(ChoicesManager::sharedManager().noFaceDetected());
    EXPECT_EQ(ChoicesManager::sharedManager().faceRect(), c.faceRect);
    EXPECT_TRUE(QFile::exists(PrivateTempFolder::filePath("original.jpg")));
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), KelvoImagePicker::kNoFaceAlertTag);
    EXPECT_EQ(alert->title(), LocalizedTexts::text("no face title"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), LocalizedTexts::text("no face cancel button"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), LocalizedTexts::text("no face try button"));
    tap(alert->buttonAtIndex(1));
    clock_.advance(3.5);
    EXPECT_EQ(made_.size(), 1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    picker_.reset();
    window_.reset();
  }
}

TEST_F(KelvoImagePickerTest, CancelOnTheNoFaceAlertStaysOnTheSourceScreen) {
  NavigationController* nav = start();
  pickFromLibrary();
  waitForReport();
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  tap(alert->buttonAtIndex(0));
  clock_.advance(5.0);
  EXPECT_TRUE(made_.isEmpty());
  EXPECT_EQ(top(nav), base_.get());
  EXPECT_EQ(modal(), nullptr);
}

TEST_F(KelvoImagePickerTest, AnUnreadableLibraryFileIsReportedAndDetectsNothing) {
  QFile bad(temp_.filePath("broken.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  dialog_.answerPath = bad.fileName();
  start();
  pickFromLibrary();
  BackgroundThreads::waitForAll();  // the file is read off the main thread
  EXPECT_EQ(finder_->calls.load(), 0);
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_FALSE(alert->message().isEmpty());
  EXPECT_EQ(picker_->detectionView(), nullptr);
  EXPECT_NE(modal(), nullptr);  // the user may pick again
}

TEST_F(KelvoImagePickerTest, SourcesTheMachineLacksShowNothing) {
  start();
  EXPECT_FALSE(picker_->launchImagePickerWith(KelvoImagePicker::kSourceCamera, nullptr));
  EXPECT_FALSE(picker_->launchImagePickerWith(7, nullptr));
  picker_->chooseFacebook(nullptr);
  clock_.advance(1.0);
  EXPECT_EQ(modal(), nullptr);
}

// The camera: a test pattern stands in; the first use is the front camera, and the
// device of the last photo is the next one's.
TEST_F(KelvoImagePickerTest, CameraStartsFrontThenRemembersTheLastDevice) {
  CameraSource front{QStringLiteral("lavfi"), QStringLiteral("testsrc=size=320x240:rate=30"), QStringLiteral("front"),
                     CameraSource::kFront};
  CameraSource rear = front;
  rear.name = QStringLiteral("rear");
  rear.device = CameraSource::kRear;
  CameraDevices::setListForTesting(QList<CameraSource>{front, rear});
  start();
  ASSERT_TRUE(picker_->launchImagePickerWith(KelvoImagePicker::kSourceCamera, nullptr));
  clock_.advance(0.0);
  clock_.advance(ViewController::kTransitionDuration + 0.05);
  auto* camera = dynamic_cast<CustomImagePickerController*>(modal());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->cameraDevice(), CameraSource::kFront);
  ASSERT_NE(camera->cameraOverlayView(), nullptr);
  EXPECT_FALSE(camera->switchButton()->isHidden());
  tap(camera->switchButton());
  EXPECT_EQ(camera->cameraDevice(), CameraSource::kRear);

  ASSERT_TRUE(serveUntil([&] { return !camera->preview()->image().isNull(); }));
  tap(camera->shutterButton());
  waitForReport();
  EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("lastCameraDevice")), CameraSource::kRear);
  EXPECT_EQ(camera->cameraOverlayView(), nullptr);
  EXPECT_FALSE(camera->isCameraRunning());
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  tap(alert->buttonAtIndex(0));
  clock_.advance(1.0);

  ASSERT_TRUE(picker_->launchImagePickerWith(KelvoImagePicker::kSourceCamera, nullptr));
  clock_.advance(0.0);
  auto* again = dynamic_cast<CustomImagePickerController*>(modal());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->cameraDevice(), CameraSource::kRear);
}

// A camera unplugged between the press and the camera view is said in the words
// every screen uses for a missing camera, and stays said in place.
TEST_F(KelvoImagePickerTest, ACameraGoneBeforeItsViewIsSaidAsNoCamera) {
  CameraDevices::setListForTesting(QList<CameraSource>{
      {QStringLiteral("lavfi"), QStringLiteral("testsrc=size=320x240:rate=30"), QStringLiteral("front"), CameraSource::kFront}});
  start();
  ASSERT_TRUE(picker_->launchImagePickerWith(KelvoImagePicker::kSourceCamera, nullptr));
  CameraDevices::setListForTesting(QList<CameraSource>());
  clock_.advance(0.0);
  clock_.advance(ViewController::kTransitionDuration + 0.05);
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), LocalizedTexts::text("no camera title"));
  EXPECT_EQ(alert->message(), LocalizedTexts::text("no camera message"));
  auto* camera = dynamic_cast<CustomImagePickerController*>(modal());
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->statusLabel()->text(), LocalizedTexts::text("no camera message"));
}

TEST_F(KelvoImagePickerTest, ResettingTheSessionForgetsThePhotoCopy) {
  const QString path = PrivateTempFolder::filePath("original.jpg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  file.close();
  ChoicesManager::sharedManager().setNoFaceDetected(true);
  KelvoImagePicker::resetSession();
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(ChoicesManager::sharedManager().noFaceDetected());
}

// Leaving the source screen while the detector runs: its late answer goes nowhere.
TEST_F(KelvoImagePickerTest, AnAnswerAfterThePickerIsGoneChangesNothing) {
  std::promise<void> gate;
  finder_->gate = gate.get_future().share();
  finder_->faces = {face(60, 100, 100)};
  start();
  pickFromLibrary();
  ASSERT_NE(picker_->detectionView(), nullptr);
  // The file is read and the detection started before the picker goes.
  ASSERT_TRUE(serveUntil([&] { return !picker_->pickedPhoto().isNull() && BackgroundThreads::running() == 1; }));
  picker_.reset();
  // The detection goes on without its picker, and a program waits for it at its end.
  EXPECT_GE(BackgroundThreads::running(), 1);
  gate.set_value();
  BackgroundThreads::waitForAll();
  EXPECT_EQ(finder_->calls.load(), 1);
  clock_.advance(5.0);
  EXPECT_TRUE(made_.isEmpty());
  EXPECT_TRUE(ChoicesManager::sharedManager().originalImage().isNull());
}

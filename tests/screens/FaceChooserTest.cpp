#include <QTemporaryDir>

#include "core/engine/ChoicesManager.h"
#include "core/screens/KelvoFaceChooserViewController.h"
#include "core/screens/KelvoImagePicker.h"
#include "platform/BackgroundThreads.h"
#include "platform/ImageLoader.h"
#include "platform/LocalizedTexts.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

// A thumbnail of one flat colour, so that a slot shows whose face it holds.
FaceDetector::FaceInfo faceInfo(RectF bounds, QColor colour, float eyeY) {
  QImage thumb(200, 200, QImage::Format_RGB32);
  thumb.fill(colour);
  FaceDetector::FaceInfo info;
  info.thumbnail = Image(thumb);
  info.bounds = bounds;
  info.leftEyePos = PointF(0.3f, eyeY);
  info.rightEyePos = PointF(0.7f, eyeY);
  info.mouthPos = PointF(0.5f, eyeY + 0.4f);
  return info;
}

std::vector<FaceDetector::FaceInfo> faces(int n) {
  std::vector<FaceDetector::FaceInfo> out;
  for (int i = 0; i < n; ++i)
    out.push_back(faceInfo(RectF(float(i) * 100.0f, 0.0f, 100.0f, 100.0f), QColor::fromHsv(i * 40, 200, 200), 0.3f));
  return out;
}

class FaceChooserTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(temp_.isValid());
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    KelvoImagePicker::setScreenMaker([this](const QString& className, const QString& nib) {
      made_.append(className + ":" + nib);
      return std::shared_ptr<ViewController>(screen("marks"));
    });
    ChoicesManager::sharedManager().reset();
  }
  void TearDown() override {
    ScreenTest::TearDown();
    KelvoImagePicker::setScreenMaker({});
    PrivateTempFolder::setPathForTesting(QString());
    ChoicesManager::sharedManager().reset();
  }
  // The chooser on top of a source screen, as the photo flow pushes it.
  KelvoFaceChooserViewController* show(std::vector<FaceDetector::FaceInfo> infos) {
    auto chooser = std::make_shared<KelvoFaceChooserViewController>(
        ViewController::interfaceName(QStringLiteral("FaceChooserViewController")));
    chooser->setFacesInfos(infos);
    nav_ = showStack(screen("source"));
    nav_->pushViewController(chooser, false);
    clock_.advance(1.0);
    return chooser.get();
  }

  QTemporaryDir temp_;
  QStringList made_;
  NavigationController* nav_ = nullptr;
};

TEST_F(FaceChooserTest, SlotsFollowTheNumberOfFacesAndTheDevice) {
  struct Case {
    const char* profile;
    int faces;
    int slotCount;
    int enabled;
    RectF first;
    RectF last;
  };
  const Case cases[] = {
      // Fewer than three: one centred column of 150 pt slots, 165 pt apart.
      {"phone", 1, 2, 1, RectF(85, 60, 150, 150), RectF(85, 225, 150, 150)},
      {"phone", 2, 2, 2, RectF(85, 60, 150, 150), RectF(85, 225, 150, 150)},
      {"phone-tall", 2, 2, 2, RectF(85, 60, 150, 150), RectF(85, 225, 150, 150)},
      {"tablet", 2, 2, 2, RectF(309, 250, 150, 150), RectF(309, 415, 150, 150)},
      // Three or more: two columns, three rows of 120 pt slots, 135 pt apart.
      {"phone", 3, 6, 3, RectF(32.5f, 60, 120, 120), RectF(167.5f, 330, 120, 120)},
      {"phone", 7, 6, 6, RectF(32.5f, 60, 120, 120), RectF(167.5f, 330, 120, 120)},
      {"tablet", 4, 6, 4, RectF(256.5f, 250, 120, 120), RectF(391.5f, 520, 120, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.profile << " with " << c.faces << " faces");
    useProfile(c.profile);
    KelvoFaceChooserViewController* chooser = show(faces(c.faces));
    const QList<ImageButton*> buttons = chooser->faceButtons();
    ASSERT_EQ(buttons.size(), c.slotCount);
    EXPECT_EQ(buttons.first()->frame(), c.first);
    EXPECT_EQ(buttons.last()->frame(), c.last);
    for (int j = 0; j < buttons.size(); ++j) {
      EXPECT_EQ(buttons[j]->tag(), j);
      EXPECT_EQ(buttons[j]->isEnabled(), j < c.enabled) << j;
      // An empty slot shows only its frame.
      EXPECT_EQ(buttons[j]->image(ControlState::Normal).isNull(), j >= c.enabled) << j;
    }
    EXPECT_EQ(chooser->messageLabel()->text(),
              LocalizedTexts::text(QStringLiteral("face chooser message")).arg(std::min(c.faces, 6)));
    window_.reset();
  }
}

// Three faces over red, green and blue thirds of the photo; the green one is nearest
// the centre, so a crop around the wrong face would show.
TEST_F(FaceChooserTest, TappingTheThirdFaceCropsAroundItAndOpensTheMarkers) {
  QImage photo(900, 300, QImage::Format_RGB32);
  const QColor thirds[] = {Qt::red, Qt::green, Qt::blue};
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 300; ++y)
      for (int x = i * 300; x < (i + 1) * 300; ++x) photo.setPixelColor(x, y, thirds[i]);
  const QString path = PrivateTempFolder::filePath(QStringLiteral("original.jpg"));
  ASSERT_TRUE(photo.save(path, "JPEG", 80));
  std::vector<FaceDetector::FaceInfo> infos;
  for (int i = 0; i < 3; ++i)
    infos.push_back(faceInfo(RectF(float(i) * 300.0f + 75.0f, 75.0f, 150.0f, 150.0f), thirds[i], 0.2f + 0.1f * float(i)));

  const ImageLoadResult saved = ImageLoader::load(path);
  ASSERT_TRUE(saved.ok());
  const QImage expected = FaceDetector::getCroppedImage(saved.image, infos[2].bounds).bitmap();
  const RectF expectedRect = ChoicesManager::sharedManager().faceRect();
  ChoicesManager::sharedManager().reset();
  ChoicesManager::sharedManager().setNoFaceDetected(true);

  KelvoFaceChooserViewController* chooser = show(infos);
  tap(chooser->faceButtons().at(2));
  BackgroundThreads::waitForAll();  // the crop is decoded off the main thread
  clock_.advance(1.0);

  const ChoicesManager& choices = ChoicesManager::sharedManager();
  EXPECT_FALSE(choices.noFaceDetected());
  const QImage cropped = choices.originalImage().bitmap();
  // Decoded around the face at its size, not cut from a whole decode: the same
  // picture within the JPEG's rounding.
  ASSERT_EQ(cropped.size(), expected.size());
  const QColor middle = cropped.pixelColor(cropped.width() / 2, cropped.height() / 2);
  EXPECT_GT(middle.blue(), 200);
  EXPECT_LT(middle.green(), 60);
  EXPECT_EQ(choices.faceRect(), expectedRect);
  EXPECT_EQ(choices.eyeLPos(), PointF(0.3f, 0.4f));
  EXPECT_EQ(choices.eyeRPos(), PointF(0.7f, 0.4f));
  EXPECT_EQ(choices.mouthPos(), PointF(0.5f, 0.8f));
  EXPECT_EQ(made_, QStringList{"MarksViewController:MarksViewController"});
  EXPECT_EQ(nav_->viewControllers().size(), 3u);
  // Coming back to choose again crops from the same copy.
  EXPECT_TRUE(QFile::exists(path));
}

// Without the copy the markers would open on whatever photo the session held: the
// person is told and stays with the faces.
TEST_F(FaceChooserTest, WithoutThePhotoCopyThePersonIsToldAndStays) {
  ChoicesManager::sharedManager().setNoFaceDetected(true);
  ChoicesManager::sharedManager().setEyeLPos(PointF(0.1f, 0.1f));
  KelvoFaceChooserViewController* chooser = show(faces(2));
  tap(chooser->faceButtons().at(1));
  BackgroundThreads::waitForAll();
  clock_.advance(1.0);
  EXPECT_TRUE(ChoicesManager::sharedManager().noFaceDetected());
  EXPECT_EQ(ChoicesManager::sharedManager().eyeLPos(), PointF(0.1f, 0.1f));
  EXPECT_TRUE(made_.isEmpty());
  EXPECT_EQ(nav_->topViewController(), chooser);
  const QList<AlertView*> alerts = window_->findChildren<AlertView*>();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.front()->message(), LocalizedTexts::text("photo copy unreadable text"));
  // The faces can be tapped again.
  EXPECT_TRUE(chooser->view()->userInteractionEnabled());
}

TEST_F(FaceChooserTest, BackReturnsToTheSource) {
  KelvoFaceChooserViewController* chooser = show(faces(3));
  tap(chooser->backButton());
  clock_.advance(1.0);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_TRUE(made_.isEmpty());
}

}  // namespace

// The product's markers screen: its default markers, and the screen drawn over the
// sample portrait on the phone and the tablet (saved to $TARVEK_SCREENSHOT_DIR when
// set, for a look).
#include <QDir>
#include <QTemporaryDir>

#include "../screens/MarkersTestClock.h"
#include "app/MarksViewController.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetector.h"
#include "platform/ImageLoader.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

class MarksViewControllerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Scheduler::setCurrent(&clock_);
  }
  void TearDown() override {
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setFaceRect(RectF::null());
    ScreenTest::TearDown();
  }
  MarkersTestClock clock_;
};

TEST_F(MarksViewControllerTest, ShowsEyesMouthAndChinByDefault) {
  MarksViewController marks;
  EXPECT_EQ(marks.markersType(), QStringList({"eyes", "mouth", "chin"}));
  EXPECT_EQ(marks.nibName(), QStringLiteral("MarksViewController"));
  useProfile("tablet");
  EXPECT_EQ(MarksViewController().nibName(), QStringLiteral("MarksViewController-iPad"));
}

TEST_F(MarksViewControllerTest, DrawsTheSamplePortraitWithItsMarkers) {
  const ImageLoadResult sample = ImageLoader::load(QDir(ResourceLoader::root()).filePath("sample/astronaut.png"));
  ASSERT_TRUE(sample.ok());
  QTemporaryDir temp;
  for (const char* profile : {"phone", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    ChoicesManager& choices = ChoicesManager::sharedManager();
    // The sample's face, measured by hand, with the eyes and mouth as fractions of it.
    choices.setOriginalImage(FaceDetector::getCroppedImage(sample.image, RectF(165, 60, 120, 130)));
    const RectF R = choices.faceRect();
    ASSERT_FALSE(R.isEmpty());
    choices.setEyeLPos(PointF(0.33f, 0.40f));
    choices.setEyeRPos(PointF(0.67f, 0.40f));
    choices.setMouthPos(PointF(0.49f, 0.65f));
    auto marks = std::make_shared<MarksViewController>();
    showStack(marks);
    clock_.advance(1.0);
    const QImage shot = window_->renderImage();
    ASSERT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("TARVEK_SCREENSHOT_DIR", temp.path());
    EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("markers-%1.png").arg(profile))));
    // The eye markers sit on the photo's eyes: inside the face rectangle, on screen.
    const PointF eye = marks->pointerEyeL()->center();
    EXPECT_GT(eye.x, R.x() * marks->imageScale());
    EXPECT_LT(eye.y, R.maxY() * marks->imageScale());
    window_.reset();
  }
}

}  // namespace

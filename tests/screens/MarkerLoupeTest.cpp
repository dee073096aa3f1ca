// MarkerLoupeView: scale and framing, the photo under the finger at its centre, the
// show and hide animations with the bubble, and the pointer picture's transform.
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include "core/screens/MarkerLoupeView.h"
#include "platform/ResourceLoader.h"
#include "MarkersTestClock.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

// A photo whose colour tells where a pixel came from: red = x / 4, green = y / 4.
QImage codedPhoto(int w, int h) {
  // With a 640 x 960 photo, x / 4 peaks at 159 and y / 4 at 239, so the modulo never wraps and
  // each channel maps back to one 4-pixel band.
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x / 4) % 256, (y / 4) % 256, 90));
  return image;
}

class MarkerLoupeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // From here on, animations move only when a test calls clock_.advance.
    Scheduler::setCurrent(&clock_);
    ASSERT_TRUE(resources_.isValid());
    QDir(resources_.path()).mkpath("images");
    // A square 100 x 100 lens and a 60 x 20 bubble; no pointer picture, so the
    // centre shows the photo alone.
    QImage mask(100, 100, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::white);
    ASSERT_TRUE(mask.save(resources_.filePath("images/test-mask.png")));
    QImage bubble(60, 20, QImage::Format_ARGB32_Premultiplied);
    bubble.fill(Qt::red);
    ASSERT_TRUE(bubble.save(resources_.filePath("images/adjust-loupe-message.png")));
    // The loupe's images now load from the temporary folder. TearDown clears the root again.
    ResourceLoader::setRoot(resources_.path());
    useProfile("phone");
    root_ = std::make_unique<View>(RectF(0, 0, 320, 480), nullptr);
  }
  void TearDown() override {
    root_.reset();
    ResourceLoader::setRoot(QString());
    ScreenTest::TearDown();
  }
  MarkerLoupeView* makeLoupe(const QImage& photo) {
    auto* loupe = new MarkerLoupeView(Image(photo), "test-mask.png", "none.png", "none.png");
    // The loupe joins the root before its message view is made, and the bubble ends up with the
    // root as its parent, as the framing test checks.
    root_->addSubview(loupe);
    loupe->createMessageView();
    return loupe;
  }

  QTemporaryDir resources_;
  std::unique_ptr<View> root_;
  MarkersTestClock clock_;
};

TEST_F(MarkerLoupeTest, ShowsThePhotoAtThePreviewScale) {
  MarkerLoupeView* loupe = makeLoupe(codedPhoto(640, 960));
  // A 640 x 960 photo in the 320 x 480 root gives scale 2 and a 320 x 480 point size. The frame
  // takes the 100 x 100 mask's size.
  EXPECT_FLOAT_EQ(loupe->imageScale(), 2.0f);
  EXPECT_EQ(loupe->imageSize(), SizeF(320.0f, 480.0f));
  EXPECT_EQ(loupe->frame(), RectF(0, 0, 100, 100));
}

TEST_F(MarkerLoupeTest, FramesItselfAndTheBubbleAboveTheFinger) {
  MarkerLoupeView* loupe = makeLoupe(codedPhoto(640, 960));
  loupe->setPosition(PointF(160.0f, 300.0f));
  // For a finger at (160, 300) the lens is centred on x and sits with its centre at (160, 225), 75
  // points above the finger. The 60 x 20 bubble is centred on x at 130 and spans y 160 to 180.
  EXPECT_EQ(loupe->frame(), RectF(110, 175, 100, 100));
  EXPECT_EQ(loupe->messageView()->frame(), RectF(130, 160, 60, 20));
  EXPECT_EQ(loupe->messageView()->parentWidget(), root_.get());
}

TEST_F(MarkerLoupeTest, CentreShowsThePhotoUnderTheFinger) {
  MarkerLoupeView* loupe = makeLoupe(codedPhoto(640, 960));
  struct Case {
    PointF finger;
    QPoint offset;  // from the lens's centre, points
  };
  const Case cases[] = {{PointF(160, 300), QPoint(0, 0)}, {PointF(60, 100), QPoint(20, -30)},
                        {PointF(250, 400), QPoint(-35, 10)}};
  for (const Case& c : cases) {
    loupe->setPosition(c.finger);
    const QImage shot = AppWindow::renderImage(loupe, 1.0f);
    const QRgb seen = shot.pixel(50 + c.offset.x(), 50 + c.offset.y());
    // The photo pixel at (finger + offset) x imageScale.
    const int px = static_cast<int>(2 * (c.finger.x + c.offset.x()));
    const int py = static_cast<int>(2 * (c.finger.y + c.offset.y()));
    EXPECT_NEAR(qRed(seen), (px / 4) % 256, 2) << c.finger.x << "," << c.finger.y;
    EXPECT_NEAR(qGreen(seen), (py / 4) % 256, 2) << c.finger.x << "," << c.finger.y;
  }
}

TEST_F(MarkerLoupeTest, ShowGrowsInThenFadesTheBubbleIn) {
  MarkerLoupeView* loupe = makeLoupe(codedPhoto(640, 960));
  loupe->setHidden(true);
  loupe->show();
  EXPECT_TRUE(loupe->isShowing());
  EXPECT_FALSE(loupe->isHidden());
  EXPECT_EQ(loupe->transform(), ViewTransform::translation(0.0f, -30.0f));
  // Mid-animation, the shown transform is still scaled down and the bubble stays hidden.
  clock_.advance(0.15);
  EXPECT_LT(loupe->presentedTransform().scaleX, 1.0f);
  EXPECT_TRUE(loupe->messageView()->isHidden());
  // By 0.35 s the lens has reached its final raised position and the bubble appears. It then fades
  // in, reaching full alpha by 0.75 s.
  clock_.advance(0.2);
  EXPECT_EQ(loupe->presentedTransform(), ViewTransform::translation(0.0f, -30.0f));
  EXPECT_FALSE(loupe->messageView()->isHidden());
  clock_.advance(0.4);
  EXPECT_FLOAT_EQ(loupe->messageView()->presentedAlpha(), 1.0f);

  loupe->hide();
  // Hiding drops the bubble at once. The lens then fades out while shrinking to half scale.
  EXPECT_TRUE(loupe->messageView()->isHidden());
  clock_.advance(0.3);
  EXPECT_FLOAT_EQ(loupe->presentedAlpha(), 0.0f);
  EXPECT_EQ(loupe->presentedTransform(), ViewTransform::scale(0.5f, 0.5f));
}

TEST_F(MarkerLoupeTest, HiddenBeforeTheShowEndsNeverShowsItsBubble) {
  MarkerLoupeView* loupe = makeLoupe(codedPhoto(640, 960));
  loupe->show();
  clock_.advance(0.1);
  // Hiding at 0.1 s interrupts the show before the bubble's turn. After a full second the bubble
  // is still hidden with zero alpha.
  loupe->hide();
  clock_.advance(1.0);
  EXPECT_TRUE(loupe->messageView()->isHidden());
  EXPECT_FLOAT_EQ(loupe->messageView()->alpha(), 0.0f);
}

TEST_F(MarkerLoupeTest, PointerPictureTurnsAndMirrors) {
  MarkerLoupeView* loupe = makeLoupe(codedPhoto(640, 960));
  loupe->setRotation(0.25f);
  EXPECT_EQ(loupe->pointerTransform(), ViewTransform::rotationBy(0.25f));
  loupe->setInvert(true);
  // Turning invert on changes the pointer transform but keeps the 0.25 turn. Turning it off
  // returns exactly the plain rotation.
  EXPECT_EQ(loupe->pointerTransform(), (ViewTransform{0.0f, 0.0f, -1.0f, 1.0f, 0.25f}));
  loupe->setInvert(false);
  EXPECT_EQ(loupe->pointerTransform(), ViewTransform::rotationBy(0.25f));
}

}  // namespace

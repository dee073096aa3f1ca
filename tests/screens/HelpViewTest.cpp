// HelpView: its resting and hidden frames, the picture slots and the slide in and
// out in virtual time.
#include <QLabel>

#include "core/screens/HelpView.h"
#include "MarkersTestClock.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

// Every test starts from the same state: the fixture's own MarkersTestClock drives the animations,
// the phone profile is in use, and a 60 point tall HelpView sits at the top of a 320 x 480 root
// view.
class HelpViewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // With the clock as the current scheduler, animations only move when clock_.advance is called,
    // so each test can inspect a slide at a chosen moment.
    Scheduler::setCurrent(&clock_);
    useProfile("phone");
    root_ = std::make_unique<View>(RectF(0, 0, 320, 480), nullptr);
    help_ = new HelpView(RectF(0, 0, 320, 60));
    root_->addSubview(help_);
  }
  void TearDown() override {
    // The root view and the help view under it are released before the base class tears down.
    root_.reset();
    ScreenTest::TearDown();
  }
  static Image picture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    return Image(image);
  }
  std::unique_ptr<View> root_;
  MarkersTestClock clock_;
  HelpView* help_ = nullptr;
};

TEST_F(HelpViewTest, StartsOutOfSightAboveTheScreen) {
  EXPECT_EQ(help_->initFrame(), RectF(0, 0, 320, 60));
  // The hidden frame is the resting frame moved up by its own height: y goes from 0 to -60, so the
  // view sits just above the screen.
  EXPECT_EQ(help_->frame(), RectF(0, -60, 320, 60));
  EXPECT_FLOAT_EQ(help_->alpha(), 0.0f);
  // 60 point margins on each side leave the message 200 points of the 320 point width (60 + 200 +
  // 60).
  EXPECT_EQ(help_->message()->geometry(), QRect(60, -4, 200, 60));
  EXPECT_EQ(help_->backgroundColor(), QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.8f));
}

TEST_F(HelpViewTest, PictureSlotsAreReservedEvenWithoutAPicture) {
  help_->setMessage(QStringLiteral("Drag the markers"));
  // A null left picture still reserves a 71 x 71 slot. The height grows to 80, and each slot is
  // centred in it: (80 - 71) / 2 = 4.5. The right slot starts at 320 - 8 - 71 = 241, which leaves
  // the message 241 - 79 = 162 points between the slots.
  help_->setImageLeft(Image(), picture(64, 64));
  EXPECT_FLOAT_EQ(help_->initFrame().height(), 80.0f);
  EXPECT_EQ(help_->leftImageView()->frame(), RectF(8.0f, 4.5f, 71.0f, 71.0f));
  EXPECT_EQ(help_->rightImageView()->frame(), RectF(241.0f, 4.5f, 71.0f, 71.0f));
  EXPECT_EQ(help_->message()->geometry(), QRect(79, 0, 162, 80));
  EXPECT_EQ(help_->message()->text(), QStringLiteral("Drag the markers"));
  // A second call keeps the same two views.
  ImageView* left = help_->leftImageView();
  help_->setImageLeft(picture(64, 64), picture(64, 64));
  EXPECT_EQ(help_->leftImageView(), left);
  EXPECT_FALSE(left->image().isNull());
}

TEST_F(HelpViewTest, SlidesInThenOutInVirtualTime) {
  help_->setImageLeft(Image(), picture(64, 64));
  help_->setHidden(true);
  // Opening shows the view at once. After 0.1 s it is partway down, and after 0.3 s in all it
  // rests at y 0 with full alpha.
  help_->openMessageWithDelay(true);
  EXPECT_FALSE(help_->isHidden());
  clock_.advance(0.1);
  const RectF halfway = help_->presentedFrame();
  EXPECT_GT(halfway.y(), -80.0f);
  EXPECT_LT(halfway.y(), 0.0f);
  clock_.advance(0.2);
  EXPECT_EQ(help_->presentedFrame(), RectF(0, 0, 320, 80));
  EXPECT_FLOAT_EQ(help_->presentedAlpha(), 1.0f);

  // While it slides back up the view stays visible, and it is hidden only once it reaches y -80.
  help_->closeMessage();
  EXPECT_FALSE(help_->isHidden());
  clock_.advance(0.3);
  EXPECT_EQ(help_->presentedFrame(), RectF(0, -80, 320, 80));
  EXPECT_TRUE(help_->isHidden());
}

TEST_F(HelpViewTest, ClosingTwiceLeavesItHidden) {
  help_->openMessageWithDelay(false);
  clock_.advance(0.3);
  help_->closeMessage();
  clock_.advance(0.05);
  // The second close comes 0.05 s into the first slide. Only the final state is checked: hidden,
  // with alpha 0.
  help_->closeMessage();
  clock_.advance(0.5);
  EXPECT_TRUE(help_->isHidden());
  EXPECT_FLOAT_EQ(help_->alpha(), 0.0f);
}

}  // namespace

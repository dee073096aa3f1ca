// Pointer: its picture per type and device, the drag arithmetic, the loupe it drives
// and the callbacks it sends.
#include <QStringList>

#include "core/screens/MarkerLoupeView.h"
#include "core/screens/Pointer.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

// Logs each callback as text, with moves carrying the centre at that moment, so order and values
// are checked as one list.
class RecordingDelegate : public PointerDelegate {
 public:
  void pointerTouched(Pointer*) override { calls << "touched"; }
  void pointerMoved(Pointer* p) override { calls << QStringLiteral("moved %1,%2").arg(p->center().x).arg(p->center().y); }
  void pointerEnd(Pointer*) override { calls << "end"; }
  QStringList calls;
};

// Every pointer and loupe added to root_ is released with it in TearDown.
class PointerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    root_ = std::make_unique<View>(RectF(0, 0, 320, 480), nullptr);
  }
  void TearDown() override {
    root_.reset();
    ScreenTest::TearDown();
  }
  std::unique_ptr<View> root_;
};

struct PictureCase {
  const char* profile;
  const char* type;
  const char* picture;
};

TEST_F(PointerTest, PicturePerTypeAndDevice) {
  // Phones use the plain name for the eye and pointer_<type>.png otherwise. Tablets use
  // pointer-<type>-ipad.png. The 1x profiles pick the same names, and an unknown type comes back
  // unchanged.
  const PictureCase cases[] = {
      {"phone", "eye", "pointer.png"},           {"tablet", "eye", "pointer-eye-ipad.png"},
      {"phone", "chin", "pointer_chin.png"},     {"tablet", "chin", "pointer-chin-ipad.png"},
      {"phone", "mouth", "pointer_mouth.png"},   {"tablet", "mouth", "pointer-mouth-ipad.png"},
      {"phone", "ear", "pointer_ear.png"},       {"tablet", "ear", "pointer-ear-ipad.png"},
      {"phone-1x", "eyebrow", "pointer_eyebrow.png"}, {"tablet-1x", "eyebrow", "pointer-eyebrow-ipad.png"},
      {"phone", "nose", "pointer_nose.png"},     {"tablet", "nose", "pointer-nose-ipad.png"},
      {"phone", "my-marker", "my-marker"},       {"tablet", "my-marker", "my-marker"},
  };
  for (const PictureCase& c : cases) {
    useProfile(c.profile);
    EXPECT_EQ(Pointer::pictureNameForType(c.type), QString::fromLatin1(c.picture)) << c.profile << " " << c.type;
  }
}

TEST_F(PointerTest, IsFramedAtItsPictureSize) {
  Pointer pointer(QStringLiteral("mouth"));
  ASSERT_FALSE(pointer.image().isNull());
  // The frame takes the picture's size, so a pointer is only as big as its image.
  EXPECT_EQ(pointer.frame().size, pointer.image().size());
  EXPECT_TRUE(pointer.userInteractionEnabled());
}

TEST_F(PointerTest, DragKeepsTheWholePointOffsetFromTheFinger) {
  auto* pointer = new Pointer(QStringLiteral("eye"));
  root_->addSubview(pointer);
  pointer->setCenter(PointF(50.0f, 80.0f));
  RecordingDelegate delegate;
  pointer->setDelegate(&delegate);

  // 3.6 points left of the centre and 2.5 below it.
  pointer->touchesBegan(PointF(46.4f, 82.5f));
  // The offsets are whole points cut toward zero: 50 - 46.4 = 3.6 becomes 3, and 80 - 82.5 = -2.5
  // becomes -2.
  EXPECT_EQ(pointer->touchDecalX(), 3);
  EXPECT_EQ(pointer->touchDecalY(), -2);
  pointer->touchesMoved(PointF(100.0f, 200.7f));
  EXPECT_FLOAT_EQ(pointer->center().x, 103.1f);
  EXPECT_FLOAT_EQ(pointer->center().y, 198.1f);
  pointer->touchesEnded();
  // A single move reports once, between the touch and the end.
  EXPECT_EQ(delegate.calls, QStringList({"touched", "moved 103.1,198.1", "end"}));
}

TEST_F(PointerTest, DrivesItsLoupeAndComesToTheFront) {
  auto* pointer = new Pointer(QStringLiteral("eye"));
  auto* other = new Pointer(QStringLiteral("mouth"));
  root_->addSubview(pointer);
  root_->addSubview(other);
  QImage photo(640, 960, QImage::Format_ARGB32_Premultiplied);
  photo.fill(Qt::gray);
  auto* loupe = new MarkerLoupeView(Image(photo), "adjust-loupe-mask.png", "adjust-loupe-overlay.png", "pointer.png");
  root_->addSubview(loupe);
  loupe->createMessageView();
  pointer->setLoupe(loupe);
  pointer->setMessageText(QStringLiteral("Left eye"));
  pointer->setCenter(PointF(100.0f, 200.0f));

  pointer->touchesBegan(PointF(100.0f, 200.0f));
  // Touching raises the pointer above the later-added pointer among root_'s children.
  EXPECT_EQ(root_->children().indexOf(pointer) > root_->children().indexOf(other), true);
  EXPECT_TRUE(loupe->isShowing());
  EXPECT_EQ(loupe->messageLabel()->text(), QStringLiteral("Left eye"));
  // On touch, the loupe shows with the pointer's message text and is centred on the finger's x.
  EXPECT_FLOAT_EQ(loupe->frame().midX(), 100.0f);
  pointer->touchesMoved(PointF(150.0f, 220.0f));
  EXPECT_FLOAT_EQ(loupe->frame().midX(), 150.1f);
  pointer->touchesCancelled();
  // A cancelled touch hides the loupe just as an ended one would.
  EXPECT_FALSE(loupe->isShowing());
}

TEST_F(PointerTest, ForgetsADelegateThatIsGone) {
  Pointer pointer(QStringLiteral("eye"));
  {
    RecordingDelegate delegate;
    pointer.setDelegate(&delegate);
  }
  pointer.touchesBegan(PointF(1.0f, 1.0f));
  pointer.touchesEnded();
  // The pointer has dropped the gone delegate, so the touches after its scope never call it.
  EXPECT_EQ(pointer.delegate(), nullptr);
}

TEST_F(PointerTest, InvertMirrorsAndRotationKeepsTheMirror) {
  Pointer pointer(QStringLiteral("ear"));
  pointer.rotateTo(0.3f);
  EXPECT_EQ(pointer.transform(), ViewTransform::rotationBy(0.3f));
  // Inverting replaces the 0.3 turn with a plain horizontal mirror.
  pointer.invert();
  EXPECT_TRUE(pointer.isInverted());
  EXPECT_EQ(pointer.transform(), ViewTransform::scale(-1.0f, 1.0f));
  // Rotating after the invert keeps the mirror and adds the turn back.
  pointer.rotateTo(0.3f);
  EXPECT_EQ(pointer.transform(), (ViewTransform{0.0f, 0.0f, -1.0f, 1.0f, 0.3f}));
}

}  // namespace

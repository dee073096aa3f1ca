// The desktop window around the application's window: it opens at a size that suits
// the screen, scales the whole screen with the frame at the profile's proportions,
// and passes real clicks and keys on at that scale.
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTest>

#include "ScreenTestSupport.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowFrame.h"

namespace {

// Examples: 320×480 on 1280×1100 doubles to 640×960, and 768×1024 on 800×600 opens at 405×540. It
// never goes below half: 320×480 on 100×100 still opens at 160×240. With no known screen, the size
// in points is used as it is.
TEST(WindowFrameSize, OpensAtAScaleThatSuitsTheScreen) {
  struct Case {
    const char* name;
    SizeF points;
    QSize available;
    QSize expected;
  };
  const Case cases[] = {
      {"phone on a tall screen: twice", SizeF(320, 480), QSize(1280, 1100), QSize(640, 960)},
      {"tall phone on a tall screen: one and a half", SizeF(320, 568), QSize(1280, 1100), QSize(480, 852)},
      {"phone on a laptop", SizeF(320, 480), QSize(1366, 740), QSize(400, 600)},
      {"tablet on a tall screen: a little smaller", SizeF(768, 1024), QSize(1280, 1100), QSize(743, 990)},
      {"tablet on a small screen", SizeF(768, 1024), QSize(800, 600), QSize(405, 540)},
      {"never below half", SizeF(320, 480), QSize(100, 100), QSize(160, 240)},
      {"no screen known", SizeF(320, 568), QSize(), QSize(320, 568)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowFrame::openingSize(c.points, c.available), c.expected);
  }
  // Half the points size in each dimension.
  EXPECT_EQ(WindowFrame::minimumSizeFor(SizeF(768, 1024)), QSize(384, 512));
}

// Builds its own window without showing it, so the WindowFrame can be made around it before
// makeKeyAndVisible.
class WindowFrameTest : public ScreenTest {
 protected:
  // A screen with one button, its presses counted, in a frame.
  ImageButton* buttonOnScreen(bool pressedByEscape) {
    auto a = screen("A");
    window_ = std::make_unique<AppWindow>();
    window_->setRootViewController(std::make_shared<NavigationController>(a));
    auto* button = new ImageButton(a->view());
    button->setTitle("Back");
    button->setFrame(RectF(20, 200, 100, 60));
    button->setPressedByEscape(pressedByEscape);
    button->show();
    // Captures this so each press is counted in presses_.
    QObject::connect(button, &ImageButton::touchUpInside, [this] { ++presses_; });
    return button;
  }
  // The frame goes before the base TearDown destroys window_, the window it wraps.
  void TearDown() override {
    frame_.reset();
    ScreenTest::TearDown();
  }
  std::unique_ptr<WindowFrame> frame_;
  int presses_ = 0;
};

TEST_F(WindowFrameTest, TheScreenScalesWithTheFrameAndTakesClicksWhereItShows) {
  useProfile("phone");
  ImageButton* button = buttonOnScreen(false);
  frame_ = std::make_unique<WindowFrame>(window_.get());
  window_->makeKeyAndVisible();
  ASSERT_TRUE(frame_->isVisible()) << "the frame did not show with the window";
  // Showing the app window shows the frame, which the window reports as its desktop window.
  EXPECT_EQ(window_->desktopWindow(), frame_.get());
  for (const QSize size : {QSize(960, 960), QSize(320, 900), QSize(640, 960)}) {
    SCOPED_TRACE(size.width());
    frame_->resize(size);
    QCoreApplication::processEvents();
    // The scale keeps the profile's proportions. For 960×960 it is min(960/320, 960/480) = 2; for
    // 320×900 it is min(1, 1.875) = 1.
    const double expected = std::min(size.width() / 320.0, size.height() / 480.0);
    EXPECT_NEAR(frame_->scale(), expected, 1e-6) << "not at the profile's proportions";
    // The whole screen is in the frame, centred.
    const QPoint topLeft = frame_->mapFromAppWindow(QPoint(0, 0));
    const QPoint bottomRight = frame_->mapFromAppWindow(QPoint(319, 479));
    EXPECT_TRUE(frame_->rect().contains(topLeft) && frame_->rect().contains(bottomRight));
    // Centred: the left margin equals the right within 2 pixels. At 960×960 and scale 2 the
    // 640-wide screen leaves 160 each side.
    EXPECT_NEAR(topLeft.x(), size.width() - 1 - bottomRight.x(), 2);
    const int before = presses_;
    // The button's centre in app-window coordinates, mapped through the frame's scale and offset.
    QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      frame_->mapFromAppWindow(button->mapTo(window_.get(), button->rect().center())));
    EXPECT_EQ(presses_, before + 1) << "a click where the button shows missed it";
    // Where the button would be unscaled, there is none.
    if (expected > 1.5) {
      QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(25, 205));
      EXPECT_EQ(presses_, before + 1);
    }
  }
  // Half the phone's 320×480 points.
  EXPECT_EQ(frame_->minimumSize(), QSize(160, 240));
}

TEST_F(WindowFrameTest, KeysReachTheScreenThroughTheFrame) {
  useProfile("phone");
  // Marked to be pressed by Escape, so the key press must travel through the frame to the screen.
  buttonOnScreen(true);
  frame_ = std::make_unique<WindowFrame>(window_.get());
  window_->makeKeyAndVisible();
  frame_->resize(640, 960);
  QCoreApplication::processEvents();
  QTest::keyClick(frame_->windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(presses_, 1) << "Escape did not press the back button";

  // Ctrl+Q closes the frame. Quitting on the last closed window is turned off so the test
  // application keeps running, then restored.
  const bool quits = QGuiApplication::quitOnLastWindowClosed();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_FALSE(frame_->isVisible()) << "Ctrl+Q left the desktop window open";
  QGuiApplication::setQuitOnLastWindowClosed(quits);
}

// Labels carry a soft shadow and views fade or stay half-seen; both are graphics
// effects of child widgets, which must show in the frame as in the window itself.
TEST_F(WindowFrameTest, ShadowedTextsAndHalfSeenViewsShowInTheFrame) {
  useProfile("phone");
  ImageButton* button = buttonOnScreen(false);
  QWidget* page = button->parentWidget();
  // Black 24-pixel text with a faint white shadow, drawn through a graphics effect.
  auto* label = new QLabel(QStringLiteral("MMMMMMMMMM"), page);
  label->setGeometry(20, 300, 200, 40);
  QFont font = label->font();
  font.setPixelSize(24);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  auto* shadow = new QGraphicsDropShadowEffect(label);
  shadow->setColor(QColor(255, 255, 255, 100));
  shadow->setOffset(0.0, -1.0);
  shadow->setBlurRadius(0.0);
  label->setGraphicsEffect(shadow);
  label->show();
  // Blue at half opacity, so its colour must blend with what lies below.
  auto* halfSeen = new View(RectF(150, 380, 100, 40), page);
  halfSeen->setBackgroundColor(Qt::blue);
  halfSeen->setAlpha(0.5f);
  halfSeen->show();
  frame_ = std::make_unique<WindowFrame>(window_.get());
  window_->makeKeyAndVisible();

  for (const QSize size : {QSize(640, 960), QSize(600, 900), QSize(320, 480)}) {
    SCOPED_TRACE(size.width());
    frame_->resize(size);
    QCoreApplication::processEvents();
    // What the frame's viewport actually paints at this size.
    const QImage shown = frame_->viewport()->grab().toImage();
    const auto at = [&](QWidget* w, QPoint p) { return shown.pixelColor(frame_->mapFromAppWindow(w->mapTo(window_.get(), p))); };
    int dark = 0;
    for (int x = 0; x < 200; x += 2)
      for (int y = 5; y < 35; ++y) dark += at(label, QPoint(x, y)).lightness() < 80;
    EXPECT_GT(dark, 40) << "the shadowed label's text is not drawn";
    const QColor half = at(halfSeen, QPoint(50, 20));
    EXPECT_GT(half.blue(), 200) << "the half-seen view is not drawn";
    // An opaque blue would have red near 0. Red between 100 and 160 shows the blue blended with
    // the lighter area below.
    EXPECT_TRUE(half.red() > 100 && half.red() < 160) << "the half-seen view is not half seen: red " << half.red();
  }
}

TEST_F(WindowFrameTest, PicturesShowAtThePixelsOfTheFrame) {
  useProfile("phone");
  ImageButton* button = buttonOnScreen(false);
  // A picture of two pixels a point with a line one pixel wide: at twice the points the
  // frame shows the line as sharp as the picture, neither doubled nor smeared.
  QImage bitmap(40, 40, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  // A black column at pixel 21. At 2 pixels a point the 40×40 bitmap is 20×20 points.
  for (int y = 0; y < 40; ++y) bitmap.setPixelColor(21, y, Qt::black);
  auto* picture = new ImageView(Image(bitmap, ImageOrientation::Up, 2.0f), button->parentWidget());
  // 20×20 points at frame scale 2 is 40×40 frame pixels, so each bitmap pixel should land on
  // exactly one frame pixel.
  picture->setFrame(RectF(40, 100, 20, 20));
  picture->show();
  frame_ = std::make_unique<WindowFrame>(window_.get());
  window_->makeKeyAndVisible();
  frame_->resize(640, 960);
  QCoreApplication::processEvents();
  // Twice: the second paint copies what the first prepared.
  for (int paint = 0; paint < 2; ++paint) {
    SCOPED_TRACE(paint);
    const QImage shown = frame_->viewport()->grab().toImage();
    const QPoint origin = frame_->mapFromAppWindow(picture->mapTo(window_.get(), QPoint(0, 0)));
    // Lightness along row 20 of the picture, measured in frame pixels from its origin.
    const auto lightness = [&](int x) { return shown.pixelColor(origin + QPoint(x, 20)).lightness(); };
    EXPECT_LT(lightness(21), 60) << "the line is not drawn at its pixel";
    EXPECT_GT(lightness(20), 200) << "the line spreads to its left";
    EXPECT_GT(lightness(22), 200) << "the line spreads to its right";
  }
}

}  // namespace

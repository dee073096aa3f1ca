// The live screen's small views: the record button's places, slide and blink on
// virtual time and a real click on it; the message bubble's places; the recording
// time labels; and the views as drawn on each device (TARVEK_RENDER_DIR set: saved
// to PNG for a look).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/LiveVideo/LiveMessageView.h"
#include "core/LiveVideo/RecordButton.h"
#include "core/LiveVideo/TimerView.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenTestSupport.h"
#include "screens/MarkersTestClock.h"
#include "tests/LiveVideo/DrawnScreenChecks.h"

namespace {

PointF centre(const RectF& r) { return PointF(r.midX(), r.midY()); }

class LiveViewsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Scheduler::setCurrent(&clock_);
  }
  // A shown window holding a screen-sized view, for the views under test.
  View* showScreen() {
    window_ = std::make_unique<AppWindow>();
    auto* screen = new View(RectF(PointF(), DeviceProfile::current().screenBounds), nullptr);
    screen->setBackgroundColor(QColor(40, 60, 80));
    window_->addSubview(screen);
    window_->makeKeyAndVisible();
    return screen;
  }
  static qint64 shownPicture(const RecordButton& b) { return b.image(ControlState::Normal).bitmap().cacheKey(); }

  MarkersTestClock clock_;
};

TEST_F(LiveViewsTest, TimerShowsMinutesAndSeconds) {
  TimerView timer;
  EXPECT_EQ(timer.frame(), RectF(0, 0, 75, 30));
  EXPECT_EQ(timer.timeLabel()->text(), QStringLiteral("00:00"));
  const std::pair<double, const char*> cases[] = {
      {0, "00:00"},      {9.99, "00:09"},    {59.999, "00:59"},  {60, "01:00"},     {61.5, "01:01"},
      {600, "10:00"},    {3599.9, "59:59"},  {3600, "60:00"},    {5999, "99:59"},   {6000, "100:00"},
      {-1, "00:00"},     {std::nan(""), "00:00"},
  };
  for (const auto& [seconds, label] : cases) {
    timer.setTime(seconds);
    EXPECT_EQ(timer.timeLabel()->text(), QString::fromLatin1(label)) << seconds;
  }
}

TEST_F(LiveViewsTest, RecordButtonRestsWhereTheDeviceWantsIt) {
  struct Case {
    const char* profile;
    PointF shown, hidden;  // for the 64 x 64 point button
  };
  const Case cases[] = {
      {"phone", {278, 438}, {278, 512}},        // slides straight up at the bottom right
      {"phone-1x", {278, 438}, {278, 512}},
      {"phone-tall", {160, 526}, {160, 600}},   // bottom middle
      {"tablet", {726, 512}, {800, 512}},       // right edge, beyond it when hidden
  };
  for (const Case& c : cases) {
    useProfile(c.profile);
    RecordButton button;
    ASSERT_EQ(button.frame().size, SizeF(64, 64)) << c.profile;
    button.hideAnimated(false);
    EXPECT_EQ(button.center(), c.hidden) << c.profile;
    button.showAnimated(false);
    EXPECT_EQ(button.center(), c.shown) << c.profile;
  }
}

TEST_F(LiveViewsTest, RecordButtonSlidesInAndAClickReachesIt) {
  useProfile("phone");
  View* screen = showScreen();
  auto* button = new RecordButton;
  screen->addSubview(button);
  button->hideAnimated(false);
  button->showAnimated(true);
  clock_.advance(0.25);
  const RectF halfway = button->presentedFrame();
  EXPECT_GT(halfway.midY(), 438.0f);
  EXPECT_LT(halfway.midY(), 512.0f);
  EXPECT_FLOAT_EQ(halfway.midX(), 278.0f);
  clock_.advance(0.3);
  EXPECT_EQ(button->presentedFrame(), RectF(246, 406, 64, 64));

  QSignalSpy clicks(button, &ImageButton::touchUpInside);
  const QPoint where = button->mapTo(window_.get(), button->rect().center());
  QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, where);
  EXPECT_EQ(clicks.count(), 1);
  // A click beside it is not its click.
  QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, where - QPoint(80, 0));
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(LiveViewsTest, RecordButtonBlinksEveryHalfSecondWhileRecording) {
  RecordButton button;
  const qint64 on = button.imageOn().bitmap().cacheKey();
  const qint64 off = button.imageOff().bitmap().cacheKey();
  ASSERT_NE(on, off);
  EXPECT_EQ(shownPicture(button), off);
  button.startRecord();
  EXPECT_TRUE(button.lightOn());
  EXPECT_EQ(shownPicture(button), on);
  // The first tick turns the light off, then it alternates.
  const qint64 expected[] = {off, on, off, on};
  for (qint64 picture : expected) {
    clock_.advance(0.49);
    const qint64 before = shownPicture(button);
    clock_.advance(0.01);
    EXPECT_NE(shownPicture(button), before);
    EXPECT_EQ(shownPicture(button), picture);
  }
  button.stopRecord();
  EXPECT_EQ(shownPicture(button), off);
  EXPECT_FALSE(button.isBlinking());
  clock_.advance(2.0);
  EXPECT_EQ(shownPicture(button), off);
  EXPECT_EQ(clock_.pendingCount(), 0);
}

TEST_F(LiveViewsTest, MessageBubbleSitsAboveTheBottomAndHidesBelowIt) {
  struct Case {
    const char* profile;
    PointF shown, hidden;
  };
  const Case cases[] = {{"phone", {160, 440}, {160, 510}}, {"phone-tall", {160, 528}, {160, 598}},
                        {"tablet", {384, 984}, {384, 1054}}};
  for (const Case& c : cases) {
    useProfile(c.profile);
    LiveMessageView message;
    message.setText(QStringLiteral("Place your face in the circle"));
    EXPECT_EQ(message.frame().size, SizeF(300, 60));
    EXPECT_EQ(message.label()->parentWidget()->geometry(), QRect(70, 0, 230, 60));
    EXPECT_EQ(message.label()->text(), QStringLiteral("Place your face in the circle"));
    EXPECT_TRUE(message.label()->font().bold());
    EXPECT_EQ(message.label()->font().pixelSize(), 15);
    EXPECT_EQ(message.label()->palette().color(QPalette::WindowText), QColor(83, 55, 11));
    message.hideAnimated(false);
    EXPECT_EQ(message.center(), c.hidden) << c.profile;
    message.showAnimated(true);
    EXPECT_EQ(centre(message.presentedFrame()), c.hidden) << c.profile;
    clock_.advance(0.6);
    EXPECT_EQ(centre(message.presentedFrame()), c.shown) << c.profile;
  }
}

// Every text the live screen puts in the bubble keeps clear of the card's edges: the
// lines the label wraps it into, centred in the label, stay inside the card drawn by
// the bubble's picture with a margin.
TEST_F(LiveViewsTest, EveryBubbleTextKeepsClearOfTheCardsEdges) {
  const Image picture = ResourceLoader::imageNamed(QStringLiteral("live-message-bg.png"));
  const QImage card = picture.bitmap();
  ASSERT_EQ(picture.size().height, 60.0f);
  // The card's rows in points: opaque across the middle of the label's part.
  double top = -1, bottom = -1;
  for (int y = 0; y < card.height(); ++y) {
    if (qAlpha(card.pixel(card.width() / 2, y)) < 128) continue;
    if (top < 0) top = y / picture.scale();
    bottom = (y + 1) / picture.scale();
  }
  ASSERT_GE(top, 0);
  constexpr int kMargin = 4;
  for (const char* key : {"live video instruction 1", "live video instruction 2", "movie saved"}) {
    SCOPED_TRACE(key);
    LiveMessageView message;
    message.setText(LocalizedTexts::text(QString::fromLatin1(key)));
    QLabel* label = message.label();
    const int height = label->heightForWidth(label->width());
    const int textTop = (label->height() - height) / 2;
    EXPECT_GE(textTop, top + kMargin) << height << " pixels of text";
    EXPECT_LE(textTop + height, bottom - kMargin) << height << " pixels of text";
  }
}

// The views as the live screen shows them, on each device: the guide's bubble with
// each of its texts, then, while recording, the blinking button and the timer at the
// screen's place for it. Each lies inside the window and apart, its words unclipped,
// its pictures and colours drawn where they belong.
TEST_F(LiveViewsTest, DrawsTheViewsInsideTheWindowOnEachDevice) {
  using namespace DrawnLayout;
  using DrawnScreen::drawn;
  const QColor backdrop(40, 60, 80);
  const QColor brown(83, 55, 11);
  for (const char* profile : {"phone", "phone-tall", "tablet-1x"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    const SizeF size = DeviceProfile::current().screenBounds;
    View* screen = showScreen();

    auto* message = new LiveMessageView;
    screen->addSubview(message);
    message->showAnimated(false);
    const QList<ImageView*> cards = message->findChildren<ImageView*>();
    ASSERT_EQ(cards.size(), 1);
    for (const char* key : {"live video instruction 1", "live video instruction 2", "movie saved"}) {
      SCOPED_TRACE(key);
      message->setText(LocalizedTexts::text(QString::fromLatin1(key)));
      const QImage shot = drawn(*window_);
      const float scale = float(shot.devicePixelRatio());
      expectInsideWindow({message});
      expectTextFits(message->label());
      const QImage card = cards[0]->image().bitmap();
      const QRect cardPlace = placeOf(cards[0]);
      EXPECT_GT(shareOf(shot, scale, QRect(cardPlace.center(), QSize(2, 2)),
                        card.pixelColor(card.width() / 2, card.height() / 2)),
                0.9)
          << "the bubble's card";
      EXPECT_GT(shareOf(shot, scale, placeOf(message->label()), brown, 40), 0.0) << "the words in their brown";
      DrawnScreen::saveIfAsked(shot, QStringLiteral("live-views-bubble-%1-%2").arg(profile).arg(QString::fromLatin1(key).right(1)));
    }
    message->hideAnimated(false);

    auto* button = new RecordButton;
    screen->addSubview(button);
    button->showAnimated(false);
    button->startRecord();
    auto* timer = new TimerView;
    timer->setTime(75.4);
    timer->setCenter(DeviceProfile::current().isTablet() ? PointF(size.width - 50, 25)
                                                         : PointF(size.width * 0.25f - 15, size.height - 45));
    screen->addSubview(timer);
    timer->show();
    const QImage shot = drawn(*window_);
    const float scale = float(shot.devicePixelRatio());
    expectInsideWindow({button, timer});
    expectApart({button, timer});
    expectTextFits(timer->timeLabel());
    EXPECT_EQ(button->image(ControlState::Normal).bitmap().cacheKey(), button->imageOn().bitmap().cacheKey());
    EXPECT_GT(DrawnScreen::shareDrawn(shot, button), 0.9) << "the lit button";
    const QRect badge = placeOf(timer);
    EXPECT_GT(shareOf(shot, scale, QRect(badge.topLeft() + QPoint(2, 12), QSize(4, 6)), QColor(16, 24, 32), 6), 0.9)
        << "the timer's badge: black at 0.6 over the picture";
    EXPECT_GT(shareLighterThan(shot, scale, placeOf(timer->timeLabel()), 225), 0.0) << "the time in white";
    EXPECT_GT(shareOf(shot, scale, QRect(int(size.width / 2), int(size.height / 3), 8, 8), backdrop, 6), 0.99)
        << "nothing else drawn";
    DrawnScreen::saveIfAsked(shot, QStringLiteral("live-views-recording-%1").arg(profile));
    button->stopRecord();
    window_.reset();
  }
}

}  // namespace

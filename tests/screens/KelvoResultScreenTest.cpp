// The result screen on virtual time: the curtain and bar timings, a library entry,
// the shake swap, a cached filter and an effect that gives no picture.
#include "platform/CaseNames.h"
#include "core/screens/HousePalette.h"
#include "platform/ui/DrawnLayout.h"
#include "platform/ui/RealInput.h"
#include "screens/ResultScreenTestSupport.h"

namespace {

struct CurtainCase {
  double finishAt;
  double slideStarts;
  double barsAt;
};

void PrintTo(const CurtainCase& c, std::ostream* os) { *os << "result at " << c.finishAt << " s"; }

class CurtainTest : public ResultScreenTest, public ::testing::WithParamInterface<CurtainCase> {};

TEST_P(CurtainTest, CurtainWaitsThreeSecondsThenBarsFollow) {
  const CurtainCase c = GetParam();
  auto result = push(true);
  ASSERT_EQ(result->mainRuns, 1);
  // A QPointer becomes null once the curtain is destroyed, so it can be checked after the curtain
  // is removed without touching a deleted object.
  QPointer<Rideau> curtain = result->rideau();
  ASSERT_TRUE(curtain);
  EXPECT_FALSE(result->barsVisible());  // a short phone screen starts with the bars away

  clock_.advance(c.finishAt);
  auto run = finished(ChoicesManager::sharedManager().originalImage());
  result->kelvoTransformationDidFinish(run.get());
  // Shown at once, behind the curtain.
  EXPECT_TRUE(result->previewShowsResult());
  EXPECT_NEAR(result->animationDelay(), c.slideStarts - c.finishAt, 1e-3);

  // This stops 0.02 s short of the slide's start, so the curtain must still sit at x = 0.
  clock_.advance(c.slideStarts - c.finishAt - 0.02);
  ASSERT_TRUE(curtain);
  EXPECT_FLOAT_EQ(curtain->presentedFrame().x(), 0.0f);
  clock_.advance(0.5);
  ASSERT_TRUE(curtain);
  EXPECT_LT(curtain->presentedFrame().x(), 0.0f);
  clock_.advance(1.6);
  // Deferred deletions only happen when posted events are handled, so they are flushed here;
  // without this the QPointer could still hold the curtain.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(curtain);

  // This steps to 0.05 s before the bars are due. For the first case, now is 1.2 + 1.78 + 0.5 +
  // 1.6 = 5.08, so it advances 1.87 to 6.95.
  clock_.advance(c.barsAt - clock_.now() - 0.05);
  EXPECT_FALSE(result->barsVisible());
  clock_.advance(0.1);
  EXPECT_TRUE(result->barsVisible());
}

// Each instance is named after the time its result arrives.
INSTANTIATE_TEST_SUITE_P(Timings, CurtainTest,
                         ::testing::Values(CurtainCase{1.2, 3.0, 7.0}, CurtainCase{5.0, 5.0, 9.0}),
                         namedBy([](const CurtainCase& c) { return describe("result at", c.finishAt, "s"); }));

TEST_F(ResultScreenTest, LibraryEntryOpensWithoutCurtainOrEffect) {
  const QString name = savedEntry(qRgb(10, 200, 10));
  // The count starts at 4 and must read 5 after the screen opens, so opening counts one view.
  UserDefaults::standardUserDefaults().setInteger(4, "resultViewCount");
  ChoicesManager::sharedManager().setShakeMessageShown(true);
  // A saved entry opens with no curtain, so its bars come at about 4 s, between 3.9 and 4.1.
  auto result = push(false, name, true);
  EXPECT_EQ(result->rideau(), nullptr);
  EXPECT_EQ(result->mainRuns, 0);
  EXPECT_TRUE(sameBitmap(result->preview()->image(), ChoicesManager::sharedManager().originalImage()));
  EXPECT_FALSE(ChoicesManager::sharedManager().shakeMessageShown());  // the hint may run again
  EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey("resultViewCount"), 5);
  clock_.advance(3.9);
  EXPECT_FALSE(result->barsVisible());
  clock_.advance(0.2);
  EXPECT_TRUE(result->barsVisible());
}

TEST_F(ResultScreenTest, ShakeSwapsResultAndOriginal) {
  // Both swap modes run on fresh screens; with fading, the swap lands only after 0.1 s of
  // fade-out.
  for (const bool fade : {true, false}) {
    auto result = push(true);
    result->setFadeSwitch(fade);
    result->kelvoTransformationDidFinish(finished(ChoicesManager::sharedManager().originalImage()).get());
    ASSERT_TRUE(result->previewShowsResult());
    window_->shake();
    if (fade) {
      EXPECT_TRUE(result->previewShowsResult());  // fading out first
      clock_.advance(0.1);
    }
    EXPECT_FALSE(result->previewShowsResult()) << "fade " << fade;
    window_->shake();
    clock_.advance(0.1);
    EXPECT_TRUE(result->previewShowsResult()) << "fade " << fade;
    // The shake hint must have been marked shown in the fading case; without fading this is not
    // checked.
    EXPECT_TRUE(ChoicesManager::sharedManager().shakeMessageShown() || !fade);
    // Settling here keeps the first pass's work from leaking into the second.
    settle();
  }
}

TEST_F(ResultScreenTest, CachedFilterRunsNoEffectAndBecomesTheStoredResult) {
  const QString name = savedEntry(qRgb(10, 200, 10));
  LibraryManager& library = LibraryManager::sharedManager();
  // A blue picture is stored in advance as filter 2's cached result, so choosing that filter needs
  // no effect run.
  ASSERT_TRUE(plain(qRgb(0, 0, 250)).save(library.getCachesPathForImageName(name, 2), "PNG"));
  auto result = push(false, name);
  result->didSelectFilterWithId(2);
  EXPECT_TRUE(result->filterRuns.empty());
  // Start over stays disabled while the cached picture is moving in, and comes back only after
  // settling.
  EXPECT_FALSE(result->startOverButton()->isEnabled());
  stepBy(1.2);
  EXPECT_EQ(result->preview()->image().bitmap().pixel(5, 5), qRgb(0, 0, 250));
  settle();
  EXPECT_TRUE(result->startOverButton()->isEnabled());
  // The cached filter result replaces the entry's stored result.
  EXPECT_EQ(library.getOldPhotoForName(name).bitmap().pixel(5, 5), qRgb(0, 0, 250));
  // The replaced result is kept under its own filter.
  EXPECT_TRUE(QFileInfo::exists(library.getCachesPathForImageName(name, 0)));
}

// An effect run that gives no picture, the main one or a filter's: said, and the
// screen stays usable with what it showed.
class NoPictureTest : public ResultScreenTest, public ::testing::WithParamInterface<bool> {
 protected:
  // This returns the first shown alert whose title matches the localized text for the key, or
  // nullptr if there is none.
  AlertView* alertTitled(const char* key) const {
    for (AlertView* alert : window_->findChildren<AlertView*>())
      if (alert->isShown() && alert->title() == LocalizedTexts::text(QString::fromLatin1(key))) return alert;
    return nullptr;
  }
};

TEST_P(NoPictureTest, AnEffectWithoutAPictureIsSaidAndTheScreenGoesOn) {
  const bool filter = GetParam();
  ChoicesManager& choices = ChoicesManager::sharedManager();
  std::shared_ptr<ScriptedResult> result;
  KelvoFiltersIcon* tripleChin = nullptr;
  if (filter) {
    // For the filter case, a saved entry is needed first. Its name is the first listed file name
    // with the last four characters dropped.
    choices.setOldImage(Image(plain(qRgb(10, 200, 10))));
    LibraryManager::sharedManager().saveCurrentChoiceManager();
    settle();
    const QString name = LibraryManager::sharedManager().getPhotosList().value(0).chopped(4);
    result = push(false, name, false, [](ScriptedResult& r) { r.setUseFilter(true); });
    // This waits past the bars' delay so the filters button can be reached.
    clock_.advance(KelvoResultViewController::kBarsAfterResult + 1.0);
    RealInput::click(result->filtersButton());
    clock_.advance(1.0);
    ASSERT_TRUE(result->filtersViewIsOpen());
    for (KelvoFiltersIcon* icon : result->filtersView()->iconsArray())
      if (icon->filterId() == 1) tripleChin = icon;
    ASSERT_NE(tripleChin, nullptr);
    RealInput::click(tripleChin);
    // Tapping the filter starts exactly one run with id 1.
    ASSERT_EQ(result->filterRuns, std::vector<int>{1});
  } else {
    result = push(true);
  }
  // This is kept so the filter case can check that the picture on show before the failure stays.
  const Image shown = result->preview()->image();

  // The run ends without a picture (a photo the renderer cannot take).
  auto failed = filter ? finished(Image(), 1) : finished(Image());
  ASSERT_TRUE(failed->getImage().isNull());
  result->kelvoTransformationDidFinish(failed.get());
  clock_.advance(0.5);
  AlertView* said = alertTitled("effect failed title");
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->message(), LocalizedTexts::text("effect failed text"));
  // What was on show stays; with nothing yet, the photo itself.
  EXPECT_TRUE(sameBitmap(result->preview()->image(), filter ? shown : choices.originalImage()));
  EXPECT_TRUE(result->startOverButton()->isEnabled());
  settle();
  // A failed run stores nothing new: the filter case keeps its single entry, and the main case has
  // none.
  EXPECT_EQ(LibraryManager::sharedManager().getPhotosList().size(), filter ? 1 : 0);

  RealInput::click(said->buttonAtIndex(said->cancelButtonIndex()));
  // Once the alert is dismissed, the curtain's minimum time plus its slide is enough for the bars
  // to be showing.
  clock_.advance(KelvoResultViewController::kCurtainMinimum + KelvoResultViewController::kCurtainSlide);
  EXPECT_TRUE(result->barsVisible());
  EXPECT_TRUE(RealInput::wholeWithinReach(result->startOverButton()));
  if (filter) {
    // The strip and the session follow the picture on show; the filter can be tried again.
    EXPECT_EQ(choices.filterId(), 0);
    RealInput::click(result->filtersButton());
    clock_.advance(1.0);
    ASSERT_TRUE(result->filtersViewIsOpen());
    // The failed filter is not left selected, so tapping it again starts a second run with id 1.
    EXPECT_FALSE(tripleChin->selected());
    RealInput::click(tripleChin);
    EXPECT_EQ(result->filterRuns, (std::vector<int>{1, 1}));
  }
}

// Instances are named "filter" or "main" after the parameter.
INSTANTIATE_TEST_SUITE_P(Runs, NoPictureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "filter" : "main"; });

}  // namespace

namespace {

// Draws the screen on each device: the curtain hides the photo whole; then the bars
// lie inside the window in the house cream, every button inside its bar, apart from
// the others and drawn, the photo on show between the bars. With TARVEK_RESULT_SHOTS
// naming a folder, each picture is also saved there (TARVEK_RESULT_PHOTO: a photo of
// one's own to lay out).
TEST_F(ResultScreenTest, DrawsTheCurtainThenTheBarsOverThePhotoOnEachDevice) {
  using namespace DrawnLayout;
  const QString out = qEnvironmentVariable("TARVEK_RESULT_SHOTS");
  const QColor skin = qRgb(200, 150, 120);
  for (const char* profile : {"phone", "phone-tall", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    const DeviceProfile device = DeviceProfile::current();
    // Tablets get a 768 x 1024 photo and phones 640 x 960.
    const int w = device.isTablet() ? 768 : 640;
    const int h = device.isTablet() ? 1024 : 960;
    const QImage own(qEnvironmentVariable("TARVEK_RESULT_PHOTO"));
    const QImage photo = own.isNull() ? plain(skin.rgb(), w, h) : own;
    // Scaling with KeepAspectRatioByExpanding makes an own photo cover at least the full w x h.
    ChoicesManager::sharedManager().setOriginalImage(
        Image(photo.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    auto result = push(true);
    const QRect window = window_->rect();

    const QImage curtain = window_->renderImage();
    if (!out.isEmpty()) EXPECT_TRUE(curtain.save(out + "/result-" + profile + "-curtain.png"));
    ASSERT_NE(result->rideau(), nullptr);
    EXPECT_TRUE(placeOf(result->rideau()).contains(window)) << "the curtain leaves part of the window open";
    // Only with the plain skin photo can its colour be measured; less than 1% of it may show
    // through the curtain.
    if (own.isNull()) EXPECT_LT(shareOf(curtain, device.scale, window, skin), 0.01) << "the photo shows through the curtain";
    EXPECT_GE(coloursOver(curtain, device.scale, window), 3) << "the curtain draws nothing";

    result->kelvoTransformationDidFinish(finished(ChoicesManager::sharedManager().originalImage()).get());
    settle();
    // After the result and settling, 7.5 s is past the bars' delay on every profile.
    stepBy(7.5);
    ASSERT_TRUE(result->barsVisible());
    const QImage shown = window_->renderImage();
    if (!out.isEmpty()) EXPECT_TRUE(shown.save(out + "/result-" + profile + ".png"));

    View* top = result->topBar();
    View* bottom = result->bottomBar();
    const std::vector<QWidget*> topButtons{result->startOverButton(), result->deleteButton()};
    const std::vector<QWidget*> bottomButtons{result->saveButton(), result->mailButton(), result->switchButton(),
                                              result->twitterButton()};
    expectInsideWindow({top, bottom});
    expectInsideWindow(topButtons);
    expectInsideWindow(bottomButtons);
    expectApart({top, bottom});
    expectApart(topButtons);
    expectApart(bottomButtons);
    for (QWidget* button : topButtons) EXPECT_TRUE(placeOf(top).contains(placeOf(button))) << nameOf(button);
    for (QWidget* button : bottomButtons) EXPECT_TRUE(placeOf(bottom).contains(placeOf(button))) << nameOf(button);
    for (QWidget* button : topButtons) EXPECT_GE(coloursOver(shown, device.scale, placeOf(button)), 3) << "blank button";
    for (QWidget* button : bottomButtons) EXPECT_GE(coloursOver(shown, device.scale, placeOf(button)), 3) << "blank button";

    // The bars' cream, laid over what lies beneath them: the photo, or on a long
    // phone screen the brown around it.
    const bool photoUnderBars = result->preview()->geometry().intersects(top->geometry());
    const QColor under = photoUnderBars ? skin : HousePalette::brown();
    const QColor cream = HousePalette::cream(235);
    const double a = cream.alphaF();
    // Each channel is cream blended over the colour beneath it with cream's alpha, then rounded.
    // With an alpha of 0.9, a cream channel of 250 over 200 gives 225 + 20 + 0.5 = 245.5, which
    // becomes 245.
    const QColor bar(int(cream.red() * a + under.red() * (1 - a) + 0.5), int(cream.green() * a + under.green() * (1 - a) + 0.5),
                     int(cream.blue() * a + under.blue() * (1 - a) + 0.5));
    // This strip runs from 4 px right of start over to 4 px left of delete, inset 2 px from the
    // bar's top and bottom, so it samples the bar alone and no buttons.
    const QRect between(placeOf(result->startOverButton()).right() + 4, placeOf(top).top() + 2,
                        placeOf(result->deleteButton()).left() - placeOf(result->startOverButton()).right() - 8,
                        placeOf(top).height() - 4);
    if (own.isNull()) {
      // At least 98% of the strip must match the blended cream within a tolerance of 4.
      EXPECT_GT(shareOf(shown, device.scale, between, bar, 4), 0.98) << "the top bar is not the house cream";
      // The bottom bar is sampled along a 4 px strip at its left edge, inset 1 px at top and
      // bottom.
      EXPECT_GT(shareOf(shown, device.scale, QRect(0, placeOf(bottom).top() + 1, 4, placeOf(bottom).height() - 2), bar, 4),
                0.98)
          << "the bottom bar is not the house cream";
      // The photo between the bars.
      const QRect middle(0, placeOf(top).bottom() + 1, window.width(), placeOf(bottom).top() - placeOf(top).bottom() - 1);
      EXPECT_GT(shareOf(shown, device.scale, middle, skin, 4), 0.98) << "the photo is not on show between the bars";
    }
  }
}

}  // namespace

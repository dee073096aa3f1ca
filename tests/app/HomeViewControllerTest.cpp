/*
 * Tests for the home screen on top of the LibraryGridTest fixture. Each test shows a
 * HomeViewController inside a navigation stack through showHome, then drives it with taps, grid
 * selections, the test clock and the shared ChoicesManager session. It then checks what the stack,
 * the grid offset, the session or the layout hold. HomeTest gives every test an empty camera list
 * unless withCamera replaces it, and copies the real home and corner pictures into the temporary
 * resources so buttons get their real sizes. Parameterised suites cover live-video availability
 * per device and rendering per profile and entry count.
 */
#include <QFile>
#include <QLabel>

#include "platform/CaseNames.h"
#include "app/ChoosePicViewController.h"
#include "app/HomeViewController.h"
#include "app/ResultViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/camera/CameraDevices.h"
#include "platform/ui/AlertView.h"
#include "core/screens/LibraryGridViewCell.h"
#include "platform/ServeUntil.h"
#include "platform/ui/RealInput.h"
#include "screens/LibraryGridTestSupport.h"
#include "TarvekResourcesDir.h"

namespace {

// A promotion piece that counts its checks.
struct FakePromotion : KelvoHomeViewController::Promotion {
  // The view is made without a parent in a 200 x 40 frame; deleting through the QPointer in the
  // destructor is a no-op if something else has already deleted the view.
  explicit FakePromotion(int* checks) : checks_(checks), view_(new View(RectF(0, 0, 200, 40), nullptr)) {}
  ~FakePromotion() override { delete view_.data(); }
  View* view() override { return view_.data(); }
  // Counts into the test's own local, so a test reads how many times the home screen checked the
  // banner.
  void check() override { ++*checks_; }
  int* checks_;
  QPointer<View> view_;
};

class HomeTest : public LibraryGridTest {
 protected:
  void SetUp() override {
    LibraryGridTest::SetUp();
    // An empty camera list by default; withCamera replaces it and TearDown's nullopt drops the
    // override.
    CameraDevices::setListForTesting(QList<CameraSource>());
    // The screen's own pictures, so that its buttons have their real sizes.
    const QDir real(QStringLiteral(TARVEK_RESOURCES_DIR "/images"));
    // Only files matching the two patterns are copied; QFile::copy leaves an already existing
    // target in place.
    for (const QString& name : real.entryList({"home-*.png", "corner-*.png"}))
      QFile::copy(real.filePath(name), tmp_.filePath("res/images/" + name));
  }
  void TearDown() override {
    // The extras are static, so clearing them keeps one test's ad banner maker from reaching the
    // next test.
    KelvoHomeViewController::setExtras({});
    CameraDevices::setListForTesting(std::nullopt);
    LibraryGridTest::TearDown();
  }
  // One lavfi source with the testsrc URL replaces the whole list, which counts as a camera being
  // present.
  static void withCamera() {
    CameraSource camera;
    camera.format = "lavfi";
    camera.url = "testsrc";
    CameraDevices::setListForTesting(QList<CameraSource>{camera});
  }
  // The stack takes the shared pointer; home_ stays a raw pointer that is valid while that stack
  // lives.
  HomeViewController* showHome() {
    auto home = std::make_shared<HomeViewController>();
    home_ = home.get();
    nav_ = showStack(home);
    return home_;
  }
  GridView* grid() { return home_->library()->gridView(); }
  float offset() { return grid()->contentOffset().y; }
  // Pushes another screen over home and comes back.
  void leaveAndReturn() {
    // A full second passes while home is covered, then only a small step after the pop, so the
    // checks afterwards see the offset as the return set it, before any roll has gone far.
    nav_->pushViewController(screen("other"), false);
    clock_.advance(1.0);
    nav_->popViewControllerAnimated(false);
    clock_.advance(0.01);
  }

  HomeViewController* home_ = nullptr;
  NavigationController* nav_ = nullptr;
};

TEST_F(HomeTest, StartResetsTheSessionAndPushesThePhotoSource) {
  ChoicesManager& session = ChoicesManager::sharedManager();
  session.setPhotoName("old");
  session.setFilterId(3);
  showHome();
  tap(home_->startButton());
  EXPECT_TRUE(session.photoName().isEmpty());
  EXPECT_EQ(session.filterId(), 0);
  EXPECT_TRUE(home_->cancelScroll());
  auto* source = dynamic_cast<ChoosePicViewController*>(nav_->topViewController());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->nibName(), "ChoosePicViewController");
}

// Each entry fills two cells, so two entries make four; index 3 is the second cell of entry 1,
// which is why names[1] is expected.
TEST_F(HomeTest, TouchingAnEntryOpensItsResultWithoutProcessing) {
  const QStringList names = addEntries(2);
  showHome();
  ChoicesManager::sharedManager().setFilterId(4);
  home_->library()->gridViewDidSelectItemAtIndex(grid(), 3);
  auto* result = dynamic_cast<ResultViewController*>(nav_->topViewController());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->photoName(), names[1]);
  EXPECT_FALSE(result->showOriginal());
  EXPECT_FALSE(result->shouldDoProcess());
  EXPECT_EQ(result->nibName(), "ResultViewController");
  // Opening an entry clears the session's filter id (4 becomes 0) and makes the result screen the
  // stack's delegate.
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 0);
  EXPECT_EQ(nav_->delegate(), static_cast<NavigationControllerDelegate*>(result));
}

// Five entries on a phone: ten cells in five rows of 175 points (S = 875) in a
// frame 342 points high.
constexpr float kContent = 875.0f, kFrame = 342.0f, kSlot = 175.0f;

// Worked numbers: the offset starts at 875 - 2 * 175 - 342 = 183 and is still 183 at 0.45 s. After
// another 0.1 s plus the scroll duration it reaches 875 - 342 = 533, the end of the content.
TEST_F(HomeTest, FirstAppearanceShowsTwoRowsShortOfTheEndThenRollsToIt) {
  addEntries(5);
  showHome();
  ASSERT_EQ(grid()->contentSize().height, kContent);
  ASSERT_EQ(grid()->frame().height(), kFrame);
  EXPECT_EQ(offset(), kContent - 2 * kSlot - kFrame);
  clock_.advance(0.45);
  EXPECT_EQ(offset(), kContent - 2 * kSlot - kFrame);
  clock_.advance(0.1 + GridView::kScrollDuration);
  EXPECT_EQ(offset(), kContent - kFrame);
}

// Starting at 0.2 s comes before the roll begins, so the offset stored on leaving is still 183.
TEST_F(HomeTest, StartingWithinHalfASecondCancelsTheRoll) {
  addEntries(5);
  showHome();
  clock_.advance(0.2);
  home_->start();
  clock_.advance(2.0);
  nav_->popToRootViewControllerAnimated(false);
  // The stored offset is where the grid stood when the user left.
  EXPECT_EQ(ChoicesManager::sharedManager().galleryOffset().y, kContent - 2 * kSlot - kFrame);
}

// A plain return restores the user's 100 and starts no roll. With rollHasNewPhoto set, the return
// jumps to 875 - 175 - 342 = 358 and clears the flag, then rolls to 533 within a second.
TEST_F(HomeTest, ReturningRollsInANewResultOrRestoresTheOffset) {
  addEntries(5);
  showHome();
  clock_.advance(1.0);
  grid()->setContentOffset(PointF(0, 100), false);
  leaveAndReturn();
  EXPECT_EQ(offset(), 100.0f);
  EXPECT_FALSE(home_->makeRollAnim());

  ChoicesManager::sharedManager().setRollHasNewPhoto(true);
  leaveAndReturn();
  EXPECT_EQ(offset(), kContent - kSlot - kFrame);
  EXPECT_FALSE(ChoicesManager::sharedManager().rollHasNewPhoto());
  clock_.advance(1.0);
  EXPECT_EQ(offset(), kContent - kFrame);
}

// After a second the roll has reached 533, and leaving stores that. Deleting two entries leaves
// three rows (525 points), so 533 lies past the content and the return uses 525 - 342 = 183.
TEST_F(HomeTest, AStoredOffsetPastTheContentAfterDeletionsMovesUpToItsEnd) {
  const QStringList names = addEntries(5);
  showHome();
  clock_.advance(1.0);
  nav_->pushViewController(screen("other"), false);
  clock_.advance(1.0);
  ASSERT_EQ(ChoicesManager::sharedManager().galleryOffset().y, kContent - kFrame);
  store().deleteAllForName(names[4]);
  store().deleteAllForName(names[3]);
  nav_->popViewControllerAnimated(false);
  clock_.advance(0.01);
  EXPECT_EQ(offset(), 3 * kSlot - kFrame);
}

// With only two entries checkAdBanner does not ask the promotion. A third entry plus a return
// makes it check once, leaving the banner hidden until adBannerIsAvailable.
TEST_F(HomeTest, AdBannerIsCheckedOnlyWithMoreThanTwoResultsAndSlidesDown) {
  int checks = 0;
  KelvoHomeViewController::Extras extras;
  extras.adBanner = [&](KelvoHomeViewController*) { return std::make_unique<FakePromotion>(&checks); };
  KelvoHomeViewController::setExtras(extras);
  addEntries(2);
  showHome();
  home_->checkAdBanner();
  EXPECT_EQ(checks, 0);

  addEntry();
  leaveAndReturn();
  home_->checkAdBanner();
  EXPECT_EQ(checks, 1);
  View* banner = home_->adBanner()->view();
  EXPECT_TRUE(banner->isHidden());

  home_->adBannerIsAvailable(banner);
  EXPECT_EQ(banner->parentWidget(), home_->photoFrame());
  EXPECT_FALSE(banner->isHidden());
  // The banner starts one height (40) above the photo frame's top and slides to 0. It is part way
  // there at 0.5 s and fully in by 1.1 s; closing slides it back to -40 but keeps it in the frame.
  EXPECT_EQ(banner->presentedFrame(), RectF(0, -40, 200, 40));
  clock_.advance(0.5);
  EXPECT_LT(banner->presentedFrame().y(), 0.0f);
  EXPECT_GT(banner->presentedFrame().y(), -40.0f);
  clock_.advance(0.6);
  EXPECT_EQ(banner->presentedFrame(), RectF(0, 0, 200, 40));

  home_->adBannerShouldClose(banner);
  clock_.advance(0.6);
  EXPECT_EQ(banner->presentedFrame(), RectF(0, -40, 200, 40));
  EXPECT_EQ(banner->parentWidget(), home_->photoFrame());
}

struct LiveCase {
  const char* why;
  int processors;
  bool camera;
  // The expected log line explains why the live button is absent.
  const char* log;  // null when live video is available
};

// Lets gtest name a failing case by its reason instead of its bytes.
void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.why; }

class HomeLiveVideoTest : public HomeTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(HomeLiveVideoTest, ButtonShowsOnlyWhereTheDeviceTestPasses) {
  const LiveCase& c = GetParam();
  // The profile is copied, changed only in processor count, and made current before the screen is
  // built.
  DeviceProfile profile = DeviceProfile::current();
  profile.processorCount = c.processors;
  DeviceProfile::setCurrent(profile);
  if (c.camera) withCamera();
  LogCapture log;
  showHome();
  if (c.log) {
    EXPECT_TRUE(log.contains(c.log));
    EXPECT_EQ(home_->startLiveVideoButton(), nullptr);
    // Without the live button, the start button sits alone at the screen's middle x of 160; with
    // it, the start button moves left.
    EXPECT_EQ(home_->startButton()->center().x, 160.0f);
  } else {
    ASSERT_NE(home_->startLiveVideoButton(), nullptr);
    EXPECT_FALSE(home_->startLiveVideoButton()->isHidden());
    EXPECT_LT(home_->startButton()->center().x, 160.0f);
  }
}

// Two processors with a camera pass the device test, while one core or a missing camera fails it
// with its own log line.
INSTANTIATE_TEST_SUITE_P(Devices, HomeLiveVideoTest,
                         ::testing::Values(LiveCase{"single core", 1, true, "!!! ProcessorCount < 2"},
                                           LiveCase{"no camera", 4, false, "!!! Front camera unavailable"},
                                           LiveCase{"capable", 2, true, nullptr}),
                         namedBy([](const LiveCase& c) { return std::string(c.why); }));

// When the live screen cannot run (face detection does not work here), or the camera
// has gone since the home screen was built, the button says why; a missing camera in
// the words every screen uses for it.
TEST_F(HomeTest, LiveVideoThatCannotRunExplainsWhy) {
  struct Case {
    const char* what;
    bool cameraStays;
    const char* title;  // nullptr: none
    const char* message;
    const char* button;
  };
  // The real texts, so that the two messages can be told apart.
  ASSERT_TRUE(LocalizedTexts::loadFile(QStringLiteral(TARVEK_RESOURCES_DIR "/texts/en.json")));
  // Resets the loaded texts on every exit from the test, including an ASSERT that returns early.
  struct ResetTexts {
    ~ResetTexts() { LocalizedTexts::reset(); }
  } resetTexts;
  for (const Case c : {Case{"no face detection", true, nullptr, "live video problem message", "dismiss"},
                       Case{"camera unplugged", false, "no camera title", "no camera message", "ok"}}) {
    SCOPED_TRACE(c.what);
    withCamera();
    // The maker returns nullptr, so tapping the live button cannot open the live screen and must
    // explain instead.
    HomeViewController::setLiveVideoScreenMaker([] { return nullptr; });
    showHome();
    // Emptying the list after showHome means the button was built with a camera that is gone by
    // the tap.
    if (!c.cameraStays) CameraDevices::setListForTesting(QList<CameraSource>());
    tap(home_->startLiveVideoButton());
    // The maker is cleared before the assertions, so a failed ASSERT cannot leave it set for later
    // tests.
    HomeViewController::setLiveVideoScreenMaker({});
    auto alerts = window_->findChildren<AlertView*>();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), c.title ? LocalizedTexts::text(c.title) : QString());
    EXPECT_FALSE(alerts[0]->message().isEmpty());
    EXPECT_EQ(alerts[0]->message(), LocalizedTexts::text(c.message));
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), LocalizedTexts::text(c.button));
    EXPECT_EQ(nav_->topViewController(), home_);
    // Dropping the window between cases leaves exactly one alert for the next case's findChildren.
    window_.reset();
  }
}

TEST_F(HomeTest, LongScreenCentresTheHoleAndSpreadsLogoAndButtons) {
  useProfile("phone-tall");
  withCamera();
  showHome();
  const RectF hole = home_->holeView()->frame();
  // The tall phone is 568 points high: the hole's middle sits 15 below the screen's middle, at
  // 299. The logo is centred above the hole, and both buttons are centred in the space below it.
  EXPECT_EQ(hole.midY(), 568 * 0.5f + 15);
  EXPECT_EQ(home_->logo()->center().y, hole.y() / 2);
  EXPECT_EQ(home_->startButton()->center().y, hole.maxY() + (568 - hole.maxY()) * 0.5f);
  EXPECT_EQ(home_->startLiveVideoButton()->center().y, home_->startButton()->center().y);
}

// The tablet's source buttons that can do something, about the centre; a source
// without its browser (Facebook, until it is set up) is not offered at all.
TEST_F(HomeTest, TabletOffersTheSourcesItHasAboutTheCentre) {
  struct Case {
    const char* what;
    bool camera;
    bool facebook;
    float cameraX, libraryX, facebookX;  // NaN: hidden
  };
  // NaN marks a hidden button; it never equals a position, so positions are compared only for
  // shown buttons.
  const float hidden = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"all three", true, true, 254, 384, 514},
      {"no camera", false, true, hidden, 384 - 65, 384 + 65},
      {"no Facebook browser", true, false, 384 - 65, 384 + 65, hidden},
      {"the library alone", false, false, hidden, 384, hidden},
  };
  useProfile("tablet");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is emptied first because a camera added in an earlier case would otherwise stay.
    CameraDevices::setListForTesting(QList<CameraSource>());
    if (c.camera) withCamera();
    // A maker that returns nullptr still counts as a Facebook browser being available; an empty
    // maker counts as none.
    KelvoImagePicker::setFacebookBrowserMaker(c.facebook ? KelvoImagePicker::FacebookBrowserMaker(
                                                               [](KelvoImagePicker*) { return nullptr; })
                                                         : KelvoImagePicker::FacebookBrowserMaker());
    showHome();
    ASSERT_NE(home_->imagePicker(), nullptr);
    EXPECT_EQ(home_->startButton(), nullptr);
    const struct {
      ImageButton* button;
      float x;
    } buttons[] = {{home_->cameraButton(), c.cameraX},
                   {home_->libraryButton(), c.libraryX},
                   {home_->facebookButton(), c.facebookX}};
    for (const auto& b : buttons) {
      EXPECT_EQ(b.button->isHidden(), std::isnan(b.x));
      if (!std::isnan(b.x)) EXPECT_EQ(b.button->center().x, b.x);
    }
    EXPECT_EQ(home_->messageLabel()->text(), LocalizedTexts::text(c.camera ? "choose message with camera"
                                                                           : "choose message without camera"));
  }
  // Clears the static maker so later tests see no Facebook browser.
  KelvoImagePicker::setFacebookBrowserMaker({});
}

// Thumbnails are decoded off the main thread: the cells a turn of the wheel brings into
// view get their entries' pictures once decoded, and an entry whose result changed
// shows the new picture when the home screen comes back.
TEST_F(HomeTest, WheelingBringsInEachEntrysThumbnailsAndANewResultShows) {
  // Eight entries make sixteen cells; the two seconds let the first appearance's roll finish
  // before wheeling.
  const QStringList names = addEntries(8);
  showHome();
  clock_.advance(2.0);
  LibraryGridViewController* library = home_->library();
  // Serves the event queue until no thumbnail decode is still pending, returning false if that
  // never happens.
  const auto serveThumbnails = [&] { return serveUntil([&] { return library->thumbnailsWaiting() == 0; }); };
  // The entry shown at a cell: originals red 10 + 2n, results 11 + 2n.
  const auto expectEntryPictures = [&](int resultRedOfEntry1) {
    for (int index : grid()->indexesOfVisibleItems()) {
      SCOPED_TRACE(index);
      const auto* cell = static_cast<LibraryGridViewCell*>(grid()->cellForItemAtIndex(index));
      const int entry = index / 2;
      // Example: cell 2 is entry 1's original, red 12; cell 3 is entry 1's result, red 13 by
      // default or the passed value after the rewrite.
      const int red = index % 2 == 0 ? 10 + 2 * entry : (entry == 1 ? resultRedOfEntry1 : 11 + 2 * entry);
      EXPECT_EQ(redOf(cell->image()), red);
    }
  };
  ASSERT_TRUE(serveThumbnails());
  const int lastShown = grid()->indexesOfVisibleItems().front();
  // At most ten wheel turns, stopping once entry 0's cells are in view.
  for (int turn = 0; turn < 10 && grid()->indexesOfVisibleItems().front() > 1; ++turn) {
    RealInput::wheelAt(window_.get(), RealInput::centreInWindow(grid()), 5);
    ASSERT_TRUE(serveThumbnails());
  }
  ASSERT_LE(grid()->indexesOfVisibleItems().front(), 1) << "the wheel did not bring the first entry into view";
  EXPECT_LT(grid()->indexesOfVisibleItems().front(), lastShown);
  expectEntryPictures(11 + 2);

  QImage newer(64, 96, QImage::Format_ARGB32_Premultiplied);
  newer.fill(QColor(99, 40, 200));
  // Overwrites entry 1's result thumbnail with red 99; only a reload on return can make cell 3
  // show it.
  ASSERT_TRUE(newer.save(store().getOldThumbnailPathForName(names[1]), "PNG"));
  leaveAndReturn();
  ASSERT_TRUE(serveThumbnails());
  expectEntryPictures(99);
}

TEST_F(HomeTest, GridFillsThePhotoFrameLessItsMargins) {
  for (const char* profile : {"phone", "tablet"}) {
    useProfile(profile);
    showHome();
    const RectF frame = home_->photoFrame()->frame();
    // The library view is inset 6 points on the left and 4 on the right, and takes the frame's
    // full height.
    EXPECT_EQ(home_->library()->view()->frame(), RectF(6, 0, frame.width() - 10, frame.height())) << profile;
    EXPECT_EQ(grid()->numberOfColumns(), 2) << profile;
  }
}

}  // namespace

namespace {

// Renders the home screen with the real pictures, empty and with entries; the
// pictures land in TARVEK_SNAPSHOT_DIR when it is set, for a person to look at.
class HomeRenderTest : public HomeTest, public ::testing::WithParamInterface<std::tuple<std::string, int>> {};

TEST_P(HomeRenderTest, ShowsPlaceholdersOrEntriesInsideTheFrame) {
  const auto [profile, entries] = GetParam();
  useProfile(profile.c_str());
  ResourceLoader::setRoot(QString());
  const Image astronaut(QImage(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")));
  ASSERT_FALSE(astronaut.isNull());
  for (int i = 0; i < entries; ++i) {
    QImage result = astronaut.bitmap().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each result is stretched by a tenth more per entry, then cropped to 512 x 512, so entries
    // differ from one another.
    result = result.scaled(result.width() * (10 + i) / 10, result.height()).copy(0, 0, 512, 512);
    // Moves the fixture's time on a second before each save, so each saved entry has its own time.
    now_ += 1.0;
    ASSERT_FALSE(store().saveNewPhotoWithNormal(astronaut, Image(result)).isEmpty());
  }
  showHome();
  clock_.advance(2.0);
  const QImage shot = window_->renderImage();
  // The first cell's middle shows a picture, not the frame's dark background.
  GridViewCell* first = grid()->cellForItemAtIndex(0);
  // The first cell is checked only with fewer than three entries; with none, it shows a
  // placeholder.
  if (entries < 3) {
    ASSERT_NE(first, nullptr);
    // The cell's centre is mapped into window points, then scaled by the profile to the rendered
    // image's pixels.
    const QPoint centre = first->mapTo(window_.get(), first->rect().center()) * DeviceProfile::current().scale;
    EXPECT_NE(QColor(shot.pixel(centre)), QColor(0x3B, 0x2A, 0x20));
  }
  const QByteArray dir = qgetenv("TARVEK_SNAPSHOT_DIR");
  if (!dir.isEmpty())
    shot.save(QString::fromLocal8Bit(dir) + QString("/home-%1-%2.png").arg(QString::fromStdString(profile)).arg(entries));
}

// Three profiles times zero or three entries gives six named instances.
INSTANTIATE_TEST_SUITE_P(Devices, HomeRenderTest,
                         ::testing::Combine(::testing::Values("phone", "phone-tall", "tablet"), ::testing::Values(0, 3)),
                         namedBy([](const std::tuple<std::string, int>& c) {
                           return describe(std::get<0>(c), std::get<1>(c), "entries");
                         }));

}  // namespace

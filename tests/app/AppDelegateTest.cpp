/*
 * Checks the app delegate: a foreground-time clock kept in user defaults, URL opening through the
 * static extras, launching to the home screen, engine warm-up after the first paint, and the
 * corner pictures above pushed screens. The fixture points defaults and library folders into a
 * fresh temporary folder per test and empties the camera list. It builds the delegate lazily with
 * a clock that reads `now_`, so a test sets `now_` before each call. TearDown destroys the
 * delegate before it restores the shared global settings.
 */
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "platform/CaseNames.h"
#include "app/EngineWarmUp.h"
#include "app/KelvoAppDelegate.h"
#include "core/library/LibraryManager.h"
#include "platform/BackgroundThreads.h"
#include "platform/GLES1Context.h"
#include "platform/ResourceLoader.h"
#include "platform/UserDefaults.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/FFmpegLibraries.h"
#include "platform/ui/ScreenTestSupport.h"
#include "TarvekResourcesDir.h"

namespace {

class AppDelegateTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(tmp_.isValid());
    // Each test gets a new temporary folder, so no stored value carries over from another test.
    UserDefaults::setStandardUserDefaultsFile(tmp_.filePath("defaults.ini"));
    LibraryManager::sharedManager().setFolders(tmp_.filePath("data"), tmp_.filePath("cache"));
    // An empty list means the delegate sees no cameras unless a test restores the real lookup.
    CameraDevices::setListForTesting(QList<CameraSource>());
  }
  void TearDown() override {
    // Reset first, while the camera list, resource root and defaults file are still the test's
    // own.
    delegate_.reset();
    CameraDevices::setListForTesting(std::nullopt);
    ResourceLoader::setRoot(QString());
    UserDefaults::setStandardUserDefaultsFile(QString());
    ScreenTest::TearDown();
  }
  KelvoAppDelegate& delegate() {
    // The clock lambda captures `this` and returns `now_` at each call, so changing `now_` between
    // calls moves time; the delegate must not outlive the fixture.
    if (!delegate_) delegate_ = std::make_unique<KelvoAppDelegate>([this] { return now_; });
    return *delegate_;
  }
  static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
  static double accumulated() { return defaults().doubleForKey("specialAdTimeAccumulated"); }

  QTemporaryDir tmp_;
  double now_ = 1000.0;
  std::unique_ptr<KelvoAppDelegate> delegate_;
};

// One step of an activity story: at time `at`, Qt reports `state`.
struct Step {
  double at;
  Qt::ApplicationState state;
};
struct ClockCase {
  const char* story;
  double storedBefore;  // negative: no accumulated value yet
  std::vector<Step> steps;
  double expected;  // negative: still no accumulated value
};

// Lets gtest name a failing case by its story instead of dumping the struct's bytes.
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.story; }

class ActivityClockTest : public AppDelegateTest, public ::testing::WithParamInterface<ClockCase> {};

// Example, "two spans": active at 100 and inactive at 130 add 30; active at 200 and hidden at 210
// add 10, giving 40.
TEST_P(ActivityClockTest, AccumulatesOnlyForegroundSpans) {
  const ClockCase& c = GetParam();
  // A negative value leaves the key unwritten, as on a fresh install.
  if (c.storedBefore >= 0.0) defaults().setDouble(c.storedBefore, "specialAdTimeAccumulated");
  for (const Step& step : c.steps) {
    now_ = step.at;
    delegate().applicationStateChanged(step.state);
  }
  if (c.expected < 0.0) {
    // Checks the key was never written, which a stored zero would not show.
    EXPECT_FALSE(defaults().objectForKey("specialAdTimeAccumulated").isValid());
  } else {
    EXPECT_DOUBLE_EQ(accumulated(), c.expected);
  }
}

// "Repeated states": the second Active at 105 does not restart the span, so 100 to 110 gives 10,
// and Hidden and Suspended after Inactive add nothing. "Clock set back": 500 to 300 is a negative
// span, so the stored 20 stays.
INSTANTIATE_TEST_SUITE_P(
    Stories, ActivityClockTest,
    ::testing::Values(
        ClockCase{"fresh install, one span", -1.0, {{100, Qt::ApplicationActive}, {130.5, Qt::ApplicationInactive}}, 30.5},
        ClockCase{"two spans, background not counted", -1.0,
                  {{100, Qt::ApplicationActive}, {130, Qt::ApplicationInactive}, {200, Qt::ApplicationActive},
                   {210, Qt::ApplicationHidden}},
                  40.0},
        ClockCase{"adds to the stored time", 5.0, {{0, Qt::ApplicationActive}, {10, Qt::ApplicationSuspended}}, 15.0},
        ClockCase{"repeated states are one change", -1.0,
                  {{100, Qt::ApplicationActive}, {105, Qt::ApplicationActive}, {110, Qt::ApplicationInactive},
                   {150, Qt::ApplicationHidden}, {160, Qt::ApplicationSuspended}},
                  10.0},
        ClockCase{"never active: nothing to add", -1.0, {{100, Qt::ApplicationInactive}}, -1.0},
        ClockCase{"the clock set back meanwhile adds nothing", 20.0,
                  {{500, Qt::ApplicationActive}, {300, Qt::ApplicationInactive}}, 20.0}),
    namedBy([](const ClockCase& c) { return std::string(c.story); }));

TEST_F(AppDelegateTest, ResigningWithoutARecordedActivationAddsNothing) {
  defaults().setDouble(7.0, "specialAdTimeAccumulated");
  // With no recorded activation there is no span, so the stored 7 is left as it is.
  delegate().applicationWillResignActive();
  EXPECT_DOUBLE_EQ(accumulated(), 7.0);
  now_ = 2000.0;
  delegate().applicationDidBecomeActive();
  EXPECT_DOUBLE_EQ(defaults().doubleForKey("lastDidBecomeActive"), 2000.0);
}

TEST_F(AppDelegateTest, OpenURLAnswersWhatTheSessionAnswers) {
  const QUrl url("fb123://authorize#token=x");
  EXPECT_FALSE(delegate().applicationOpenURL(url));
  // The extras are static and shared by every test, so the last line clears them again; the third
  // member decides which URLs are taken.
  KelvoAppDelegate::setExtras({{}, {}, [](const QUrl& u) { return u.scheme() == "fb123"; }, {}});
  EXPECT_TRUE(delegate().applicationOpenURL(url));
  EXPECT_FALSE(delegate().applicationOpenURL(QUrl("https://example.org/")));
  KelvoAppDelegate::setExtras({});
}

// FFmpeg and the libraries behind its devices are loaded only once video or sound is
// used: the home screen, its live button and its camera question included, comes up
// without them, with a camera stand-in as with a machine's own cameras.
TEST_F(AppDelegateTest, LaunchingToTheHomeScreenLoadsNoFFmpeg) {
  // Restores the real camera lookup, which the variable then points at a sample picture file.
  CameraDevices::setListForTesting(std::nullopt);
  qputenv("TARVEK_CAMERA", QByteArray("file:") + TARVEK_RESOURCES_DIR "/sample/astronaut.png");
  delegate().applicationDidFinishLaunching();
  // Moves the test clock on 2 seconds so work scheduled after launch runs before the checks.
  clock_.advance(2.0);
  // Unset before the assertions, so a failing ASSERT cannot leave it set for later tests.
  qunsetenv("TARVEK_CAMERA");
  ASSERT_EQ(delegate().navigationController()->topViewController(), delegate().viewController());
  EXPECT_TRUE(delegate().viewController()->view()->isVisible());
  EXPECT_NE(delegate().viewController()->startLiveVideoButton(), nullptr);
  EXPECT_FALSE(FFmpegLibraries::isLoaded());
}

// The face model and the renderer get ready in the background once the first screen
// is drawn, not before: the start itself is not slowed by them.
TEST_F(AppDelegateTest, EnginesWarmUpOnceTheFirstScreenIsDrawn) {
  delegate().applicationDidFinishLaunching();
  EngineWarmUp::startAfterFirstPaint(delegate().window());
  // Scheduling alone must not start the warm-up; it waits for the window's first paint.
  EXPECT_FALSE(EngineWarmUp::hasStarted());
  // Taken before the paint so the pool's growth can be compared.
  const int idle = GLES1Context::idleCount();
  // The window system shows the window and asks for its picture.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  clock_.advance(0.1);
  EXPECT_TRUE(EngineWarmUp::hasStarted());
  // The warm-up runs in the background; waiting ensures its prepared context is back in the pool
  // before counting.
  BackgroundThreads::waitForAll();
  EXPECT_GT(GLES1Context::idleCount(), idle) << "no prepared context waits in the pool";
}

class CornerPicturesTest : public AppDelegateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CornerPicturesTest, SitFlushWithTheCornersAndStayAbovePushedScreens) {
  useProfile(GetParam());
  // Corner pictures of different sizes and colours, at 1x only.
  const QSize sizes[] = {{6, 6}, {10, 4}, {3, 9}, {12, 12}};
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta};
  const char* names[] = {"corner-top-left", "corner-top-right", "corner-bottom-left", "corner-bottom-right"};
  QDir(tmp_.path()).mkpath("res/images");
  for (int i = 0; i < 4; ++i) {
    QImage picture(sizes[i], QImage::Format_ARGB32_Premultiplied);
    picture.fill(colours[i]);
    ASSERT_TRUE(picture.save(tmp_.filePath(QString("res/images/%1.png").arg(names[i]))));
  }
  // Set only after the files are written, so the delegate loads these pictures at launch.
  ResourceLoader::setRoot(tmp_.filePath("res"));

  delegate().applicationDidFinishLaunching();
  AppWindow* window = delegate().window();
  EXPECT_TRUE(window->isKeyAndVisible());
  // Window managers title the window and its dialogs with the application's name.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Tarvek");
  EXPECT_EQ(window->windowTitle(), "Tarvek");
  EXPECT_EQ(window->rootViewController(), delegate().navigationController());
  EXPECT_EQ(delegate().navigationController()->topViewController(), delegate().viewController());

  const SizeF screen = DeviceProfile::current().screenBounds;
  const float w = screen.width, h = screen.height;
  // Frames are in points, flush with the edges: top-right starts at x = w - 10 so its 10-point
  // width ends at w.
  const RectF expected[] = {{0, 0, 6, 6}, {w - 10, 0, 10, 4}, {0, h - 9, 3, 9}, {w - 12, h - 12, 12, 12}};
  ASSERT_EQ(delegate().corners().size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(delegate().corners()[i]->frame(), expected[i]) << names[i];

  auto cover = std::make_shared<ViewController>();
  cover->view()->setBackgroundColor(Qt::white);
  // A white screen pushed without animation; the corner pictures must still be drawn over it.
  delegate().navigationController()->pushViewController(cover, false);
  clock_.advance(1.0);
  const QImage shot = window->renderImage();
  const float scale = DeviceProfile::current().scale;
  // The outermost pixel of each corner of the shot, which is in device pixels.
  const QPoint probes[] = {{0, 0},
                           {shot.width() - 1, 0},
                           {0, shot.height() - 1},
                           {shot.width() - 1, shot.height() - 1}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(QColor(shot.pixel(probes[i])), colours[i]) << names[i];
  // Just inside each corner picture the pushed screen shows.
  EXPECT_EQ(QColor(shot.pixel(QPoint(int(7 * scale), int(7 * scale)))), QColor(Qt::white));
}

// Phone profiles and a 1x tablet check the placement across screen sizes and scales.
INSTANTIATE_TEST_SUITE_P(Devices, CornerPicturesTest, ::testing::Values("phone", "phone-tall", "tablet-1x"),
                         namedBy([](const char* device) { return std::string(device); }));

}  // namespace

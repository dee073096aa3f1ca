// The result screen on virtual time: the curtain and bar timings, a library entry,
// the shake swap, a cached filter, deletion after the store, and the saves to the
// pictures folder.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/CaseNames.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/KelvoTransformation.h"
#include "core/library/LibraryManager.h"
#include "core/screens/KelvoResultViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/UserDefaults.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "platform/share/PhotoAlbum.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenTestSupport.h"

namespace {

QImage plain(QRgb colour, int w = 64, int h = 96) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

bool sameBitmap(const Image& a, const Image& b) { return a.bitmap().cacheKey() == b.bitmap().cacheKey(); }

// A screen whose effects are started by the test, not by an engine run.
class ScriptedResult : public KelvoResultViewController {
 public:
  ScriptedResult() : KelvoResultViewController(interfaceName(QStringLiteral("ResultViewController"))) {}
  void doMainTransformation() override { ++mainRuns; }
  void doTransformationWithFilter(int filterId) override { filterRuns.push_back(filterId); }
  int mainRuns = 0;
  std::vector<int> filterRuns;
};

class ResultScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(temp_.isValid());
    LibraryManager::sharedManager().setFolders(temp_.filePath("docs"), temp_.filePath("caches"));
    UserDefaults::setStandardUserDefaultsFile(temp_.filePath("defaults.ini"));
    album_ = std::make_unique<FolderPhotoAlbum>(temp_.filePath("pictures"));
    PhotoAlbum::setShared(album_.get());
    ChoicesManager& choices = ChoicesManager::sharedManager();
    choices.reset();
    choices.setShakeMessageShown(false);
    choices.setOriginalImage(Image(plain(qRgb(200, 150, 120))));
    choices.setEyeLPos(PointF(20, 30));
    choices.setEyeRPos(PointF(44, 30));
    choices.setMouthPos(PointF(32, 60));
    choices.setChinPos(PointF(32, 80));
    useProfile("phone");
  }
  void TearDown() override {
    settle();
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PhotoAlbum::setShared(nullptr);
    UserDefaults::setStandardUserDefaultsFile(QString());
    ChoicesManager::sharedManager().reset();
    ScreenTest::TearDown();
  }
  // Virtual time in short steps: one long advance over a delayed flash animation
  // can keep the animator rescheduling at the same instant.
  void stepBy(double seconds) {
    for (double done = 0.0; done < seconds - 1e-9; done += 0.01) clock_.advance(std::min(0.01, seconds - done));
  }
  // Library stores finished and their reports delivered.
  void settle() {
    LibraryManager::sharedManager().waitUntilIdle();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
  }
  std::shared_ptr<ScriptedResult> push(bool process, const QString& name = QString(), bool original = false) {
    auto result = std::make_shared<ScriptedResult>();
    result->setShouldDoProcess(process);
    result->setPhotoName(name);
    result->setShowOriginal(original);
    auto home = screen("home");
    NavigationController* nav = showStack(home);
    nav_ = nav;
    nav->setDelegate(result.get());
    nav->pushViewController(result, false);
    clock_.advance(0.0);
    return result;
  }
  // A finished effect run on the session's photo (the base effect gives the photo).
  static std::shared_ptr<KelvoTransformation> finished(const Image& photo, int option = -1) {
    auto t = option < 0 ? std::make_shared<KelvoTransformation>(photo) : std::make_shared<KelvoTransformation>(photo, option);
    t->runSynchronously();
    return t;
  }
  QString savedEntry(QRgb result) {
    const QString name = LibraryManager::sharedManager().saveNewPhotoWithNormal(
        ChoicesManager::sharedManager().originalImage(), Image(plain(result)));
    EXPECT_FALSE(name.isEmpty());
    return name;
  }
  template <class T>
  T* overlay() {
    const auto all = window_->findChildren<T*>();
    return all.isEmpty() ? nullptr : all.last();
  }

  QTemporaryDir temp_;
  std::unique_ptr<FolderPhotoAlbum> album_;
  NavigationController* nav_ = nullptr;
};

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
  QPointer<Rideau> curtain = result->rideau();
  ASSERT_TRUE(curtain);
  EXPECT_FALSE(result->barsVisible());  // a short phone screen starts with the bars away

  clock_.advance(c.finishAt);
  auto run = finished(ChoicesManager::sharedManager().originalImage());
  result->kelvoTransformationDidFinish(run.get());
  // Shown at once, behind the curtain.
  EXPECT_TRUE(result->previewShowsResult());
  EXPECT_NEAR(result->animationDelay(), c.slideStarts - c.finishAt, 1e-3);

  clock_.advance(c.slideStarts - c.finishAt - 0.02);
  ASSERT_TRUE(curtain);
  EXPECT_FLOAT_EQ(curtain->presentedFrame().x(), 0.0f);
  clock_.advance(0.5);
  ASSERT_TRUE(curtain);
  EXPECT_LT(curtain->presentedFrame().x(), 0.0f);
  clock_.advance(1.6);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(curtain);

  clock_.advance(c.barsAt - clock_.now() - 0.05);
  EXPECT_FALSE(result->barsVisible());
  clock_.advance(0.1);
  EXPECT_TRUE(result->barsVisible());
}

INSTANTIATE_TEST_SUITE_P(Timings, CurtainTest,
                         ::testing::Values(CurtainCase{1.2, 3.0, 7.0}, CurtainCase{5.0, 5.0, 9.0}),
                         namedBy([](const CurtainCase& c) { return describe("result at", c.finishAt, "s"); }));

TEST_F(ResultScreenTest, LibraryEntryOpensWithoutCurtainOrEffect) {
  const QString name = savedEntry(qRgb(10, 200, 10));
  UserDefaults::standardUserDefaults().setInteger(4, "resultViewCount");
  ChoicesManager::sharedManager().setShakeMessageShown(true);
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
    EXPECT_TRUE(ChoicesManager::sharedManager().shakeMessageShown() || !fade);
    settle();
  }
}

TEST_F(ResultScreenTest, CachedFilterRunsNoEffectAndBecomesTheStoredResult) {
  const QString name = savedEntry(qRgb(10, 200, 10));
  LibraryManager& library = LibraryManager::sharedManager();
  ASSERT_TRUE(plain(qRgb(0, 0, 250)).save(library.getCachesPathForImageName(name, 2), "PNG"));
  auto result = push(false, name);
  result->didSelectFilterWithId(2);
  EXPECT_TRUE(result->filterRuns.empty());
  EXPECT_FALSE(result->startOverButton()->isEnabled());
  stepBy(1.2);
  EXPECT_EQ(result->preview()->image().bitmap().pixel(5, 5), qRgb(0, 0, 250));
  settle();
  EXPECT_TRUE(result->startOverButton()->isEnabled());
  EXPECT_EQ(library.getOldPhotoForName(name).bitmap().pixel(5, 5), qRgb(0, 0, 250));
  // The replaced result is kept under its own filter.
  EXPECT_TRUE(QFileInfo::exists(library.getCachesPathForImageName(name, 0)));
}

TEST_F(ResultScreenTest, DeleteWaitsForTheStoreThenRemovesEveryFileAndGoesHome) {
  auto result = push(true);
  result->kelvoTransformationDidFinish(finished(ChoicesManager::sharedManager().originalImage()).get());
  EXPECT_FALSE(result->deleteButton()->isEnabled());
  EXPECT_FALSE(result->startOverButton()->isEnabled());
  settle();
  ASSERT_TRUE(result->deleteButton()->isEnabled());
  const QString name = result->photoName();
  ASSERT_FALSE(name.isEmpty());
  EXPECT_EQ(ChoicesManager::sharedManager().photoName(), name);
  LibraryManager& library = LibraryManager::sharedManager();
  ASSERT_TRUE(plain(qRgb(1, 2, 3)).save(library.getCachesPathForImageName(name, 1), "PNG"));

  result->deleteAll();
  auto* sheet = overlay<ActionSheet>();
  ASSERT_NE(sheet, nullptr);
  tap(sheet->buttonAtIndex(sheet->destructiveButtonIndex()));
  clock_.advance(1.0);

  QStringList left;
  for (const QString& root : {temp_.filePath("docs"), temp_.filePath("caches")}) {
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) left << it.next();
  }
  EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(ResultScreenTest, EachSaveWritesANewFileAndAFailureIsTold) {
  auto result = push(false, savedEntry(qRgb(10, 200, 10)));
  clock_.advance(0.5);
  const auto saveOnce = [&] {
    result->saveInPhotosAlbum();
    auto* sheet = overlay<ActionSheet>();
    ASSERT_NE(sheet, nullptr);
    tap(sheet->buttonAtIndex(0));
    clock_.advance(0.5);
  };
  saveOnce();
  EXPECT_FALSE(result->saveButton()->isEnabled());  // done: waits for another picture
  result->switchImagesImmediately();
  ASSERT_TRUE(result->saveButton()->isEnabled());
  saveOnce();
  EXPECT_EQ(QDir(temp_.filePath("pictures")).entryList(QDir::Files).size(), 2);

  // A pictures folder that cannot be made: the user is told, the button stays.
  QFile blocker(temp_.filePath("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  FolderPhotoAlbum broken(temp_.filePath("blocked/pictures"));
  PhotoAlbum::setShared(&broken);
  result->switchImagesImmediately();
  saveOnce();
  PhotoAlbum::setShared(album_.get());
  auto* alert = overlay<AlertView>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), LocalizedTexts::text("save failed title"));
  EXPECT_TRUE(alert->message().contains(LocalizedTexts::text("file error replaced folder"))) << alert->message().toStdString();
  EXPECT_TRUE(result->saveButton()->isEnabled());
}

}  // namespace

namespace {

// Renders the screen with its bars on each device into $TARVEK_RESULT_SHOTS, for a
// look at the layout; skipped without the variable.
TEST_F(ResultScreenTest, RendersOnPhoneAndTablet) {
  const QByteArray out = qgetenv("TARVEK_RESULT_SHOTS");
  if (out.isEmpty()) GTEST_SKIP() << "set TARVEK_RESULT_SHOTS to a folder";
  for (const char* profile : {"phone", "phone-tall", "tablet"}) {
    useProfile(profile);
    const SizeF screen = DeviceProfile::current().screenBounds;
    const int w = DeviceProfile::current().isTablet() ? 768 : 640;
    const int h = DeviceProfile::current().isTablet() ? 1024 : 960;
    QImage photo(QString::fromUtf8(qgetenv("TARVEK_RESULT_PHOTO")));
    if (photo.isNull()) photo = plain(qRgb(200, 150, 120), w, h);
    ChoicesManager::sharedManager().setOriginalImage(
        Image(photo.scaled(w, h, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    auto result = push(true);
    window_->savePng(QString::fromUtf8(out) + "/result-" + profile + "-curtain.png");
    result->kelvoTransformationDidFinish(finished(ChoicesManager::sharedManager().originalImage()).get());
    settle();
    stepBy(7.5);
    window_->savePng(QString::fromUtf8(out) + "/result-" + profile + ".png");
    (void)screen;
  }
}

}  // namespace

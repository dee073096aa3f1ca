// The product's result screen with the real markers screen and the real effect:
// the photo road on the sample portrait (markers, curtain, result, library entry,
// shake, deletion); filter 5 without ears and eyebrows goes back to the markers and
// the new result screen runs the filter; an entry without markers keeps the markers
// placed on the way back; starting over lets the home screen check its banner.
// The road's screens are saved to $TARVEK_SCREENSHOT_DIR when set, for a look.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>

#include "platform/CaseNames.h"
#include "app/HomeViewController.h"
#include "app/MarksViewController.h"
#include "app/ResultViewController.h"
#include "app/ScreenMakers.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetector.h"
#include "core/engine/KelvoTransformation.h"
#include "core/library/LibraryManager.h"
#include "platform/ServeUntil.h"
#include "platform/ImageLoader.h"
#include "platform/AtomicFile.h"
#include "platform/LocalizedTexts.h"
#include "platform/ResourceLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ScreenTestSupport.h"
#include "screens/LibraryGridTestSupport.h"
#include "screens/MarkersTestClock.h"

namespace {

// The product's screen with its effect held back: the test runs it on its own
// thread of control, or lets it go on its thread once it has seen the screen wait.
class HeldResult : public ResultViewController {
 public:
  std::shared_ptr<KelvoTransformation> held;
  // Lets the held effect run on its own thread, as the screen would have started it:
  // a test can look at the screen while the effect is sure to be still running.
  void release() { ResultViewController::start(std::move(held)); }

 protected:
  void start(std::shared_ptr<KelvoTransformation> transformation) override { held = std::move(transformation); }
};

QImage plain(QRgb colour) {
  QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

bool sameBitmap(const Image& a, const Image& b) {
  return !a.isNull() && !b.isNull() && a.bitmap().cacheKey() == b.bitmap().cacheKey();
}

// Share of the pixels that differ between two pictures of one size.
double changedShare(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  if (x.size() != y.size() || x.isNull()) return 0.0;
  qint64 changed = 0;
  for (int row = 0; row < x.height(); ++row) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      if (p[col] != q[col]) ++changed;
    }
  }
  return static_cast<double>(changed) / (static_cast<double>(x.width()) * x.height());
}

class ResultFlowTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Scheduler::setCurrent(&clock_);
    ASSERT_TRUE(temp_.isValid());
    useProfile("phone-1x");
    LibraryManager::sharedManager().setFolders(temp_.filePath("docs"), temp_.filePath("caches"));
    UserDefaults::setStandardUserDefaultsFile(temp_.filePath("defaults.ini"));
    ScreenMakers::install();
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setShakeMessageShown(false);
  }
  void TearDown() override {
    LibraryManager::sharedManager().waitUntilIdle();
    QCoreApplication::processEvents();
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KelvoMarksViewController::setResultScreenMaker(nullptr);
    KelvoResultViewController::setMarkersScreenMaker(nullptr);
    UserDefaults::setStandardUserDefaultsFile(QString());
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setFaceRect(RectF::null());
    ScreenTest::TearDown();
  }
  // Virtual time in short steps, with the main thread's queue served on the way.
  void step(double seconds) {
    for (double done = 0.0; done < seconds - 1e-9; done += 0.01) {
      clock_.advance(std::min(0.01, seconds - done));
      QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A library entry opened from the home screen.
  ResultViewController* openEntry(const QString& name) {
    nav_ = showStack(screen("home"));
    auto result = std::make_shared<ResultViewController>();
    result->setPhotoName(name);
    nav_->setDelegate(result.get());
    nav_->pushViewController(result, false);
    step(0.1);
    return result.get();
  }
  template <class T>
  T* top() const { return dynamic_cast<T*>(nav_->topViewController()); }
  // An entry opened without markers, sent to the markers (as the no-markers alert's
  // button does, without a face detector) and validated: the result screen that
  // follows, holding the effect it started; null when the road stopped short.
  HeldResult* rerunOnNewMarkers(const QString& name) {
    ResultViewController* result = openEntry(name);
    EXPECT_FALSE(ChoicesManager::sharedManager().haveMetadata());
    ScreenMakers::install([] { return std::make_shared<HeldResult>(); });
    result->faceDetectorDidNotFindFaces();
    step(1.0);
    auto* marks = top<MarksViewController>();
    if (!marks) return nullptr;
    tap(marks->validButton());
    step(1.0);
    auto* rerun = top<HeldResult>();
    return rerun && rerun->held ? rerun : nullptr;
  }

  MarkersTestClock clock_;
  QTemporaryDir temp_;
  NavigationController* nav_ = nullptr;
};

class PhotoRoadTest : public ResultFlowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ResultFlowTest::SetUp();
    useProfile(GetParam());
  }
  void shoot(const char* what) {
    const QString dir = qEnvironmentVariable("TARVEK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    EXPECT_TRUE(window_->savePng(QDir(dir).filePath(QStringLiteral("road-%1-%2.png").arg(GetParam(), what))));
  }
};

TEST_P(PhotoRoadTest, ValidatedMarkersGiveAStoredResultThatShakesAndDeletes) {
  const ImageLoadResult sample = ImageLoader::load(QDir(ResourceLoader::root()).filePath("sample/astronaut.png"));
  ASSERT_TRUE(sample.ok()) << sample.error.toStdString();
  ChoicesManager& choices = ChoicesManager::sharedManager();
  // As the photo source leaves the session after finding the face (points as
  // fractions of the face rectangle).
  choices.setOriginalImage(FaceDetector::getCroppedImage(sample.image, RectF(165, 60, 120, 130)));
  choices.setEyeLPos(PointF(0.33f, 0.40f));
  choices.setEyeRPos(PointF(0.67f, 0.40f));
  choices.setMouthPos(PointF(0.49f, 0.65f));
  const Image original = choices.originalImage();
  ASSERT_FALSE(original.isNull());

  nav_ = showStack(screen("home"));
  nav_->pushViewController(std::make_shared<MarksViewController>(), false);
  step(0.5);
  auto* marks = top<MarksViewController>();
  ASSERT_NE(marks, nullptr);
  shoot("1-markers");

  ScreenMakers::install([] { return std::make_shared<HeldResult>(); });
  tap(marks->validButton());
  step(ViewController::kTransitionDuration + 0.05);
  auto* result = top<HeldResult>();
  ASSERT_NE(result, nullptr);
  const std::weak_ptr<ViewController> resultAlive = result->shared_from_this();
  QPointer<Rideau> curtain = result->rideau();
  ASSERT_TRUE(curtain);
  EXPECT_FALSE(result->view()->userInteractionEnabled());
  EXPECT_NE(choices.eyeLPos(), PointF());
  shoot("2-curtain");
  ASSERT_NE(result->held, nullptr);
  result->release();

  // The effect finishes on its thread; the result goes in at once behind the curtain,
  // which waits out its three seconds from the start.
  ASSERT_TRUE(serveUntil([&] { return result->previewShowsResult(); }));
  EXPECT_TRUE(result->view()->userInteractionEnabled());
  const Image fattened = choices.oldImage();
  EXPECT_EQ(fattened.bitmap().size(), original.bitmap().size());
  EXPECT_GT(changedShare(fattened.uprightBitmap(), original.uprightBitmap()), 0.05);
  ASSERT_TRUE(curtain);
  EXPECT_FLOAT_EQ(curtain->presentedFrame().x(), 0.0f);
  step(KelvoResultViewController::kCurtainMinimum + KelvoResultViewController::kCurtainSlide + 0.1);
  EXPECT_FALSE(curtain);

  // Stored in the library: the entry's metadata and its pictures.
  LibraryManager& library = LibraryManager::sharedManager();
  library.waitUntilIdle();
  QCoreApplication::processEvents();
  const QString name = result->photoName();
  ASSERT_FALSE(name.isEmpty());
  EXPECT_EQ(library.getPhotosList(), QStringList({name + QStringLiteral(".png")}));
  EXPECT_TRUE(QFileInfo::exists(library.getMetadataPathForName(name)));
  EXPECT_FALSE(library.getOldPhotoForName(name).isNull());
  EXPECT_TRUE(result->startOverButton()->isEnabled());
  step(KelvoResultViewController::kBarsAfterResult);
  // The new photo was counted by the review request (the first: no asking yet).
  EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey("ReviewRequestCount"), 1);
  EXPECT_FALSE(choices.shouldAskForReview());
  EXPECT_TRUE(result->barsVisible());
  shoot("3-result");

  // A shake swaps to the original, a second one back to the result.
  window_->shake();
  step(0.5);
  EXPECT_TRUE(sameBitmap(result->preview()->image(), choices.originalImage()));
  window_->shake();
  step(0.5);
  EXPECT_TRUE(result->previewShowsResult());

  result->openFilters();
  step(1.0);
  shoot("4-filters");
  result->closeFilters();
  step(1.0);

  // Deleting the entry takes the user home and leaves an empty library.
  tap(result->deleteButton());
  const auto sheets = window_->findChildren<ActionSheet*>();
  ASSERT_FALSE(sheets.isEmpty());
  ActionSheet* sheet = sheets.last();
  step(0.5);
  tap(sheet->buttonAtIndex(sheet->destructiveButtonIndex()));
  step(1.0);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_TRUE(library.getPhotosList().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(library.getMetadataPathForName(name)));
  EXPECT_TRUE(resultAlive.expired());
}

INSTANTIATE_TEST_SUITE_P(Profiles, PhotoRoadTest, ::testing::Values("phone", "tablet"),
                         namedBy([](const char* device) { return std::string(device); }));

TEST_F(ResultFlowTest, FilterFiveWithoutEarsGoesToTheMarkersAndComesBackToRunIt) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setOriginalImage(Image(plain(qRgb(200, 150, 120))));
  choices.setOldImage(Image(plain(qRgb(10, 200, 10))));
  choices.setEyeLPos(PointF(120, 200));
  choices.setEyeRPos(PointF(200, 200));
  choices.setMouthPos(PointF(160, 300));
  choices.setChinPos(PointF(160, 360));
  bool saved = false;
  QString name;
  LibraryManager::sharedManager().saveCurrentChoiceManager([&](const LibraryResult& r) { saved = true; name = r.name; });
  LibraryManager::sharedManager().waitUntilIdle();
  QCoreApplication::processEvents();
  ASSERT_TRUE(saved);

  ResultViewController* result = openEntry(name);
  // The popped screen is released on the next turn of the event loop: only a weak
  // reference tells whether it is gone (its address may be reused by the next one).
  const std::weak_ptr<ViewController> first = result->shared_from_this();
  result->didSelectFilterWithId(5);
  step(1.0);
  EXPECT_TRUE(first.expired());
  auto* marks = top<MarksViewController>();
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks->markersType(), QStringList({"ears", "eyebrows"}));
  EXPECT_TRUE(marks->shouldDoFilter());

  ScreenMakers::install([] { return std::make_shared<HeldResult>(); });
  marks->validPointers();
  step(1.0);
  auto* rerun = top<HeldResult>();
  ASSERT_NE(rerun, nullptr);
  EXPECT_EQ(rerun->photoName(), name);
  // The filter runs: the screen waits for the effect with the ears now placed.
  EXPECT_EQ(choices.filterId(), 5);
  EXPECT_NE(choices.earLPos(), PointF());
  EXPECT_FALSE(rerun->view()->userInteractionEnabled());
  ASSERT_NE(rerun->held, nullptr);
  rerun->release();
  // The run reports; the filter's result is shown and stored in the entry.
  ASSERT_TRUE(serveUntil([&] { return rerun->view()->userInteractionEnabled(); }));
  step(1.0);
  EXPECT_TRUE(rerun->previewShowsResult());
  LibraryManager::sharedManager().waitUntilIdle();
  QCoreApplication::processEvents();
  ChoicesManager::sharedManager().reset();
  ASSERT_TRUE(LibraryManager::sharedManager().loadCurrentChoiceManagerWithName(name));
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 5);
}

TEST_F(ResultFlowTest, AnEntryWithoutMarkersKeepsTheMarkersPlacedOnTheWayBack) {
  const QString name = LibraryManager::sharedManager().saveNewPhotoWithNormal(Image(plain(qRgb(200, 150, 120))),
                                                                              Image(plain(qRgb(10, 200, 10))));
  ASSERT_FALSE(name.isEmpty());
  HeldResult* rerun = rerunOnNewMarkers(name);
  ASSERT_NE(rerun, nullptr);
  // The effect the screen started (the session's filter over the new markers) runs
  // here and its result arrives.
  EXPECT_TRUE(rerun->held->useOption());
  ASSERT_FALSE(rerun->held->runSynchronously().isNull());
  rerun->kelvoTransformationDidFinish(rerun->held.get());
  LibraryManager::sharedManager().waitUntilIdle();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ChoicesManager::sharedManager().haveMetadata());
  EXPECT_TRUE(QFileInfo::exists(LibraryManager::sharedManager().getMetadataPathForName(name)));
  // Reopened later, the entry has its markers: filters open without the detour.
  ChoicesManager::sharedManager().reset();
  ASSERT_TRUE(LibraryManager::sharedManager().loadCurrentChoiceManagerWithName(name));
  EXPECT_TRUE(ChoicesManager::sharedManager().haveMetadata());
  EXPECT_NE(ChoicesManager::sharedManager().eyeLPos(), PointF());
  EXPECT_FALSE(QFileInfo::exists(LibraryManager::sharedManager().getCachesPathForImageName(name, 0)));
}

TEST_F(ResultFlowTest, MarkersTheLibraryCannotKeepAreSaidAndTheFilterIsStillStored) {
  const QString name = LibraryManager::sharedManager().saveNewPhotoWithNormal(Image(plain(qRgb(200, 150, 120))),
                                                                              Image(plain(qRgb(10, 200, 10))));
  ASSERT_FALSE(name.isEmpty());
  HeldResult* rerun = rerunOnNewMarkers(name);
  ASSERT_NE(rerun, nullptr);
  ASSERT_FALSE(rerun->held->runSynchronously().isNull());
  // The disk takes the result but not the markers' file.
  AtomicFile::setFaultInjector([](AtomicFile::Step step, const QString& file) {
    return step == AtomicFile::Step::Write && file.contains("/metadata/") ? AtomicFile::Fault::NoSpace
                                                                          : AtomicFile::Fault::None;
  });
  rerun->kelvoTransformationDidFinish(rerun->held.get());
  LibraryManager::sharedManager().waitUntilIdle();
  AtomicFile::setFaultInjector(nullptr);
  step(0.5);

  const auto alerts = window_->findChildren<AlertView*>();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.first()->title(), LocalizedTexts::text("markers not kept title"));
  EXPECT_TRUE(alerts.first()->message().contains(FileError::plainWords(ENOSPC))) << alerts.first()->message().toStdString();
  EXPECT_FALSE(ChoicesManager::sharedManager().haveMetadata());
  EXPECT_FALSE(QFileInfo::exists(LibraryManager::sharedManager().getMetadataPathForName(name)));
  // The filter's result replaced the entry's (green) one.
  EXPECT_NE(LibraryManager::sharedManager().getOldPhotoForName(name).bitmap().pixel(5, 5), qRgb(10, 200, 10));
  EXPECT_TRUE(rerun->startOverButton()->isEnabled());
}

// A home banner that counts its checks.
struct CountedBanner : KelvoHomeViewController::Promotion {
  explicit CountedBanner(int* checks) : checks_(checks), view_(new View(RectF(0, 0, 200, 40), nullptr)) {}
  ~CountedBanner() override { delete view_.data(); }
  View* view() override { return view_.data(); }
  void check() override { ++*checks_; }
  int* checks_;
  QPointer<View> view_;
};

class StartOverTest : public LibraryGridTest {
 protected:
  void SetUp() override {
    LibraryGridTest::SetUp();
    UserDefaults::setStandardUserDefaultsFile(tmp_.filePath("defaults.ini"));
  }
  void TearDown() override {
    KelvoHomeViewController::setExtras({});
    UserDefaults::setStandardUserDefaultsFile(QString());
    LibraryGridTest::TearDown();
  }
};

TEST_F(StartOverTest, HomeChecksItsBannerAndHearsTheReturn) {
  int checks = 0;
  KelvoHomeViewController::Extras extras;
  extras.adBanner = [&](KelvoHomeViewController*) { return std::make_unique<CountedBanner>(&checks); };
  KelvoHomeViewController::setExtras(extras);
  const QStringList names = addEntries(3);
  auto home = std::make_shared<HomeViewController>();
  NavigationController* nav = showStack(home);
  clock_.advance(1.0);
  auto result = std::make_shared<ResultViewController>();
  result->setPhotoName(names.first());
  nav->setDelegate(result.get());
  nav->pushViewController(result, false);
  clock_.advance(1.0);
  const int before = checks;

  result->startOver();
  EXPECT_EQ(checks, before + 1);
  EXPECT_EQ(nav->delegate(), static_cast<NavigationControllerDelegate*>(home.get()));
  clock_.advance(1.0);
  EXPECT_EQ(nav->topViewController(), home.get());
}

}  // namespace

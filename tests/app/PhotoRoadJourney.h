// The whole application window for journey tests: the fixture that launches it on
// a device profile, walks virtual time, takes screenshots, and the desktop, file
// dialog and face finder that stand in for the machine's. See PhotoRoadJourneyTest.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <mutex>

#include "app/ChoosePicViewController.h"
#include "app/HomeViewController.h"
#include "app/InfosViewController.h"
#include "app/KelvoAppDelegate.h"
#include "app/MarksViewController.h"
#include "app/ResultViewController.h"
#include "app/ScreenMakers.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/KelvoTransformation.h"
#include "core/library/LibraryManager.h"
#include "core/screens/CustomImagePickerController.h"
#include "core/screens/KelvoFaceChooserViewController.h"
#include "core/screens/KelvoImagePicker.h"
#include "platform/ServeUntil.h"
#include "platform/BackgroundThreads.h"
#include "platform/DlibFaceFinder.h"
#include "platform/FileDialog.h"
#include "platform/LocalizedTexts.h"
#include "platform/MainThread.h"
#include "platform/PrivateTempFolder.h"
#include "platform/ResourceLoader.h"
#include "platform/UserDefaults.h"
#include "platform/camera/CameraDevices.h"
#include "platform/share/DesktopUrlOpener.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "platform/share/MailAttachmentFolder.h"
#include "platform/share/PhotoAlbum.h"
#include "platform/share/ProcessRunner.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/RealInput.h"
#include "platform/ui/ScreenTestSupport.h"
#include "screens/MarkersTestClock.h"

using namespace RealInput;

// The desktop as the journeys meet it: xdg-mime knows no sibling product and takes a
// while to say so; xdg-email finds no mail client; xdg-open opens pages. It notes
// whether a query ever ran on the main thread, which would freeze the screen.
class DesktopTools : public ProcessRunner {
 public:
  QString findProgram(const QString& program) override { return "/usr/bin/" + program; }
  ProcessOutcome run(const QString& program, const QStringList& arguments, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (MainThread::isMainThread()) queriesOnMainThread.append(program + ' ' + arguments.join(' '));
    ++queries;
    for (const QString& scheme : installed)
      if (program == "xdg-mime" && arguments.value(2) == "x-scheme-handler/" + scheme)
        return ProcessOutcome{true, 0, (scheme + ".desktop\n").toUtf8()};
    return ProcessOutcome{true, 0, {}};
  }
  bool startDetached(const QString& program, const QStringList&) override {
    started.append(program);
    return true;
  }
  void startWatched(const QString& program, const QStringList& arguments, double, Watcher watcher) override {
    started.append(program);
    if (holdWatched) {
      // The test tells the tool's outcome when it wants (a desktop under load).
      held.append({program, arguments, std::move(watcher)});
      return;
    }
    const ProcessOutcome outcome =
        program == "xdg-email" ? ProcessOutcome{true, 3, {}} : ProcessOutcome{true, 0, {}};
    MainThread::post([watcher, outcome] { watcher(outcome); });
  }
  struct Held {
    QString program;
    QStringList arguments;
    Watcher watcher;
  };

  std::mutex mutex_;
  QStringList installed;  // sibling products the desktop has a handler for
  QStringList queriesOnMainThread;
  int queries = 0;
  QStringList started;
  bool holdWatched = false;
  QList<Held> held;
};

// The library dialog answers each opening with the next path (empty: cancelled).
class ScriptedDialog : public FileDialog {
 public:
  QStringList answers;
  int opened = 0;
  void pickPhoto(QWidget*, const QString&, Answer answer) override {
    ++opened;
    answer(answers.isEmpty() ? QString() : answers.takeFirst());
  }
};

// dlib's answer, with optional copies of its face moved aside (a group photo), or
// none of its faces (a photo in which no face is found).
class GroupFinder : public FaceFinder {
 public:
  std::optional<std::vector<FaceFeature>> featuresInImage(const QImage& upright) override {
    if (hideFaces) {
      ++calls;
      return std::vector<FaceFeature>();
    }
    auto faces = DlibFaceFinder::shared()->featuresInImage(upright);
    if (faces && !faces->empty()) {
      const FaceFeature first = faces->front();
      for (int i = 1; i <= extraFaces; ++i) {
        FaceFeature copy = first;
        const float dx = -static_cast<float>(i) * first.bounds.width() * 0.6f;
        copy.bounds = RectF(first.bounds.x() + dx, first.bounds.y(), first.bounds.width(), first.bounds.height());
        faces->push_back(copy);
      }
    }
    ++calls;
    return faces;
  }
  int extraFaces = 0;
  bool hideFaces = false;
  std::atomic<int> calls{0};
};

class PhotoRoadJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    savedProfile_ = DeviceProfile::current();
    Scheduler::setCurrent(&clock_);
    LibraryManager::sharedManager().setFolders(temp_.filePath("docs"), temp_.filePath("caches"));
    UserDefaults::setStandardUserDefaultsFile(temp_.filePath("defaults.ini"));
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
    MailAttachmentFolder::setRootForTesting(temp_.filePath("mail"));
    CameraDevices::setListForTesting(QList<CameraSource>());
    FileDialog::setCurrent(&dialog_);
    ProcessRunner::setCurrent(&tools_);
    opener_ = std::make_unique<DesktopUrlOpener>();
    UrlOpener::setShared(opener_.get());
    PhotoAlbum::setShared(&album_);
    KelvoImagePicker::setFaceFinder(finder_);
    ScreenMakers::install();
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setFirstScreenDidAppear(false);
    ChoicesManager::sharedManager().setShakeMessageShown(false);
    sample_ = QDir(ResourceLoader::root()).filePath("sample/astronaut.png");
  }
  void TearDown() override {
    LibraryManager::sharedManager().waitUntilIdle();
    BackgroundThreads::waitForAll();
    QCoreApplication::processEvents();
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KelvoImagePicker::setFaceFinder(nullptr);
    PhotoAlbum::setShared(nullptr);
    UrlOpener::setShared(nullptr);
    opener_.reset();
    ProcessRunner::setCurrent(nullptr);
    FileDialog::setCurrent(nullptr);
    CameraDevices::setListForTesting(std::nullopt);
    PrivateTempFolder::setPathForTesting(QString());
    MailAttachmentFolder::setRootForTesting(QString());
    UserDefaults::setStandardUserDefaultsFile(QString());
    ChoicesManager::sharedManager().reset();
    ChoicesManager::sharedManager().setFaceRect(RectF::null());
    Scheduler::setCurrent(nullptr);
    DeviceProfile::setCurrent(savedProfile_);
  }

  void launch(const char* profile) {
    profile_ = QString::fromLatin1(profile);
    DeviceProfile::setCurrent(*DeviceProfile::named(profile_));
    app_ = std::make_unique<KelvoAppDelegate>([this] { return 1000.0 + clock_.now(); });
    app_->applicationDidFinishLaunching();
    step(1.0);
  }
  QWidget* window() const { return app_->window(); }
  NavigationController* nav() const { return app_->navigationController(); }
  template <class T>
  T* top() const {
    return dynamic_cast<T*>(nav()->topViewController());
  }

  // Virtual time in short steps, the main thread's queue served on the way.
  void step(double seconds) {
    for (double done = 0.0; done < seconds - 1e-9; done += 0.02) {
      clock_.advance(std::min(0.02, seconds - done));
      QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void shoot(const char* what) {
    const QString dir = qEnvironmentVariable("TARVEK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    EXPECT_TRUE(app_->window()->savePng(QDir(dir).filePath(QStringLiteral("journey-%1-%2.png").arg(profile_, what))));
  }

  // The window's rectangle and a widget's, in window points.
  QRect windowRect() const { return window()->rect(); }
  static QRect rectInWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

  template <class Panel>
  Panel* shownPanel() const {
    for (Panel* panel : window()->findChildren<Panel*>())
      if (panel->isShown()) return panel;
    return nullptr;
  }
  AlertView* alertTitled(const char* key) const {
    // An empty title must not stand for a text the table lacks.
    EXPECT_TRUE(LocalizedTexts::hasText(QString::fromLatin1(key))) << "no text for " << key;
    for (AlertView* alert : window()->findChildren<AlertView*>())
      if (alert->isShown() && alert->title() == LocalizedTexts::text(QString::fromLatin1(key))) return alert;
    return nullptr;
  }

  // Picks the photo from the source screen (phone) and waits out the detection.
  void pickFromLibrary(ImageButton* sourceButton, KelvoImagePicker* picker) {
    const int before = finder_->calls.load();
    click(sourceButton);
    step(0.5);
    ASSERT_TRUE(serveUntil([&] { return finder_->calls.load() > before; }));
    ASSERT_TRUE(serveUntil([&] { return picker->pickedPhoto().isNull(); }));
  }
  // On the phone: start from home and pick the sample on the source screen.
  ChoosePicViewController* startAndPickTheSample(HomeViewController* home) {
    click(home->startButton());
    step(0.6);
    auto* source = top<ChoosePicViewController>();
    if (!source) return nullptr;
    dialog_.answers = {sample_};
    pickFromLibrary(source->libraryButton(), source->picker());
    return ::testing::Test::HasFatalFailure() ? nullptr : source;
  }
  // The markers pushed after the detection overlay's minimum time.
  MarksViewController* waitForMarkers() {
    step(KelvoImagePicker::kMinimumDetectionTime + 0.6);
    return top<MarksViewController>();
  }
  // Validates the markers and waits for the result behind the curtain, then for the
  // curtain to leave and the bars to come.
  ResultViewController* validate(MarksViewController* marks) {
    ChoicesManager::sharedManager().setOldImage(Image());
    click(marks->validButton());
    if (::testing::Test::HasFatalFailure()) return nullptr;
    step(0.5);
    auto* result = top<ResultViewController>();
    if (!result) return nullptr;
    EXPECT_TRUE(serveUntil([] { return !ChoicesManager::sharedManager().oldImage().isNull(); }));
    step(KelvoResultViewController::kCurtainMinimum + KelvoResultViewController::kCurtainSlide +
         KelvoResultViewController::kBarsAfterResult + 0.6);
    // Home, filters and delete wait for the entry to be stored, as a person waits for
    // them to light up; on a loaded machine the store outlasts the virtual seconds above.
    EXPECT_TRUE(serveUntil([result] { return !result->isStoring(); }));
    return result;
  }
  // On the phone: from the start to the result of the sample portrait.
  ResultViewController* walkToAResult() {
    launch("phone");
    if (!startAndPickTheSample(top<HomeViewController>())) return nullptr;
    MarksViewController* marks = waitForMarkers();
    return marks ? validate(marks) : nullptr;
  }
  // Clicks the newest entry of the home screen's grid and waits for its bars.
  ResultViewController* reopenNewestEntry(HomeViewController* home) {
    GridViewCell* cell = home->library()->gridView()->cellForItemAtIndex(3);
    if (!cell) return nullptr;
    click(cell);
    step(1.0);
    ResultViewController* reopened = top<ResultViewController>();
    if (reopened) step(KelvoResultViewController::kBarsAfterResult + 0.6);
    return reopened;
  }
  // Save to Pictures through the share sheet.
  void saveToPictures(ResultViewController* result) {
    click(result->saveButton());
    step(0.5);
    auto* sheet = shownPanel<ActionSheet>();
    ASSERT_NE(sheet, nullptr);
    click(sheet->buttonAtIndex(0));
    step(0.5);
  }
  // The top bar rests on screen (y 0) or off it.
  static bool barsShown(ResultViewController* result) { return result->topBar()->presentedFrame().y() >= 0.0f; }
  // The filter's icon in the strip; null while the strip was never opened (an alert
  // in front took the click on the filters button, say).
  KelvoFiltersIcon* icon(ResultViewController* result, int filterId) {
    if (!result->filtersView()) return nullptr;
    for (KelvoFiltersIcon* i : result->filtersView()->iconsArray())
      if (i->filterId() == filterId) return i;
    return nullptr;
  }
  // Opens the strip when needed and clicks the filter; waits for its result to be
  // shown and its store to end.
  void chooseFilter(ResultViewController* result, int filterId) {
    for (int i = 0; i < 100 && !barsShown(result); ++i) step(0.1);
    ASSERT_TRUE(barsShown(result));
    ASSERT_TRUE(serveUntil([&] { return !result->isStoring(); }));
    if (!result->filtersViewIsOpen()) click(result->filtersButton());
    step(0.7);
    KelvoFiltersIcon* filter = icon(result, filterId);
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(wholeWithinReach(filter));
    click(filter);
    ASSERT_TRUE(serveUntil([&] { return !filter->activity(); }));
    step(1.0);
    ASSERT_TRUE(serveUntil([&] { return !result->isStoring(); }));
    step(0.1);
  }
  // The alert in front, as a person reads it; empty when there is none.
  std::string alertInFront() const {
    AlertView* alert = shownPanel<AlertView>();
    return alert ? (alert->title() + ": " + alert->message()).toStdString() : std::string();
  }

  QTemporaryDir temp_;
  MarkersTestClock clock_;
  DeviceProfile savedProfile_;
  QString profile_;
  DesktopTools tools_;
  ScriptedDialog dialog_;
  std::unique_ptr<DesktopUrlOpener> opener_;
  FolderPhotoAlbum album_{temp_.filePath("Pictures")};
  std::shared_ptr<GroupFinder> finder_ = std::make_shared<GroupFinder>();
  std::unique_ptr<KelvoAppDelegate> app_;
  QString sample_;
};

// The result screen on a test stack with virtual time: a library, user defaults and a
// pictures folder in a temporary folder, a session holding a plain photo with its
// markers, and a screen whose effects the test starts (ScriptedResult).
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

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

inline QImage plain(QRgb colour, int w = 64, int h = 96) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

inline bool sameBitmap(const Image& a, const Image& b) { return a.bitmap().cacheKey() == b.bitmap().cacheKey(); }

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
  // `settings` changes the screen's settings before it loads.
  std::shared_ptr<ScriptedResult> push(bool process, const QString& name = QString(), bool original = false,
                                       const std::function<void(ScriptedResult&)>& settings = {}) {
    auto result = std::make_shared<ScriptedResult>();
    if (settings) settings(*result);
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


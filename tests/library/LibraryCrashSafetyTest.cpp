// Stops a save or an update after each of its file steps in turn, as a crash would,
// and checks what a restarted application finds on disk.
#include <QDirIterator>

#include "LibraryTestFixture.h"
#include "platform/PropertyList.h"

namespace {

// Crashes at the n-th file step (1-based); remembers whether it got there.
struct CrashAt {
  int n;
  int steps = 0;
  bool crashed = false;
  void install() {
    AtomicFile::setFaultInjector([this](AtomicFile::Step, const QString&) {
      if (++steps != n) return AtomicFile::Fault::None;
      crashed = true;
      return AtomicFile::Fault::Crash;
    });
  }
};

class LibraryCrashTest : public LibraryTest {
 protected:
  // Every library file present decodes; temporary files are the only torn ones.
  void expectEveryFileWhole(const QString& root) {
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (AtomicFile::isTemporaryName(it.fileName())) continue;
      EXPECT_TRUE(decodes(file)) << file.toStdString();
    }
  }

  void useRunFolder(int n) {
    d_ = tmp_.filePath(QString("run%1/data").arg(n));
    caches_ = tmp_.filePath(QString("run%1/cache").arg(n));
    store().setFolders(d_, caches_);
  }
};

TEST_F(LibraryCrashTest, ASaveStoppedAfterAnyStepLeavesOnlyWholeFilesAndNoHalfEntry) {
  int completedRuns = 0;
  for (int n = 1; n < 50; ++n) {
    SCOPED_TRACE(n);
    useRunFolder(n);
    prepareSession();
    CrashAt crash{n};
    crash.install();
    const LibraryResult saved = save();
    AtomicFile::setFaultInjector(nullptr);  // the application starts again
    if (!crash.crashed) {
      EXPECT_TRUE(saved.ok());
      ++completedRuns;
      break;
    }
    EXPECT_FALSE(saved.ok());
    expectEveryFileWhole(d_);
    expectListedEntriesComplete();
    EXPECT_TRUE(store().getPhotosList().isEmpty()) << "entry listed before all its files were in place";
    // The next save finds a free name beside whatever the crash left.
    const LibraryResult next = save();
    ASSERT_TRUE(next.ok());
    expectListedEntriesComplete();
    EXPECT_TRUE(store().getPhotosList().contains(next.name + ".png"));
  }
  EXPECT_EQ(completedRuns, 1) << "a save never completed without a crash";
}

TEST_F(LibraryCrashTest, AnUpdateStoppedAfterAnyStepKeepsEachFileWhole) {
  for (int n = 1; n < 50; ++n) {
    SCOPED_TRACE(n);
    useRunFolder(n);
    prepareSession(Qt::red, Qt::blue);
    const LibraryResult saved = save();
    ASSERT_TRUE(saved.ok());
    session().setPhotoName(saved.name);
    session().setFilterId(1);
    session().setOldImage(solid(Qt::green));
    CrashAt crash{n};
    crash.install();
    const LibraryResult updated = update(true);
    AtomicFile::setFaultInjector(nullptr);
    expectEveryFileWhole(d_);
    expectEveryFileWhole(caches_);
    expectListedEntriesComplete();
    const QColor old = colorOf(path("old/" + saved.name + ".png"));
    EXPECT_TRUE(old == QColor(Qt::blue) || old == QColor(Qt::green));
    if (QFileInfo::exists(cachePath(saved.name, 0))) {
      EXPECT_EQ(colorOf(cachePath(saved.name, 0)), QColor(Qt::blue));
    }
    // The replaced result is never lost: it is still in place or already cached.
    EXPECT_TRUE(old == QColor(Qt::blue) || QFileInfo::exists(cachePath(saved.name, 0)))
        << old.name().toStdString() << " " << crash.steps;
    if (!crash.crashed) {
      EXPECT_TRUE(updated.ok());
      break;
    }
  }
}

}  // namespace

// Saving processes killed with SIGKILL at random moments: this test program runs
// itself again as the saver, which saves and updates entries and tells each file
// step as it starts; it is killed once a step chosen at random has been told, at
// whatever moment it has reached by then. The library that is left must list only
// whole entries, and its next opening removes every file the killed writes left
// aside.
#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

#include "LibraryTestFixture.h"
#include "platform/PropertyList.h"

namespace {

constexpr char kSaverFolder[] = "TARVEK_TEST_SAVER_FOLDER";
// With this set to N, the saver stops inside the first write from its N-th step on
// and waits there to be killed.
constexpr char kSaverPause[] = "TARVEK_TEST_SAVER_PAUSE";

// The saver: saves entries and updates them, for ever, telling each file step on
// standard output as it starts.
void runSaver(const QString& root, int pauseAt) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
  LibraryManager& store = LibraryManager::sharedManager();
  ChoicesManager& session = ChoicesManager::sharedManager();
  store.setFolders(root + "/data", root + "/cache");
  int steps = 0;
  AtomicFile::setFaultInjector([&steps, pauseAt](AtomicFile::Step step, const QString&) {
    std::printf("%c\n", step == AtomicFile::Step::Write ? 'W' : step == AtomicFile::Step::Commit ? 'C' : 'R');
    if (pauseAt > 0 && ++steps >= pauseAt && step == AtomicFile::Step::Write) {
      std::printf("P\n");
      std::fflush(stdout);
      for (;;) ::pause();
    }
    std::fflush(stdout);
    return AtomicFile::Fault::None;
  });
  QImage picture(120, 160, QImage::Format_ARGB32_Premultiplied);
  for (int round = 0;; ++round) {
    picture.fill(QColor::fromHsv(round * 37 % 360, 200, 200));
    session.reset();
    session.setOriginalImage(Image(picture));
    session.setOldImage(Image(picture.mirrored()));
    session.setEyeLPos({30.f + round % 7, 50.f});
    session.setEyeRPos({90.f, 50.f});
    session.setMouthPos({60.f, 110.f});
    session.setChinPos({60.f, 140.f});
    QString name;
    store.saveCurrentChoiceManager([&](const LibraryResult& r) { name = r.name; });
    store.waitUntilIdle();
    QCoreApplication::processEvents();
    session.setPhotoName(name);
    session.setFilterId(1 + round % 3);
    session.setOldImage(Image(picture.scaled(60, 80)));
    store.updateCurrentChoiceManagerAndCacheFilter(true);
    store.waitUntilIdle();
  }
}

using LibraryKillTest = LibraryTest;

TEST_F(LibraryKillTest, SaversKilledAtRandomMomentsLeaveOnlyWholeEntries) {
  if (qEnvironmentVariableIsSet(kSaverFolder)) {
    runSaver(qEnvironmentVariable(kSaverFolder), qEnvironmentVariableIntValue(kSaverPause));
    return;
  }
  QRandomGenerator random(12);  // fixed seed: the same steps every run
  constexpr int kKills = 30;
  int killedInsideAWrite = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSaverFolder, tmp_.path());
    // The saver runs ahead of what is read here, so a kill lands at a moment after
    // the step read. The last one is killed inside a write, for certain, so that the
    // final opening has files of an interrupted write to remove.
    const int steps = 1 + static_cast<int>(random.bounded(kill % 3 == 0 ? 60 : 20));
    const bool last = kill == kKills - 1;
    if (last) env.insert(kSaverPause, QString::number(steps));
    // A killed program leaves its temporary home behind: inside this test's folder.
    QDir().mkpath(tmp_.filePath("saver-tmp"));
    env.insert("TMPDIR", tmp_.filePath("saver-tmp"));
    saver.setProcessEnvironment(env);
    saver.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=LibraryKillTest.SaversKilledAtRandomMomentsLeaveOnlyWholeEntries"});
    ASSERT_TRUE(saver.waitForStarted());
    int seen = 0;
    QByteArray step;
    while (seen < steps || (last && step != "P")) {
      if (!saver.canReadLine() && !saver.waitForReadyRead(60000)) break;
      step = saver.readLine().trimmed();
      ++seen;
    }
    ASSERT_GE(seen, steps) << "the saver stopped on its own: " << saver.readAllStandardError().toStdString();
    saver.kill();  // SIGKILL, while the step just told is under way
    saver.waitForFinished();
    if (step == "W" || step == "P") ++killedInsideAWrite;
  }
  EXPECT_GT(killedInsideAWrite, 1);
  EXPECT_FALSE(temporaryFiles().isEmpty()) << "the last kill left no write half done";

  // The next start of the application opens the library.
  store().setFolders(d_, caches_);
  const QStringList listed = store().getPhotosList();
  EXPECT_FALSE(listed.isEmpty());
  EXPECT_EQ(temporaryFiles(), QStringList());
  expectListedEntriesComplete();
  for (const QString& fileName : listed) {
    const QString name = fileName.chopped(4);
    ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(name));
    EXPECT_TRUE(session().haveMetadata()) << name.toStdString();
    EXPECT_EQ(session().eyeRPos(), PointF(90.f, 50.f)) << name.toStdString();
  }
}

}  // namespace

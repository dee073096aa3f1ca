// Two copies of the program saving into one library at the same moment, their clocks
// giving every save the same millisecond: each save ends as an entry of its own,
// whole, holding the pictures and markers of that save. This test program runs
// itself twice more as the two copies; they start saving together when told.
#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <csignal>
#include <iostream>
#include <string>
#include <sys/prctl.h>

#include "LibraryTestFixture.h"

namespace {

constexpr char kCopyFolder[] = "TARVEK_TEST_COPY_FOLDER";
constexpr char kCopyNumber[] = "TARVEK_TEST_COPY_NUMBER";
constexpr int kSavesPerCopy = 20;

QColor colourOf(int copy, int save) { return QColor(copy == 0 ? 220 : 30, 20 + save * 10, 90); }

// One copy: waits for "go" on its standard input, then saves its entries one after
// the other, telling each name it was given with the number of the save.
void runCopy(const QString& root, int copy, double now) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
  LibraryManager& store = LibraryManager::sharedManager();
  ChoicesManager& session = ChoicesManager::sharedManager();
  store.setFolders(root + "/data", root + "/cache");
  store.setClock([now] { return now; });
  std::string go;
  std::getline(std::cin, go);
  for (int save = 0; save < kSavesPerCopy; ++save) {
    QImage picture(60, 80, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colourOf(copy, save));
    session.reset();
    session.setOriginalImage(Image(picture));
    session.setOldImage(Image(picture));
    session.setEyeLPos({float(copy * 100 + save), 10.f});
    session.setEyeRPos({40.f, 10.f});
    LibraryResult result;
    store.saveCurrentChoiceManager([&](const LibraryResult& r) { result = r; });
    store.waitUntilIdle();
    QCoreApplication::processEvents();
    std::printf("%s %d %s\n", result.ok() ? "saved" : "failed", save, qPrintable(result.ok() ? result.name : result.error));
    std::fflush(stdout);
  }
}

using LibraryTwoCopiesTest = LibraryTest;

TEST_F(LibraryTwoCopiesTest, TwoCopiesSavingInOneMillisecondKeepEveryEntryWhole) {
  if (qEnvironmentVariableIsSet(kCopyFolder)) {
    runCopy(qEnvironmentVariable(kCopyFolder), qEnvironmentVariableIntValue(kCopyNumber), kNow);
    return;
  }
  QProcess copies[2];
  for (int copy = 0; copy < 2; ++copy) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kCopyFolder, tmp_.path());
    env.insert(kCopyNumber, QString::number(copy));
    copies[copy].setProcessEnvironment(env);
    copies[copy].start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=LibraryTwoCopiesTest.TwoCopiesSavingInOneMillisecondKeepEveryEntryWhole"});
    ASSERT_TRUE(copies[copy].waitForStarted());
  }
  // Both told before either is waited for, so that they save side by side.
  for (QProcess& copy : copies) {
    copy.write("go\n");
    ASSERT_TRUE(copy.waitForBytesWritten());
  }
  // name -> (copy, save)
  QMap<QString, QPair<int, int>> reported;
  for (int copy = 0; copy < 2; ++copy) {
    ASSERT_TRUE(copies[copy].waitForFinished(-1));
    const QList<QByteArray> lines = copies[copy].readAllStandardOutput().split('\n');
    int saved = 0;
    for (const QByteArray& line : lines) {
      const QList<QByteArray> words = line.split(' ');
      if (words.value(0) == "failed") ADD_FAILURE() << "copy " << copy << ": " << line.toStdString();
      if (words.value(0) != "saved" || words.size() != 3) continue;
      ++saved;
      const QString name = QString::fromUtf8(words[2]);
      EXPECT_FALSE(reported.contains(name)) << "two saves were given " << name.toStdString();
      reported.insert(name, {copy, words[1].toInt()});
    }
    EXPECT_EQ(saved, kSavesPerCopy) << copies[copy].readAllStandardError().toStdString();
  }

  QStringList expected;
  for (const QString& name : reported.keys()) expected.append(name + ".png");
  QStringList listed = store().getPhotosList();
  listed.sort();
  expected.sort();
  EXPECT_EQ(listed, expected);
  expectListedEntriesComplete();
  EXPECT_EQ(temporaryFiles(), QStringList());
  for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const auto [copy, save] = it.value();
    // The name keeps its form: twelve digits, the clock's millisecond or just after.
    EXPECT_EQ(it.key().size(), 12);
    EXPECT_GE(it.key().toLongLong(), 352530367891LL);
    EXPECT_EQ(colorOf(path("original/" + it.key() + ".png")), colourOf(copy, save));
    EXPECT_EQ(colorOf(path("old/" + it.key() + ".png")), colourOf(copy, save));
    ASSERT_TRUE(store().loadCurrentChoiceManagerWithName(it.key()));
    EXPECT_EQ(session().eyeLPos(), PointF(float(copy * 100 + save), 10.f));
  }
}

}  // namespace

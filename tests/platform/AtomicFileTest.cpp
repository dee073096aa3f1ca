#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestFiles.h"
#include "platform/AtomicFile.h"

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    writeTestFile(at("outside/victim.png"), "theirs");
    ASSERT_TRUE(QDir().mkpath(at("real")));
    ASSERT_TRUE(QFile::link(at("outside"), at("linked")));
  }
  QString at(const QString& name) const { return dir_.filePath(name); }
  static QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

TEST_F(AtomicFileTest, NeverWritesOrRemovesThroughALinkedFolder) {
  QString error;
  EXPECT_FALSE(AtomicFile::writeFile(at("linked/victim.png"), "ours", &error));
  EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
  EXPECT_FALSE(AtomicFile::writeFile(at("linked/new.png"), "ours"));
  EXPECT_FALSE(AtomicFile::remove(at("linked/victim.png")));
  EXPECT_FALSE(AtomicFile::copyFile(at("outside/victim.png"), at("linked/copy.png")));
  EXPECT_EQ(QDir(at("outside")).entryList(QDir::Files | QDir::Hidden), QStringList{"victim.png"});
  EXPECT_EQ(contents(at("outside/victim.png")), "theirs");
}

TEST_F(AtomicFileTest, ALinkInPlaceOfAFileIsReplacedOrRemovedItselfNeverFollowed) {
  ASSERT_TRUE(QFile::link(at("outside/victim.png"), at("real/a.png")));
  ASSERT_TRUE(QFile::link(at("outside/victim.png"), at("real/b.png")));
  EXPECT_TRUE(AtomicFile::writeFile(at("real/a.png"), "ours"));
  EXPECT_FALSE(QFileInfo(at("real/a.png")).isSymLink());
  EXPECT_TRUE(AtomicFile::remove(at("real/b.png")));
  EXPECT_FALSE(QFileInfo::exists(at("real/b.png")));
  EXPECT_EQ(contents(at("outside/victim.png")), "theirs");
}

TEST_F(AtomicFileTest, CopiesOnlyARegularFileOfItsOwnFolder) {
  writeTestFile(at("real/source.png"), "picture");
  ASSERT_TRUE(QFile::link(at("outside/victim.png"), at("real/link.png")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(at("real/fifo.png")).constData(), 0600), 0);
  for (const char* source : {"real/link.png", "linked/victim.png", "real/fifo.png", "real/missing.png"}) {
    QString error;
    EXPECT_FALSE(AtomicFile::copyFile(at(source), at("real/copy.png"), &error)) << source;
    EXPECT_FALSE(error.isEmpty()) << source;
    EXPECT_FALSE(QFileInfo::exists(at("real/copy.png"))) << source;
  }
  EXPECT_TRUE(AtomicFile::copyFile(at("real/source.png"), at("real/copy.png")));
  EXPECT_EQ(contents(at("real/copy.png")), "picture");
}

TEST_F(AtomicFileTest, ANameNearTheFileSystemLimitCanStillBeReplaced) {
  // 250 bytes: the temporary name must not add its marks to the whole of it.
  const QString name = QString(246, QLatin1Char('7')) + ".png";
  ASSERT_TRUE(AtomicFile::writeFile(at("real/" + name), "first"));
  QString error;
  EXPECT_TRUE(AtomicFile::writeFile(at("real/" + name), "second", &error)) << error.toStdString();
  EXPECT_EQ(contents(at("real/" + name)), "second");
  // The same with multi-byte characters, cut at a character boundary.
  const QString wide = QString(120, QChar(0x00e9)) + ".png";
  EXPECT_TRUE(AtomicFile::writeFile(at("real/" + wide), "accents", &error)) << error.toStdString();
  EXPECT_EQ(QDir(at("real")).entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_FALSE(AtomicFile::writeFile(at("real/" + QString(300, QLatin1Char('x'))), "too long"));
}

TEST_F(AtomicFileTest, RemoveTemporaryFilesClearsOnlyWhatInterruptedWritesLeft) {
  AtomicFile::setFaultInjector([](AtomicFile::Step, const QString&) { return AtomicFile::Fault::Crash; });
  EXPECT_FALSE(AtomicFile::writeFile(at("real/entry.png"), "torn"));
  AtomicFile::setFaultInjector(nullptr);
  writeTestFile(at("real/kept.png"), "kept");
  writeTestFile(at("real/.hidden"), "kept");
  ASSERT_TRUE(QDir().mkpath(at("real/.folder.tmp-1")));
  ASSERT_EQ(QDir(at("real")).entryList(QDir::Files | QDir::Hidden).size(), 3);

  EXPECT_EQ(AtomicFile::removeTemporaryFiles(at("real")), 1);
  EXPECT_EQ(QDir(at("real")).entryList(QDir::Files | QDir::Hidden), (QStringList{".hidden", "kept.png"}));
  EXPECT_TRUE(QFileInfo(at("real/.folder.tmp-1")).isDir());
  // Through a link nothing is touched.
  writeTestFile(at("outside/.victim.png.tmp-abc"), "theirs");
  EXPECT_EQ(AtomicFile::removeTemporaryFiles(at("linked")), 0);
  EXPECT_TRUE(QFileInfo::exists(at("outside/.victim.png.tmp-abc")));
}

}  // namespace

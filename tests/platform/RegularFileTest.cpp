#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "platform/RegularFile.h"

namespace {

using Problem = RegularFileRead::Problem;

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    writeTestFile(at("plain"), "contents");
    ASSERT_TRUE(QDir().mkpath(at("folder")));
    writeTestFile(at("outside/secret"), "private");
    ASSERT_TRUE(QFile::link(at("outside/secret"), at("link")));
    ASSERT_TRUE(QFile::link(at("outside"), at("linked-folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
  }
  QString at(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(RegularFileTest, ReadsOnlyPlainFilesAndSaysWhyNot) {
  struct Case {
    const char* path;
    RegularFile::Checks checks;
    Problem problem;
  };
  const Case cases[] = {
      {"plain", {}, Problem::None},
      {"plain", RegularFile::NoLinks | RegularFile::OwnedOnly, Problem::None},
      {"missing", {}, Problem::Missing},
      {"folder", {}, Problem::NotRegular},
      {"fifo", {}, Problem::NotRegular},  // refused at once, never waiting for a writer
      {"link", {}, Problem::None},
      {"link", RegularFile::NoLinks, Problem::Link},
      {"linked-folder/secret", {}, Problem::None},
      {"linked-folder/secret", RegularFile::NoLinks, Problem::Link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RegularFileRead read = RegularFile::read(at(c.path), 1024, c.checks);
    EXPECT_EQ(read.problem, c.problem) << read.error.toStdString();
    EXPECT_EQ(read.ok(), c.problem == Problem::None);
    if (!read.ok()) {
      EXPECT_TRUE(read.data.isEmpty());
      EXPECT_FALSE(read.error.isEmpty());
    }
  }
  EXPECT_EQ(RegularFile::read(at("plain"), 1024).data, "contents");
}

TEST_F(RegularFileTest, RefusesAFileOverTheLimitUnread) {
  const RegularFileRead read = RegularFile::read(at("plain"), 7);
  EXPECT_EQ(read.problem, Problem::TooLarge);
  EXPECT_EQ(read.size, 8);
  EXPECT_TRUE(RegularFile::read(at("plain"), 8).ok());
}

TEST_F(RegularFileTest, OwnedOnlyRefusesAnotherUsersFile) {
  QString foreign = QStringLiteral("/etc/passwd");
  if (::geteuid() == 0) {
    // As root every file here is our own: hand one to "nobody".
    foreign = at("foreign");
    writeTestFile(foreign, "theirs");
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
  }
  EXPECT_TRUE(RegularFile::read(foreign, 1 << 20).ok());
  EXPECT_EQ(RegularFile::read(foreign, 1 << 20, RegularFile::OwnedOnly).problem, Problem::NotOwned);
}

}  // namespace

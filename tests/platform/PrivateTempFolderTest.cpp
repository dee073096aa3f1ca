#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/PrivateTempFolder.h"

TEST(PrivateTempFolderTest, FolderIsPrivateAndNamesCannotEscape) {
  QTemporaryDir dir;
  PrivateTempFolder::setPathForTesting(dir.filePath("app-tmp"));
  const QString p = PrivateTempFolder::filePath("original.jpg");
  ASSERT_FALSE(p.isEmpty());
  EXPECT_EQ(QFileInfo(dir.filePath("app-tmp")).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeOther | QFile::ExeGroup), QFile::Permissions());
  for (const char* bad : {"", "../x.jpg", "a/b.jpg", ".hidden", "..", "a\\b"})
    EXPECT_TRUE(PrivateTempFolder::filePath(bad).isEmpty()) << bad;

  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  EXPECT_TRUE(PrivateTempFolder::remove("original.jpg"));
  EXPECT_FALSE(QFile::exists(p));
  PrivateTempFolder::setPathForTesting(QString());
}

// What a killed copy of the program left is removed at the next start; what a copy
// still running keeps stays; at exit a copy removes its own folder.
TEST(PrivateTempFolderTest, LeftoversGoAtStartAndOwnFilesAtExit) {
  QTemporaryDir dir;
  const QString shared = dir.filePath("app-tmp");
  PrivateTempFolder::setPathForTesting(shared);
  const QString own = PrivateTempFolder::filePath("original.jpg");
  ASSERT_FALSE(own.isEmpty());
  QFile(own).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::exists(own));

  // pid 1 always runs; a pid past the system's limit never does.
  const auto makeFile = [](const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  };
  makeFile(shared + "/1/original.jpg");
  makeFile(shared + "/999999999/mail-abc123/Tarvek.jpg");
  makeFile(shared + "/original.jpg");
  QDir().mkpath(dir.filePath("elsewhere"));
  makeFile(dir.filePath("elsewhere/keep.jpg"));
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), shared + "/999999998"));

  PrivateTempFolder::removeLeftovers();
  EXPECT_TRUE(QFile::exists(own));
  EXPECT_TRUE(QFile::exists(shared + "/1/original.jpg"));
  EXPECT_FALSE(QFileInfo::exists(shared + "/999999999"));
  EXPECT_FALSE(QFile::exists(shared + "/original.jpg"));
  EXPECT_FALSE(QFileInfo(shared + "/999999998").isSymLink());
  EXPECT_TRUE(QFile::exists(dir.filePath("elsewhere/keep.jpg"))) << "a link was followed";

  PrivateTempFolder::removeOwn();
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(own).path()));
  EXPECT_TRUE(QFile::exists(shared + "/1/original.jpg"));
  PrivateTempFolder::setPathForTesting(QString());
}

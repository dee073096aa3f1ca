#include <gtest/gtest.h>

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

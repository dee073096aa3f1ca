// The Library folder hands out plain subfolders of its root, created on demand.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/LibraryFolder.h"

TEST(LibraryFolderTest, SubfoldersAreCreatedAndNamesCannotLeaveTheRoot) {
  QTemporaryDir dir;
  LibraryFolder::setRootForTesting(dir.filePath("deep/Library"));
  const QString folder = LibraryFolder::path("MoreApps");
  EXPECT_EQ(folder, dir.filePath("deep/Library/MoreApps"));
  EXPECT_TRUE(QDir(folder).exists());
  for (const char* bad : {"", "..", "../MoreApps", "a/b", ".hidden"})
    EXPECT_TRUE(LibraryFolder::path(QString::fromLatin1(bad)).isEmpty()) << bad;
  LibraryFolder::setRootForTesting(QString());
}

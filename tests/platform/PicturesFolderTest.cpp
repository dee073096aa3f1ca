// The pictures folder: XDG_PICTURES_DIR from the environment first, then the user's
// user-dirs.dirs; the photo album saves there and the file dialog opens there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/FileDialog.h"
#include "platform/PicturesFolder.h"
#include "platform/share/FolderPhotoAlbum.h"

namespace {

class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const QByteArray& value) : name_(name), saved_(qgetenv(name)) {
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  ~EnvironmentValue() {
    if (saved_.isNull()) qunsetenv(name_);
    else qputenv(name_, saved_);
  }

 private:
  const char* name_;
  QByteArray saved_;
};

TEST(PicturesFolderTest, TheEnvironmentComesBeforeTheUserDirsFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("config"));
  ASSERT_TRUE(QDir(dir.path()).mkpath("From File"));
  ASSERT_TRUE(QDir(dir.path()).mkpath("From Env"));
  QFile userDirs(dir.filePath("config/user-dirs.dirs"));
  ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
  userDirs.write("XDG_PICTURES_DIR=\"" + dir.filePath("From File").toUtf8() + "\"\n");
  userDirs.close();
  EnvironmentValue config("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());

  struct Case {
    const char* name;
    QByteArray environment;  // null: not set
    QString expected;
  };
  const Case cases[] = {
      {"set", dir.filePath("From Env").toUtf8(), dir.filePath("From Env")},
      {"set, untidy", (dir.path() + "//From Env/").toUtf8(), dir.filePath("From Env")},
      {"not set", QByteArray(), dir.filePath("From File")},
      {"empty", QByteArray(""), dir.filePath("From File")},
      {"relative", QByteArray("Pictures"), dir.filePath("From File")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvironmentValue pictures("XDG_PICTURES_DIR", c.environment);
    EXPECT_EQ(PicturesFolder::path(), c.expected);
    EXPECT_EQ(FolderPhotoAlbum::defaultRoot(), c.expected) << "the album saves elsewhere";
    EXPECT_EQ(FileDialog::picturesFolder(), c.expected) << "the dialog opens elsewhere";
  }
}

TEST(PicturesFolderTest, TheDialogStartsAtHomeWhilePicturesIsMissing) {
  QTemporaryDir dir;
  EnvironmentValue pictures("XDG_PICTURES_DIR", dir.filePath("not yet made").toUtf8());
  EXPECT_EQ(PicturesFolder::path(), dir.filePath("not yet made"));
  EXPECT_EQ(FileDialog::picturesFolder(), QDir::homePath());
}

}  // namespace

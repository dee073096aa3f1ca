#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "TestFiles.h"
#include "TarvekResourcesDir.h"

namespace {

// A resources folder whose pictures tell by their width which variant was read.
class ResourceLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkpath("images"));
    picture("images/foo.png", 10);
    picture("images/foo@2x.png", 20);
    picture("images/foo-ipad.png", 30);
    picture("images/foo-ipad@2x.png", 40);
    picture("images/bar.jpg", 5);
    picture("images/only2x@2x.png", 8);
    picture("secret.png", 3);
    file("images/broken.png", QByteArray(100, 'x'));
    file("KelvoFilters.plist", "<plist/>");
    file("shaders/Shader.vsh", "void main() {}");
    file("shaders/more/Shader.fsh", "void main() {}");
    ResourceLoader::setRoot(dir.path());
  }
  void TearDown() override {
    ResourceLoader::setRoot(QString());
    DeviceProfile::setCurrent(savedProfile);
  }
  void picture(const QString& name, int width) {
    QImage img(width, 2, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath(name)));
  }
  void file(const QString& name, const QByteArray& bytes) { writeTestFile(dir.filePath(name), bytes); }

  QTemporaryDir dir;
  DeviceProfile savedProfile = DeviceProfile::current();
};

struct VariantCase {
  const char* profile;
  const char* name;
  int width;  // 0: no picture
  float scale;
};

TEST_F(ResourceLoaderTest, PicksTheVariantOfTheDevice) {
  const VariantCase cases[] = {
      {"phone", "foo", 20, 2},           {"phone", "foo.png", 20, 2},      {"phone-tall", "foo", 20, 2},
      {"phone-1x", "foo", 10, 1},        {"phone-1x", "foo.png", 10, 1},   {"tablet-1x", "foo", 30, 1},
      {"tablet", "foo", 40, 2},          {"tablet", "foo-ipad.png", 40, 2}, {"tablet", "foo@2x.png", 20, 2},
      {"phone", "foo-ipad", 40, 2},      {"phone", "bar", 5, 1},           {"tablet", "bar.jpg", 5, 1},
      {"phone-1x", "only2x", 8, 2},      {"tablet-1x", "only2x.png", 8, 2}, {"phone", "bar.png", 0, 0},
      {"phone", "nothing", 0, 0},        {"phone", "foo.gif", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " " + c.name);
    DeviceProfile::setCurrent(*DeviceProfile::named(c.profile));
    const Image image = ResourceLoader::imageNamed(c.name);
    if (c.width == 0) {
      EXPECT_TRUE(image.isNull());
      continue;
    }
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.bitmap().width(), c.width);
    EXPECT_EQ(image.scale(), c.scale);
  }
}

TEST_F(ResourceLoaderTest, RefusesNamesThatLeaveTheFolder) {
  const char* refused[] = {"../secret.png", "../secret", "images/foo.png", "a\\b.png", ".hidden", "..", "x..y", "", "a\nb"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_TRUE(ResourceLoader::imageNamed(name).isNull());
    EXPECT_TRUE(log.contains("refused")) << log.lines().join("|").toStdString();
    EXPECT_TRUE(ResourceLoader::pathForResource(name, "png").isEmpty());
  }
  EXPECT_TRUE(ResourceLoader::pathForResource("secret", "/../png").isEmpty());
}

TEST_F(ResourceLoaderTest, DamagedPictureGivesNullImageAndALogLine) {
  LogCapture log;
  EXPECT_TRUE(ResourceLoader::imageNamed("broken").isNull());
  EXPECT_TRUE(log.contains("broken.png")) << log.lines().join("|").toStdString();
}

TEST_F(ResourceLoaderTest, FindsResourcesInTheRootAndItsSubfolders) {
  EXPECT_EQ(ResourceLoader::pathForResource("KelvoFilters", "plist"), dir.filePath("KelvoFilters.plist"));
  EXPECT_EQ(ResourceLoader::pathForResource("Shader", "vsh"), dir.filePath("shaders/Shader.vsh"));
  EXPECT_EQ(ResourceLoader::pathForResource("Shader", "fsh"), dir.filePath("shaders/more/Shader.fsh"));
  EXPECT_EQ(ResourceLoader::pathForResource("Shader.vsh", ""), dir.filePath("shaders/Shader.vsh"));
  EXPECT_TRUE(ResourceLoader::pathForResource("Colors", "plist").isEmpty());
}

TEST_F(ResourceLoaderTest, RootComesFromTestsThenEnvironmentThenBuild) {
  EXPECT_EQ(ResourceLoader::root(), dir.path());
  ResourceLoader::setRoot(QString());
  const QByteArray previous = qgetenv("TARVEK_RESOURCES");
  qputenv("TARVEK_RESOURCES", "/somewhere/else");
  EXPECT_EQ(ResourceLoader::root(), QString("/somewhere/else"));
  qunsetenv("TARVEK_RESOURCES");
  EXPECT_EQ(ResourceLoader::root(), QString(TARVEK_RESOURCES_DIR));
  if (!previous.isEmpty()) qputenv("TARVEK_RESOURCES", previous);
}

TEST_F(ResourceLoaderTest, ChangingTheRootForgetsPicturesReadBefore) {
  DeviceProfile::setCurrent(*DeviceProfile::named("phone-1x"));
  EXPECT_EQ(ResourceLoader::imageNamed("foo").bitmap().width(), 10);
  QTemporaryDir other;
  ASSERT_TRUE(QDir(other.path()).mkpath("images"));
  QImage img(11, 2, QImage::Format_ARGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(other.filePath("images/foo.png")));
  ResourceLoader::setRoot(other.path());
  EXPECT_EQ(ResourceLoader::imageNamed("foo").bitmap().width(), 11);
}

}  // namespace

// Where service addresses come from: the resource's defaults, a run's own file,
// and test overrides, in that order of strength.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/net/ServiceSettings.h"

namespace {

class ServiceSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    qunsetenv("TARVEK_SERVICES");
    ServiceSettings::clearOverrides();
    ServiceSettings::reload();
  }
  QString writeFile(const QByteArray& content) {
    const QString path = dir_.filePath("services.json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(ServiceSettingsTest, ResourceDefaultsRunFileAndOverridesLayerInOrder) {
  ServiceSettings::reload();
  EXPECT_EQ(ServiceSettings::value(ServiceSettings::kMakerServer), "https://www.tarvek.example");
  EXPECT_EQ(ServiceSettings::value(ServiceSettings::kAppStoreId).size(), 9);

  qputenv("TARVEK_SERVICES", writeFile(R"({"maker server": "http://127.0.0.1:9/base/"})").toLocal8Bit());
  ServiceSettings::reload();
  EXPECT_EQ(ServiceSettings::url(ServiceSettings::kMakerServer), QUrl("http://127.0.0.1:9/base"));
  EXPECT_EQ(ServiceSettings::value(ServiceSettings::kAppStoreHost), "apps.tarvek.example");  // from the resource

  ServiceSettings::setOverride(ServiceSettings::kMakerServer, "http://127.0.0.1:7");
  EXPECT_EQ(ServiceSettings::value(ServiceSettings::kMakerServer), "http://127.0.0.1:7");
  ServiceSettings::setOverride(ServiceSettings::kMakerServer, QString());
  EXPECT_EQ(ServiceSettings::value(ServiceSettings::kMakerServer), "http://127.0.0.1:9/base/");
  EXPECT_TRUE(ServiceSettings::value("no such service").isEmpty());
}

TEST_F(ServiceSettingsTest, ADamagedRunFileIsLoggedAndTheDefaultsStay) {
  qputenv("TARVEK_SERVICES", writeFile("{ not json").toLocal8Bit());
  ServiceSettings::reload();
  LogCapture log;
  EXPECT_EQ(ServiceSettings::value(ServiceSettings::kMakerServer), "https://www.tarvek.example");
  EXPECT_TRUE(log.contains("malformed")) << log.lines().join("|").toStdString();
}

}  // namespace

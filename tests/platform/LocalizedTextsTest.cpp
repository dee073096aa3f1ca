#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "TestFiles.h"

namespace {

class LocalizedTextsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResourceLoader::setRoot(QString());
    LocalizedTexts::reset();
  }
  QString table(const QByteArray& json) { return writeTestFile(dir.filePath("texts/en.json"), json); }
  QTemporaryDir dir;
};

TEST_F(LocalizedTextsTest, ReadsTheResourcesTableAndGivesEmptyForUnknownKeys) {
  ResourceLoader::setRoot(QString());
  LocalizedTexts::reset();
  EXPECT_EQ(LocalizedTexts::text("dismiss"), QString("Dismiss"));
  EXPECT_FALSE(LocalizedTexts::text("no face title").isEmpty());
  EXPECT_TRUE(LocalizedTexts::text("no such key").isEmpty());
  EXPECT_TRUE(LocalizedTexts::text("").isEmpty());
}

TEST_F(LocalizedTextsTest, KeepsStringEntriesAndSkipsOthers) {
  LogCapture log;
  EXPECT_TRUE(LocalizedTexts::loadFile(table(R"({"a": "A", "b": 5, "face chooser message": "%1 faces"})")));
  EXPECT_EQ(LocalizedTexts::text("a"), QString("A"));
  EXPECT_EQ(LocalizedTexts::text("face chooser message"), QString("%1 faces"));
  EXPECT_TRUE(LocalizedTexts::text("b").isEmpty());
  EXPECT_TRUE(log.contains("\"b\"")) << log.lines().join("|").toStdString();
}

TEST_F(LocalizedTextsTest, DamagedOrMissingTableLogsAndLeavesTextsEmpty) {
  const QByteArray damaged[] = {"{\"a\": \"A\"", "[\"a\"]", "", "\xFF\xFE garbage"};
  for (const QByteArray& json : damaged) {
    SCOPED_TRACE(json.toStdString());
    LocalizedTexts::loadFile(table(R"({"a": "A"})"));
    ASSERT_EQ(LocalizedTexts::text("a"), QString("A"));
    LogCapture log;
    EXPECT_FALSE(LocalizedTexts::loadFile(table(json)));
    EXPECT_TRUE(LocalizedTexts::text("a").isEmpty());
    EXPECT_TRUE(log.contains("LocalizedTexts")) << log.lines().join("|").toStdString();
  }
  LogCapture log;
  EXPECT_FALSE(LocalizedTexts::loadFile(dir.filePath("missing.json")));
  EXPECT_TRUE(log.contains("missing.json"));
}

TEST_F(LocalizedTextsTest, DamagedResourcesTableIsReportedOnFirstUse) {
  table("{oops");
  ResourceLoader::setRoot(dir.path());
  LocalizedTexts::reset();
  LogCapture log;
  EXPECT_TRUE(LocalizedTexts::text("dismiss").isEmpty());
  EXPECT_TRUE(log.contains("malformed")) << log.lines().join("|").toStdString();
  EXPECT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(LocalizedTexts::text("dismiss").isEmpty());
  EXPECT_EQ(log.lines().size(), 1);  // read once, not on every lookup
}

}  // namespace

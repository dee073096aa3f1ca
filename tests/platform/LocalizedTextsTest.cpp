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

// An unknown key gives the empty string and says so in the log, once per key.
TEST_F(LocalizedTextsTest, ReadsTheResourcesTableAndLogsUnknownKeys) {
  ResourceLoader::setRoot(QString());
  LocalizedTexts::reset();
  LogCapture log;
  EXPECT_EQ(LocalizedTexts::text("dismiss"), QString("Dismiss"));
  EXPECT_TRUE(LocalizedTexts::hasText("no face title"));
  EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("|").toStdString();
  for (const char* key : {"no such key", "", "no such key"}) EXPECT_TRUE(LocalizedTexts::text(key).isEmpty()) << key;
  EXPECT_EQ(log.lines(), QStringList({"LocalizedTexts: no text for the key \"no such key\"",
                                      "LocalizedTexts: no text for the key \"\""}));
  EXPECT_FALSE(LocalizedTexts::hasText("no such key"));
}

TEST_F(LocalizedTextsTest, FormatsFillTheirNumberedPlaces) {
  EXPECT_TRUE(LocalizedTexts::loadFile(table(R"({"one": "Get %1 now", "twice": "%1 and %1"})")));
  EXPECT_EQ(LocalizedTexts::format("one", "Selvik"), QString("Get Selvik now"));
  EXPECT_EQ(LocalizedTexts::format("twice", "%2"), QString("%2 and %2"));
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

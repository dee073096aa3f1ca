#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>

#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  QString path(const QString& name = QStringLiteral("defaults.ini")) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(UserDefaultsTest, EveryTypeRoundTripsThroughTheFile) {
  const QDateTime when(QDate(2012, 3, 4), QTime(5, 6, 7, 890), QTimeZone(3600));
  {
    UserDefaults d(path());
    d.setBool(true, "filterMessageDidShow");
    d.setInteger(-17, "resultViewCount");
    d.setFloat(0.1f, "aFloat");
    d.setDouble(1.0 / 3.0, "specialAdTimeAccumulated");
    d.setString(QStringLiteral("a=b; c\n\"d\" é [x]"), "aString");
    d.setDate(when, "lastDidBecomeActive");
    d.setObject(QVariantList{1, "two"}, "aList");
    ASSERT_TRUE(d.synchronize());
  }
  UserDefaults again(path());
  EXPECT_TRUE(again.boolForKey("filterMessageDidShow"));
  EXPECT_EQ(again.integerForKey("resultViewCount"), -17);
  EXPECT_EQ(again.floatForKey("aFloat"), 0.1f);
  EXPECT_EQ(again.doubleForKey("specialAdTimeAccumulated"), 1.0 / 3.0);
  EXPECT_EQ(again.stringForKey("aString"), QStringLiteral("a=b; c\n\"d\" é [x]"));
  EXPECT_EQ(again.dateForKey("lastDidBecomeActive"), when);
  EXPECT_EQ(again.dateForKey("lastDidBecomeActive").offsetFromUtc(), 3600);
  EXPECT_EQ(again.objectForKey("aList").toList(), (QVariantList{1, "two"}));
}

TEST_F(UserDefaultsTest, MissingKeysReadAsEmptyValuesAndRemoveForgets) {
  UserDefaults d(path());
  EXPECT_FALSE(d.objectForKey("none").isValid());
  EXPECT_FALSE(d.boolForKey("none"));
  EXPECT_EQ(d.integerForKey("none"), 0);
  EXPECT_EQ(d.doubleForKey("none"), 0.0);
  EXPECT_TRUE(d.stringForKey("none").isEmpty());
  EXPECT_FALSE(d.dateForKey("none").isValid());

  d.setInteger(0, "zorvanTransformationVersion");
  EXPECT_TRUE(d.objectForKey("zorvanTransformationVersion").isValid());  // present, even at 0
  d.setInteger(3, "a");
  d.setInteger(4, "b");
  d.removeObjectForKey("a");
  d.setObject(QVariant(), "b");
  d.setDate(QDateTime(), "c");
  ASSERT_TRUE(d.synchronize());
  UserDefaults again(path());
  EXPECT_FALSE(again.objectForKey("a").isValid());
  EXPECT_FALSE(again.objectForKey("b").isValid());
  EXPECT_FALSE(again.objectForKey("c").isValid());
  EXPECT_TRUE(again.objectForKey("zorvanTransformationVersion").isValid());
  // A value of another type reads as that type's empty value.
  d.setString("not a date", "c");
  EXPECT_FALSE(d.dateForKey("c").isValid());
  EXPECT_EQ(d.integerForKey("c"), 0);
}

TEST_F(UserDefaultsTest, StandardDefaultsCanBePointedAtATemporaryFile) {
  UserDefaults::setStandardUserDefaultsFile(path("standard.ini"));
  UserDefaults& standard = UserDefaults::standardUserDefaults();
  EXPECT_EQ(&standard, &UserDefaults::standardUserDefaults());
  EXPECT_EQ(standard.filePath(), path("standard.ini"));
  standard.setInteger(5, "resultViewCount");
  ASSERT_TRUE(standard.synchronize());
  EXPECT_EQ(UserDefaults(path("standard.ini")).integerForKey("resultViewCount"), 5);

  // Re-pointing writes what was pending in the previous file.
  standard.setBool(true, "pending");
  UserDefaults::setStandardUserDefaultsFile(path("other.ini"));
  EXPECT_FALSE(standard.boolForKey("pending"));
  EXPECT_TRUE(UserDefaults(path("standard.ini")).boolForKey("pending"));

  UserDefaults::setStandardUserDefaultsFile(QString());
  EXPECT_EQ(standard.filePath(), UserDefaults::defaultFilePath());
}

TEST_F(UserDefaultsTest, SynchronizeReportsAFileThatCannotBeWritten) {
  QFile blocker(path("plain-file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogCapture log;
  UserDefaults d(path("plain-file") + "/defaults.ini");  // its folder is a file
  d.setInteger(1, "x");
  EXPECT_FALSE(d.synchronize());
  EXPECT_TRUE(log.contains("UserDefaults: cannot write"));
}

}  // namespace

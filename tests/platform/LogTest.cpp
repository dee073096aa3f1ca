#include <gtest/gtest.h>

#include <thread>

#include "platform/Log.h"

TEST(LogTest, CaptureCollectsLinesFromAnyThreadAndRestoresThePreviousSink) {
  QStringList outer;
  Log::setSink([&](const QString& l) { outer << l; });
  {
    LogCapture capture;
    Log::writef("scale --> %f", 2.0);
    std::thread([] { Log::write(QStringLiteral("from a worker")); }).join();
    EXPECT_EQ(capture.lines(), (QStringList{"scale --> 2.000000", "from a worker"}));
    EXPECT_TRUE(capture.contains("worker"));
    EXPECT_FALSE(capture.contains("absent"));
  }
  Log::write(QStringLiteral("after"));
  Log::setSink(nullptr);
  EXPECT_EQ(outer, QStringList{"after"});
}

// Runs the current test again in a child process started through a wrapper command
// (unshare, setpriv, ...), with an environment variable that tells the child it is
// the rerun; the parent reports the child's outcome as its own.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace TestRerun {

inline bool isChild(const char* variable) { return qEnvironmentVariableIsSet(variable); }

// `wrapper` is the command and its arguments before the test program, e.g.
// {"unshare", "--mount", "--"}.
inline void runCurrentTestIn(const QStringList& wrapper, const char* variable) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(variable, "1");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(wrapper.first(), wrapper.mid(1) + QStringList{QCoreApplication::applicationFilePath(), filter});
  EXPECT_TRUE(child.waitForStarted());
  child.waitForFinished(-1);
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << "the test's rerun failed:\n" << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace TestRerun

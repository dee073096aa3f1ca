// A test whose files cannot grow beyond a size, as on a disk that fills: the test
// runs again in a child process under that limit (RLIMIT_FSIZE: the kernel refuses
// the write with EFBIG), which needs no mount and no privilege; the parent reports the
// child's outcome. Only the child's own files are limited.
//
//   if (FileSizeLimit::rerunWithLimit(400 * 1024)) return;
//   ... the test, now in the child ...
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace FileSizeLimit {

constexpr char kVariable[] = "TARVEK_TEST_FILE_SIZE_LIMIT";

// In the parent: runs the current test in a child limited to `bytes` per file, expects
// it to pass and answers true (the caller returns). In the child: sets the limit and
// answers false (the test goes on).
inline bool rerunWithLimit(qint64 bytes) {
  if (qEnvironmentVariableIsSet(kVariable)) {
    std::signal(SIGXFSZ, SIG_IGN);  // a refused write then fails instead of ending the process
    const rlim_t limit = rlim_t(qEnvironmentVariable(kVariable).toLongLong());
    const rlimit cap{limit, limit};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
    return false;
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kVariable, QString::number(bytes));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
  EXPECT_TRUE(child.waitForStarted());
  child.waitForFinished(-1);
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << "the test under the file size limit failed:\n" << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  return true;
}

}  // namespace FileSizeLimit

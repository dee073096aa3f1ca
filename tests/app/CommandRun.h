// Runs one of the built programs (build/app/NAME) in a working folder, with a cache
// folder of its own so that the face model cache is never written outside the test's
// folders, and collects what it printed. The time limit only ends a hung program,
// before the test runner's own limit (600 s) would leave it behind; a sanitized
// build on a loaded machine takes minutes over what takes seconds otherwise.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct CommandRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// With merged channels `out` holds both, in the order the program wrote them.
inline CommandRun runProgram(const QString& name, const QStringList& args, const QString& workingFolder,
                             const QString& cacheFolder, int timeoutMs = 500000,
                             QProcess::ProcessChannelMode channels = QProcess::SeparateChannels) {
  QProcess p;
  p.setProcessChannelMode(channels);
  p.setWorkingDirectory(workingFolder);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder);
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationDirPath() + "/../app/" + name, args);
  EXPECT_TRUE(p.waitForFinished(timeoutMs)) << name.toStdString();
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

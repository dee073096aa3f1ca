#include "platform/share/SystemProcessRunner.h"

#include <QProcess>
#include <QStandardPaths>

QString SystemProcessRunner::findProgram(const QString& program) {
  return QStandardPaths::findExecutable(program);
}

ProcessOutcome SystemProcessRunner::run(const QString& program, const QStringList& arguments, int timeoutMs) {
  ProcessOutcome outcome;
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments, QIODevice::ReadOnly);
  if (!process.waitForStarted(timeoutMs)) return outcome;
  outcome.started = true;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return outcome;
  }
  outcome.standardOutput = process.readAllStandardOutput();
  if (process.exitStatus() == QProcess::NormalExit) outcome.exitCode = process.exitCode();
  return outcome;
}

bool SystemProcessRunner::startDetached(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

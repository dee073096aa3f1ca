#include "platform/share/SystemProcessRunner.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "platform/MainThread.h"
#include "platform/Scheduler.h"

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

void SystemProcessRunner::startWatched(const QString& program, const QStringList& arguments, double graceSeconds,
                                       Watcher watcher) {
  // Never deleted while the program runs: deleting a QProcess stops its program, and a
  // helper may wait for a browser the user keeps open, even after we have quit.
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments(arguments);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());

  auto ended = std::make_shared<bool>(false);
  auto report = [watcher = std::move(watcher), ended](ProcessOutcome outcome) {
    if (*ended) return;
    *ended = !outcome.stillRunning;
    // A failure to start is signalled from inside start(): the watcher hears it later.
    MainThread::post([watcher, outcome] {
      if (watcher) watcher(outcome);
    });
  };
  QPointer<QProcess> watched(process);
  const int grace = Scheduler::current().callAfter(graceSeconds, [watched, report] {
    if (watched && watched->state() != QProcess::NotRunning) report(ProcessOutcome{true, -1, {}, true});
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, report, grace](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    Scheduler::current().cancel(grace);
    report(ProcessOutcome{});
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process,
                   [process, report, grace](int exitCode, QProcess::ExitStatus status) {
                     Scheduler::current().cancel(grace);
                     report(ProcessOutcome{true, status == QProcess::NormalExit ? exitCode : -1, {}});
                     process->deleteLater();
                   });
  process->start(QIODevice::NotOpen);
}

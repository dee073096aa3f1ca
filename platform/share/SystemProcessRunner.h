// ProcessRunner over QProcess: programs get their arguments as a list, with no shell
// in between, and no standard input.
#pragma once

#include "platform/share/ProcessRunner.h"

class SystemProcessRunner : public ProcessRunner {
 public:
  QString findProgram(const QString& program) override;
  ProcessOutcome run(const QString& program, const QStringList& arguments, int timeoutMs) override;
  bool startDetached(const QString& program, const QStringList& arguments) override;
  void startWatched(const QString& program, const QStringList& arguments, double graceSeconds,
                    Watcher watcher) override;
};

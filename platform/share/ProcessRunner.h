// Runs the desktop's helper programs (xdg-open, xdg-email, xdg-mime) with argument
// lists, never through a shell. The sharing layers reach them only through
// ProcessRunner::current(), so tests install a fake that records the argument lists
// and launches nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ProcessOutcome {
  bool started = false;  // false: the program is missing or could not be run
  int exitCode = -1;     // -1 when it crashed or was stopped at the time limit
  QByteArray standardOutput;
  bool succeeded() const { return started && exitCode == 0; }
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  // The full path of `program` found on PATH; empty when there is none.
  virtual QString findProgram(const QString& program) = 0;
  // Runs and waits at most `timeoutMs`; a program still running then is killed.
  virtual ProcessOutcome run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
  // Starts without waiting (a desktop client may stay open); false when it could
  // not be started.
  virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

  // The real runner unless a test installed another (kept alive by the caller while
  // current); nullptr restores the real one.
  static ProcessRunner& current();
  static void setCurrent(ProcessRunner* runner);
};

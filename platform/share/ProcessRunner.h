// Runs the desktop's helper programs (xdg-open, xdg-email, xdg-mime) with argument
// lists, never through a shell. The sharing layers reach them only through
// ProcessRunner::current(), so tests install a fake that records the argument lists
// and launches nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/share/ToolOutcome.h"

struct ProcessOutcome {
  bool started = false;  // false: the program is missing or could not be run
  int exitCode = -1;     // -1 when it crashed or was stopped at the time limit
  QByteArray standardOutput;
  // A watched program still running when its grace time ended; its end is told later.
  bool stillRunning = false;
  bool succeeded() const { return started && (exitCode == 0 || stillRunning); }
};

class ProcessRunner {
 public:
  using Watcher = std::function<void(const ProcessOutcome& outcome)>;
  virtual ~ProcessRunner() = default;

  // The full path of `program` found on PATH; empty when there is none.
  virtual QString findProgram(const QString& program) = 0;
  // Runs and waits at most `timeoutMs`; a program still running then is killed.
  // May be called from any thread.
  virtual ProcessOutcome run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
  // Starts without waiting (a desktop client may stay open); false when it could
  // not be started.
  virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
  // Starts without waiting and tells `watcher`, on the main thread and never from
  // inside this call, how it went: when it is still running after `graceSeconds` (a
  // helper that waits for the program it opened), an outcome with stillRunning; and
  // the outcome once the program ends, in every case. A program left running is
  // never stopped. Main thread only.
  virtual void startWatched(const QString& program, const QStringList& arguments, double graceSeconds,
                            Watcher watcher) = 0;

  // A desktop tool run for the user, told as every sharing layer tells it: Started
  // at once, Succeeded when it ended well or is still at work after `graceSeconds`,
  // Failed (with `failureReason`, plain words) when it could not start or ended
  // badly, also after having counted as handed over. Main thread only.
  void startTool(const QString& program, const QStringList& arguments, double graceSeconds,
                 const QString& failureReason, ToolReport report);

  // The real runner unless a test installed another (kept alive by the caller while
  // current); nullptr restores the real one.
  static ProcessRunner& current();
  static void setCurrent(ProcessRunner* runner);
};

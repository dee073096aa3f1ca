#include "platform/share/ProcessRunner.h"

#include <memory>

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/share/SystemProcessRunner.h"

namespace {
ProcessRunner* installed = nullptr;
}

ProcessRunner& ProcessRunner::current() {
  static SystemProcessRunner system;
  return installed ? *installed : system;
}

void ProcessRunner::setCurrent(ProcessRunner* runner) { installed = runner; }

void ProcessRunner::startTool(const QString& program, const QStringList& arguments, double graceSeconds,
                              const QString& failureReason, ToolReport report) {
  MainThread::post([report] {
    if (report) report(ToolOutcome::started());
  });
  auto handedOver = std::make_shared<bool>(false);
  startWatched(program, arguments, graceSeconds, [program, failureReason, report, handedOver](const ProcessOutcome& o) {
    if (o.succeeded()) {
      if (*handedOver) return;
      *handedOver = true;
      if (report) report(ToolOutcome::succeeded());
      return;
    }
    const QString detail = o.started ? QStringLiteral("%1 ended with exit code %2").arg(program).arg(o.exitCode)
                                     : QStringLiteral("cannot start %1").arg(program);
    Log::write(QStringLiteral("ProcessRunner: %1%2").arg(detail, *handedOver ? QStringLiteral(", after a while") : QString()));
    if (report) report(ToolOutcome::failed(failureReason, detail));
  });
}

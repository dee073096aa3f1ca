#include "platform/share/ProcessRunner.h"

#include "platform/share/SystemProcessRunner.h"

namespace {
ProcessRunner* installed = nullptr;
}

ProcessRunner& ProcessRunner::current() {
  static SystemProcessRunner system;
  return installed ? *installed : system;
}

void ProcessRunner::setCurrent(ProcessRunner* runner) { installed = runner; }

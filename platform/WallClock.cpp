#include "platform/WallClock.h"

#include <QDateTime>
#include <mutex>

namespace {
std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}
std::function<double()>& clockSlot() {
  static std::function<double()> clock;
  return clock;
}
}  // namespace

double WallClock::timeSinceReferenceDate() {
  std::function<double()> clock;
  {
    std::lock_guard<std::mutex> lock(clockMutex());
    clock = clockSlot();
  }
  if (clock) return clock();
  return QDateTime::currentMSecsSinceEpoch() / 1000.0 - kReferenceDate;
}

void WallClock::setClock(std::function<double()> clock) {
  std::lock_guard<std::mutex> lock(clockMutex());
  clockSlot() = std::move(clock);
}

#include "platform/ApplicationQuit.h"

#include <QCoreApplication>
#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> watching{false};
std::atomic<bool> quitting{false};

void watch() {
  static std::mutex once;
  const std::lock_guard<std::mutex> lock(once);
  QCoreApplication* app = QCoreApplication::instance();
  if (watching.load() || app == nullptr) return;
  // No receiver: the flag is set on the main thread as the signal goes out.
  QObject::connect(app, &QCoreApplication::aboutToQuit, [] { quitting.store(true); });
  watching.store(true);
}
}  // namespace

bool ApplicationQuit::begun() {
  if (!watching.load()) watch();
  return quitting.load();
}

#include "app/EngineWarmUp.h"

#include <QApplication>
#include <QEvent>
#include <atomic>

#include "core/engine/KelvoTransformation.h"
#include "platform/BackgroundThreads.h"
#include "platform/DlibFaceFinder.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

namespace {
std::atomic<bool>& started() {
  static std::atomic<bool> value{false};
  return value;
}
}  // namespace

EngineWarmUp::EngineWarmUp(QWidget* window) : QObject(window), window_(window) {}

void EngineWarmUp::startAfterFirstPaint(QWidget* window) {
  if (!window) {
    start();
    return;
  }
  // The screens cover the window itself: the first paint of any widget in it counts.
  qApp->installEventFilter(new EngineWarmUp(window));
}

bool EngineWarmUp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched->isWidgetType() && window_ &&
      static_cast<QWidget*>(watched)->window() == window_) {
    qApp->removeEventFilter(this);
    // After this paint has reached the screen, not in the middle of it.
    Scheduler::current().callAfter(0.0, [] { start(); });
    deleteLater();
  }
  return QObject::eventFilter(watched, event);
}

void EngineWarmUp::start() {
  if (started().exchange(true)) return;
  BackgroundThreads::start([] {
    const std::shared_ptr<DlibFaceFinder> faces = DlibFaceFinder::shared();
    faces->startLoading();
    if (!KelvoTransformation::prepareRenderer()) Log::write(QStringLiteral("EngineWarmUp: the renderer could not be prepared"));
    // A first run writes the model's cache: finished before the program may end.
    faces->waitUntilIdle();
  });
}

bool EngineWarmUp::hasStarted() { return started().load(); }

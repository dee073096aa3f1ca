// The home screen's library grid under the mouse wheel: one wheel step at a time over
// the grid of a library of 0, 200 or 1000 entries (phone, offscreen), each step timed
// on the main thread from the wheel event until its paint has been drawn, the grid
// scrolling down to its end and back. The benchmark's time is the main thread's
// processor time of a step (steadier than the wall clock on a busy machine); counters:
// cpu_max_ms, and the wall clock's wall_mean_ms and wall_max_ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

#include "app/HomeViewController.h"
#include "core/library/LibraryManager.h"
#include "core/screens/LibraryGridViewController.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"
#include "TarvekResourcesDir.h"

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "tarvek_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit Qt's own statics may already be gone.
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// A library of `entries` entries whose thumbnails (at the phone's 220 x 330 pixels)
// differ from one another, as photos do.
void makeLibrary(const QString& folder, int entries) {
  QDir().mkpath(folder + "/data/original");
  QDir().mkpath(folder + "/data/thumbnail");
  QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  sample = sample.scaled(440, 660).convertToFormat(QImage::Format_RGB32);
  for (int i = 0; i < entries; ++i) {
    const QString name = QString::number(352530367891LL + i * 60000LL);
    QFile(folder + "/data/original/" + name + ".png").open(QIODevice::WriteOnly);
    const int x = (i * 37) % 220, y = (i * 53) % 330;
    sample.copy(x, y, 220, 330).save(folder + "/data/thumbnail/" + name + "-normal.png", "PNG");
    sample.copy(219 - x, 329 - y, 220, 330).mirrored(true, false).save(folder + "/data/thumbnail/" + name + "-old.png", "PNG");
  }
}

// The library of that size, made once.
QString libraryOf(int entries) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> made;
  std::unique_ptr<QTemporaryDir>& folder = made[entries];
  if (folder) return folder->path();
  folder = std::make_unique<QTemporaryDir>();
  makeLibrary(folder->path(), entries);
  return folder->path();
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void serveFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

void BM_LibraryGridWheelStep(benchmark::State& state) {
  application();
  const int entries = static_cast<int>(state.range(0));
  const QString folder = libraryOf(entries);
  LibraryManager::sharedManager().setFolders(folder + "/data", folder + "/cache");

  auto window = std::make_unique<AppWindow>();
  auto home = std::make_shared<HomeViewController>();
  window->setRootViewController(std::make_shared<NavigationController>(home));
  window->makeKeyAndVisible();
  serveFor(1500);  // shown, and the first roll of the grid is over
  GridView* grid = home->library()->gridView();
  QWindow* handle = window->windowHandle();
  if (!grid || !handle) {
    state.SkipWithError("no grid on screen");
    return;
  }
  const QPointF at(grid->mapTo(window.get(), grid->rect().center()));
  int notches = 1;  // towards the top first: the grid opens at its end
  double wallTotal = 0.0, wallWorst = 0.0, cpuWorst = 0.0;
  int steps = 0, scrolled = 0;
  for (auto _ : state) {
    const float before = grid->contentOffset().y;
    QElapsedTimer step;
    step.start();
    const double cpuStart = threadCpuMs();
    QWheelEvent wheel(at, handle->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(handle, &wheel);
    // The step's paint, and whatever else waits for the main thread (decoded thumbnails).
    QCoreApplication::processEvents();
    const double cpu = threadCpuMs() - cpuStart;
    const double wall = step.nsecsElapsed() / 1e6;
    state.SetIterationTime(cpu / 1000.0);
    cpuWorst = std::max(cpuWorst, cpu);
    wallTotal += wall;
    wallWorst = std::max(wallWorst, wall);
    ++steps;
    if (grid->contentOffset().y == before) notches = -notches;  // an end: turn back
    else ++scrolled;
  }
  state.counters["cpu_max_ms"] = cpuWorst;
  state.counters["scrolled"] = steps > 0 ? double(scrolled) / steps : 0.0;
  state.counters["wall_mean_ms"] = steps > 0 ? wallTotal / steps : 0.0;
  state.counters["wall_max_ms"] = wallWorst;
  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_LibraryGridWheelStep)
    ->Arg(0)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(400)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The photo road on large photos, end to end: tarvek-render on JPEG copies of the
// sample portrait at 3, 12, 24 and 48 megapixels (made here, at bench time), run as
// the user runs it, with the face model's cache warm; beside it, in the same run,
// djpeg decoding the same file, as a yardstick of what the machine does at that
// size, and the floor of the whole job: djpeg, then a PNG encode (Qt's, at its
// default level) of a picture of the working size. Each figure is the wall time of
// one whole process; the counter peak_MB is the process's peak resident memory,
// cpu_ms its processor time (user and system, all threads), and cpu_vs_floor
// tarvek-render's processor time over the floor's, measured just before it. Needs
// GNU time and djpeg (scripts/setup.sh).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <map>
#include <vector>
#include "TarvekResourcesDir.h"

extern char** environ;

namespace {

constexpr int kMegapixels[] = {3, 12, 24, 48};

// The sample, scaled to about `megapixels` and saved as a JPEG of quality 90, once.
QString photoOf(int megapixels) {
  static QTemporaryDir folder;
  static std::map<int, QString> made;
  auto known = made.find(megapixels);
  if (known != made.end()) return known->second;
  const QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  const int side = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6)));
  const QString path = folder.filePath(QStringLiteral("sample-%1mp.jpg").arg(megapixels));
  if (sample.isNull() || !sample.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "JPEG", 90))
    return QString();
  made[megapixels] = path;
  return path;
}

struct Outcome {
  bool ok = false;
  double seconds = 0.0;
  double peakMegabytes = 0.0;
  double cpuSeconds = 0.0;
};

// Runs a program to its end with its output thrown away, under GNU time, which
// reports the program's own peak memory: a program started straight from here would
// be charged with this process's peak, which Linux hands on to what it starts.
Outcome runProcess(const std::vector<std::string>& arguments) {
  static const std::string report = QDir(QDir::tempPath()).filePath(QStringLiteral("tarvek-bench-%1.rss").arg(::getpid())).toStdString();
  std::vector<std::string> timed{"/usr/bin/time", "-f", "%M %U %S", "-o", report};
  timed.insert(timed.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (const std::string& a : timed) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return outcome;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return outcome;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  QFile figures(QString::fromStdString(report));
  if (figures.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> values = figures.readAll().trimmed().split(' ');
    if (values.size() == 3) {
      outcome.peakMegabytes = values[0].toDouble() / 1024.0;
      outcome.cpuSeconds = values[1].toDouble() + values[2].toDouble();
    }
  }
  return outcome;
}

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The floor's processor time of the last size measured, for tarvek-render's ratio.
std::map<int, double>& floorCpuSeconds() {
  static std::map<int, double> seconds;
  return seconds;
}

// Returns the mean processor time of the runs.
double measure(benchmark::State& state, const std::vector<std::string>& arguments) {
  double peak = 0.0;
  double cpu = 0.0;
  int runs = 0;
  for (auto _ : state) {
    const Outcome run = runProcess(arguments);
    if (!run.ok) {
      state.SkipWithError("the program failed");
      return 0.0;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMegabytes);
    cpu += run.cpuSeconds;
    ++runs;
  }
  state.counters["peak_MB"] = peak;
  state.counters["MP"] = static_cast<double>(state.range(0));
  const double meanCpu = runs > 0 ? cpu / runs : 0.0;
  state.counters["cpu_ms"] = meanCpu * 1000.0;
  return meanCpu;
}

// TARVEK_RENDER names another build's program, to set two builds side by side.
std::string renderProgram() {
  const char* other = std::getenv("TARVEK_RENDER");
  return other && *other ? other : TARVEK_RENDER_PATH;
}

void BM_LargePhoto_TarvekRender(benchmark::State& state) {
  const QString photo = photoOf(static_cast<int>(state.range(0)));
  if (photo.isEmpty()) {
    state.SkipWithError("cannot make the photo");
    return;
  }
  const QString out = QDir(QDir::tempPath()).filePath(QStringLiteral("tarvek-bench-%1.png").arg(::getpid()));
  const std::vector<std::string> arguments{renderProgram(), photo.toStdString(), "-o", out.toStdString()};
  // The first run of a machine writes the face model's cache: not what is measured.
  static bool warm = runProcess(arguments).ok;
  if (!warm) warm = runProcess(arguments).ok;
  const double cpu = measure(state, arguments);
  const auto floor = floorCpuSeconds().find(static_cast<int>(state.range(0)));
  if (floor != floorCpuSeconds().end() && floor->second > 0.0) state.counters["cpu_vs_floor"] = cpu / floor->second;
  QFile::remove(out);
}

// djpeg decoding the photo, then a picture of the working size encoded as PNG here.
void BM_LargePhoto_Floor(benchmark::State& state) {
  const int megapixels = static_cast<int>(state.range(0));
  const QString photo = photoOf(megapixels);
  const QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  if (photo.isEmpty() || sample.isNull()) {
    state.SkipWithError("cannot make the photo");
    return;
  }
  const QImage working = sample.scaled(640, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  double cpu = 0.0;
  int runs = 0;
  for (auto _ : state) {
    const Outcome decode = runProcess({"djpeg", "-outfile", "/dev/null", photo.toStdString()});
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!decode.ok || !working.save(&buffer, "PNG")) {
      state.SkipWithError("the floor failed");
      return;
    }
    const double encodeCpu = threadCpuSeconds() - cpuStart;
    state.SetIterationTime(decode.seconds + std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu += decode.cpuSeconds + encodeCpu;
    ++runs;
  }
  floorCpuSeconds()[megapixels] = cpu / runs;
  state.counters["cpu_ms"] = cpu / runs * 1000.0;
  state.counters["MP"] = megapixels;
}

void BM_LargePhoto_Djpeg(benchmark::State& state) {
  const QString photo = photoOf(static_cast<int>(state.range(0)));
  if (photo.isEmpty()) {
    state.SkipWithError("cannot make the photo");
    return;
  }
  measure(state, {"djpeg", "-outfile", "/dev/null", photo.toStdString()});
}

// Size by size, the floor, the program and djpeg one after the other, so that all
// meet the machine in the same state.
const bool registered = [] {
  for (int mp : kMegapixels) {
    for (auto [name, run] : {std::pair{"BM_LargePhoto_Floor", &BM_LargePhoto_Floor},
                             std::pair{"BM_LargePhoto_TarvekRender", &BM_LargePhoto_TarvekRender},
                             std::pair{"BM_LargePhoto_Djpeg", &BM_LargePhoto_Djpeg}}) {
      benchmark::RegisterBenchmark(name, run)
          ->Arg(mp)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(5)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
    }
  }
  return true;
}();

}  // namespace

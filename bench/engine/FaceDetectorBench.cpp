// Face detection costs: the 320-pixel detection on the sample, the face models read
// from dlib's files and from our cache, and tarvek-render end to end (process start,
// model load, photo decode, detection, crop, effect, PNG) on the sample and on a
// 12-megapixel JPEG made from it, with the model cache in place (every run after
// the first) and without it (the first run after the model changed).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/DlibFaceFinder.h"
#include "TarvekResourcesDir.h"

namespace {
const char* const kSample = TARVEK_RESOURCES_DIR "/sample/astronaut.png";

QString renderProgram() {
  // Next to this program in the build tree: bench/ and app/ are siblings.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/../app/tarvek-render");
}

void BM_DetectOnThe320Copy(benchmark::State& state) {
  const QImage copy = QImage(QString::fromLatin1(kSample))
                          .scaled(320, 320, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  DlibFaceFinder finder(DlibFaceFinder::defaultModelPath());
  finder.waitUntilLoaded();
  for (auto _ : state) benchmark::DoNotOptimize(finder.featuresInImage(copy));
}
BENCHMARK(BM_DetectOnThe320Copy)->Unit(benchmark::kMillisecond);

void BM_ModelLoadFromDlibFiles(benchmark::State& state) {
  for (auto _ : state) {
    DlibFaceFinder finder(DlibFaceFinder::defaultModelPath());
    benchmark::DoNotOptimize(finder.waitUntilLoaded());
  }
}
BENCHMARK(BM_ModelLoadFromDlibFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ModelLoadFromCache(benchmark::State& state) {
  QTemporaryDir cache;
  DlibFaceFinder(DlibFaceFinder::defaultModelPath(), cache.path()).waitUntilLoaded();  // writes the cache
  for (auto _ : state) {
    DlibFaceFinder finder(DlibFaceFinder::defaultModelPath(), cache.path());
    if (!finder.waitUntilLoaded() || !finder.loadedFromCache()) state.SkipWithError("the cache was not used");
  }
}
BENCHMARK(BM_ModelLoadFromCache)->Unit(benchmark::kMillisecond)->Iterations(5);

// One tarvek-render run with its own cache folder; false when it failed.
bool render(const QString& photo, const QTemporaryDir& dir) {
  QProcess p;
  p.setWorkingDirectory(dir.path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(renderProgram(), {photo, QStringLiteral("-o"), dir.filePath(QStringLiteral("out.png"))});
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void renderEndToEnd(benchmark::State& state, const QString& photo, bool withCache) {
  QTemporaryDir dir;
  if (withCache && !render(photo, dir)) {  // the first run writes the cache
    state.SkipWithError("tarvek-render failed");
    return;
  }
  for (auto _ : state) {
    if (!withCache) {
      state.PauseTiming();
      QDir(dir.filePath(QStringLiteral("cache"))).removeRecursively();
      state.ResumeTiming();
    }
    if (!render(photo, dir)) {
      state.SkipWithError("tarvek-render failed");
      return;
    }
  }
}

// 4000 x 3000: the sample centred on a wider canvas, upscaled.
QString twelveMegapixelJpeg(const QTemporaryDir& dir) {
  const QString photo = dir.filePath(QStringLiteral("large.jpg"));
  QImage large(4000, 3000, QImage::Format_RGB32);
  large.fill(QColor(180, 175, 170));
  QPainter(&large).drawImage(QRect(500, 0, 3000, 3000), QImage(QString::fromLatin1(kSample))
                                                            .scaled(3000, 3000, Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation));
  return large.save(photo, "JPEG", 90) ? photo : QString();
}

void BM_RenderSample(benchmark::State& state) { renderEndToEnd(state, QString::fromLatin1(kSample), true); }
BENCHMARK(BM_RenderSample)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Render12MegapixelJpeg(benchmark::State& state) {
  QTemporaryDir dir;
  const QString photo = twelveMegapixelJpeg(dir);
  if (photo.isEmpty()) {
    state.SkipWithError("cannot write the 12-megapixel photo");
    return;
  }
  renderEndToEnd(state, photo, state.range(0) != 0);
}
BENCHMARK(BM_Render12MegapixelJpeg)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

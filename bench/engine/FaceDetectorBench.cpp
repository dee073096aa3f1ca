// Face detection costs: the 320-pixel detection on the sample, the model load, and
// tarvek-render end to end (process start, model load, detection, crop, effect,
// PNG) on the sample and on a 12-megapixel JPEG made from it.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/DlibFaceFinder.h"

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
  auto finder = DlibFaceFinder::shared();
  finder->waitUntilLoaded();
  for (auto _ : state) benchmark::DoNotOptimize(finder->featuresInImage(copy));
}
BENCHMARK(BM_DetectOnThe320Copy)->Unit(benchmark::kMillisecond);

void BM_ModelLoad(benchmark::State& state) {
  for (auto _ : state) {
    DlibFaceFinder finder(DlibFaceFinder::defaultModelPath());
    benchmark::DoNotOptimize(finder.waitUntilLoaded());
  }
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void renderEndToEnd(benchmark::State& state, const QString& photo, const QTemporaryDir& dir) {
  for (auto _ : state) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(renderProgram(), {photo, QStringLiteral("-o"), dir.filePath(QStringLiteral("out.png"))});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      state.SkipWithError("tarvek-render failed");
      return;
    }
  }
}

void BM_RenderSample(benchmark::State& state) {
  QTemporaryDir dir;
  renderEndToEnd(state, QString::fromLatin1(kSample), dir);
}
BENCHMARK(BM_RenderSample)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Render12MegapixelJpeg(benchmark::State& state) {
  QTemporaryDir dir;
  const QString photo = dir.filePath(QStringLiteral("large.jpg"));
  // 4000 x 3000: the sample centred on a wider canvas, upscaled.
  QImage large(4000, 3000, QImage::Format_RGB32);
  large.fill(QColor(180, 175, 170));
  QPainter(&large).drawImage(QRect(500, 0, 3000, 3000), QImage(QString::fromLatin1(kSample))
                                                            .scaled(3000, 3000, Qt::IgnoreAspectRatio,
                                                                    Qt::SmoothTransformation));
  if (!large.save(photo, "JPEG", 90)) {
    state.SkipWithError("cannot write the 12-megapixel photo");
    return;
  }
  renderEndToEnd(state, photo, dir);
}
BENCHMARK(BM_Render12MegapixelJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

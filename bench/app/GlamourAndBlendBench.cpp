// The glamour effect as filter 13 beside the main effect in the same run, and the face
// blend alone, on the 640 x 960 working photo of a scale-2 phone: the whole headless
// runs, then each effect's picture pass on its own (the glamour one with the fattening
// it hosts), on the picture its mesh pass hands over.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/EffectRegistry.h"
#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "bench/app/BenchPortrait.h"
#include "core/engine/KelvoScene.h"

namespace {

using BenchPortrait::markers;
using BenchPortrait::workingPhoto;

ChoicesSnapshot session() {
  ChoicesSnapshot s = EffectRunner::sessionFor(markers());
  s.originalImage = workingPhoto();
  return s;
}

// Argument: the filter (0 the main effect, 13 glamour hosting the fattening).
void BM_Glamour_WholeRun(benchmark::State& state) {
  const int option = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const EffectRunner::Result r = EffectRunner::run(workingPhoto(), session(), option);
    if (!r.ok()) state.SkipWithError(qPrintable(r.error));
  }
}
BENCHMARK(BM_Glamour_WholeRun)->Arg(0)->Arg(13)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FaceBlend_WholeRun(benchmark::State& state) {
  for (auto _ : state) {
    const EffectRunner::Result r = EffectRunner::runEffect(QStringLiteral("KaplinTransformation"), workingPhoto(), session());
    if (!r.ok()) state.SkipWithError(qPrintable(r.error));
  }
}
BENCHMARK(BM_FaceBlend_WholeRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A transformation whose mesh pass ran on a scene without a grid: its face models are
// built, nothing warped.
template <class Make>
auto analysed(Make make) {
  auto t = make();
  t->setChoices(session());
  KelvoScene empty;
  t->doOpenGLTransformOnScene(empty);
  return t;
}

void BM_Glamour_PicturePass(benchmark::State& state) {
  const auto t = analysed([] { return TarvekTransformation::glamourHost(workingPhoto(), 13); });
  for (auto _ : state) benchmark::DoNotOptimize(t->doImageTransformOnImage(workingPhoto()));
}
BENCHMARK(BM_Glamour_PicturePass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FaceBlend_PicturePass(benchmark::State& state) {
  const auto t = analysed([] { return EffectRegistry::create(QStringLiteral("KaplinTransformation"), workingPhoto(), session()); });
  for (auto _ : state) benchmark::DoNotOptimize(t->doImageTransformOnImage(workingPhoto()));
}
BENCHMARK(BM_FaceBlend_PicturePass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The ageing effect as filter 2 on the 640 x 960 working photo of a scale-2 phone,
// beside the main effect in the same run: the whole headless runs, then filter 2's
// own work split into its stages (warp, hair zone, white hair, wrinkles), each done
// as the run does it on the picture the fattening host hands over.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "bench/app/BenchPortrait.h"
#include "core/engine/HairExtractor.h"
#include "core/engine/KelvoHairTransformation.h"
#include "core/engine/KelvoScene.h"
#include "core/engine/SecondaryTransformation.h"
#include "core/engine/SelvikTransformation.h"
#include "platform/GLES1Context.h"

namespace {

using BenchPortrait::markers;
using BenchPortrait::workingPhoto;

// Argument: the filter (0 the main effect, 2 ageing).
void BM_Ageing_WholeRun(benchmark::State& state) {
  const int option = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const EffectRunner::Result r = EffectRunner::run(workingPhoto(), markers(), option);
    if (!r.ok()) state.SkipWithError(qPrintable(r.error));
  }
}
BENCHMARK(BM_Ageing_WholeRun)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The ageing secondary of a filter-2 host, its face model built.
std::unique_ptr<SelvikTransformation> secondary() {
  TarvekTransformation host(workingPhoto(), 2);
  host.setChoices(EffectRunner::sessionFor(markers()));
  return SecondaryTransformation::makeForPictureWork<SelvikTransformation>(host);
}

// The picture the host hands over: the main effect's result.
const Image& hostPicture() {
  static const Image picture = EffectRunner::run(workingPhoto(), markers(), 0).image;
  return picture;
}

// The ageing warps on the host's grid, after the host's own (which the main run has too).
void BM_Ageing_Split1_Warp(benchmark::State& state) {
  const auto context = GLES1Context::create();
  const auto ageing = secondary();
  for (auto _ : state) {
    state.PauseTiming();
    KelvoScene scene;
    scene.setViewportRect(RectF(0, 0, 640, 960));
    scene.setGridSize(SizeF(8, 8));
    state.ResumeTiming();
    ageing->doOpenGLTransformOnScene(scene);
    benchmark::DoNotOptimize(scene.grid());
  }
}
BENCHMARK(BM_Ageing_Split1_Warp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ageing_Split2_HairZone(benchmark::State& state) {
  const ChoicesSnapshot session = EffectRunner::sessionFor(markers());
  for (auto _ : state) {
    HairExtractor hair;
    hair.setBaseImage(hostPicture());
    hair.setLeftEyePos(session.eyeLPos);
    hair.setRightEyePos(session.eyeRPos);
    benchmark::DoNotOptimize(hair.getHairZone());
    benchmark::DoNotOptimize(hair.getEffectMaskImage());
  }
}
BENCHMARK(BM_Ageing_Split2_HairZone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ageing_Split3_WhiteHair(benchmark::State& state) {
  const ChoicesSnapshot session = EffectRunner::sessionFor(markers());
  HairExtractor hair;
  hair.setBaseImage(hostPicture());
  hair.setLeftEyePos(session.eyeLPos);
  hair.setRightEyePos(session.eyeRPos);
  const Image hairMask = hair.getHairZone();
  const Image effectMask = hair.getEffectMaskImage();
  const KelvoHairTransformation white(session);
  for (auto _ : state) benchmark::DoNotOptimize(white.transformHairInImage(hostPicture(), hairMask, effectMask));
}
BENCHMARK(BM_Ageing_Split3_WhiteHair)->Unit(benchmark::kMillisecond)->UseRealTime();

// Skin samples, the eight recoloured wrinkle pictures and the final loss of colour.
void BM_Ageing_Split4_Wrinkles(benchmark::State& state) {
  const auto ageing = secondary();
  for (auto _ : state) {
    ageing->extractHueInImage(hostPicture());
    benchmark::DoNotOptimize(ageing->drawWrinkles(hostPicture()));
  }
}
BENCHMARK(BM_Ageing_Split4_Wrinkles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

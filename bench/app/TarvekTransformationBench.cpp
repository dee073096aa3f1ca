// The fattening effect on the 640 x 960 working photo of a scale-2 phone: the
// whole headless run (the main effect, the triple chin of option 1 and the sibling
// filters 5, 6 and 9), the mesh pass's plan and the picture pass (chin pictures
// loaded and multiplied), for the main effect and the triple chin;
// then the main effect's run split into its stages, each done as the run does it.
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <benchmark/benchmark.h>

#include <QImage>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"
#include "bench/app/BenchPortrait.h"
#include "core/engine/KelvoScene.h"
#include "platform/GLES1Context.h"

namespace {

using BenchPortrait::markers;
using BenchPortrait::workingPhoto;

std::unique_ptr<TarvekTransformation> analyzed(int option) {
  auto t = std::make_unique<TarvekTransformation>(workingPhoto(), option);
  t->setChoices(EffectRunner::sessionFor(markers()));
  t->analyzeFace();
  return t;
}

void BM_Tarvek_WholeRun(benchmark::State& state) {
  const int option = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const EffectRunner::Result r = EffectRunner::run(workingPhoto(), markers(), option);
    if (!r.ok()) state.SkipWithError(qPrintable(r.error));
  }
}
// The main effect, the triple chin and the sibling filters: baldness, ugliness, moustache.
BENCHMARK(BM_Tarvek_WholeRun)
    ->Arg(EffectRunner::kNoOption)
    ->Arg(1)
    ->Arg(5)
    ->Arg(6)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Tarvek_MeshPlan(benchmark::State& state) {
  const auto t = analyzed(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(t->meshPlan());
}
BENCHMARK(BM_Tarvek_MeshPlan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Tarvek_PicturePass(benchmark::State& state) {
  const auto t = analyzed(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(t->doImageTransformOnImage(workingPhoto()));
}
BENCHMARK(BM_Tarvek_PicturePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- The main effect's run, stage by stage ----------------------------------------

constexpr int kWidth = 640;
constexpr int kHeight = 960;

// A pooled context, current, with its framebuffer of the working size bound.
struct Target {
  GLES1Context::Pooled context = GLES1Context::checkOut();
  bool ok = context->isValid() && context->prepareFramebuffer(kWidth, kHeight) == GL_FRAMEBUFFER_COMPLETE_OES;
  Target() { glViewport(0, 0, kWidth, kHeight); }
};

// A scene laid out as the run lays it (8-pixel cells of a scale-2 phone).
void layOut(KelvoScene& scene) {
  scene.setViewportRect(RectF(0, 0, kWidth, kHeight));
  scene.setGridSize(SizeF(8, 8));
}

void BM_Tarvek_Split1_ContextSetUp(benchmark::State& state) {
  for (auto _ : state) {
    Target target;
    if (!target.ok) state.SkipWithError("no framebuffer");
  }
}
BENCHMARK(BM_Tarvek_Split1_ContextSetUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Texture build and upload (KelvoScene::setImage).
void BM_Tarvek_Split2_TextureUpload(benchmark::State& state) {
  Target target;
  if (!target.ok) state.SkipWithError("no framebuffer");
  for (auto _ : state) {
    KelvoScene scene;
    scene.setImage(workingPhoto());
    glFinish();
  }
}
BENCHMARK(BM_Tarvek_Split2_TextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// Grid layout, face model and every warp.
void BM_Tarvek_Split3_MeshPass(benchmark::State& state) {
  const auto t = analyzed(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    KelvoScene scene;
    layOut(scene);
    t->doOpenGLTransformOnScene(scene);
    benchmark::DoNotOptimize(scene.grid());
  }
}
BENCHMARK(BM_Tarvek_Split3_MeshPass)
    ->Arg(EffectRunner::kNoOption)
    ->Arg(5)
    ->Arg(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Tarvek_Split4_RenderAndReadBack(benchmark::State& state) {
  Target target;
  if (!target.ok) state.SkipWithError("no framebuffer");
  const auto t = analyzed(EffectRunner::kNoOption);
  KelvoScene scene;
  scene.setImage(workingPhoto());
  layOut(scene);
  t->doOpenGLTransformOnScene(scene);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.render();
    benchmark::DoNotOptimize(target.context->readPixels(kWidth, kHeight));
  }
}
BENCHMARK(BM_Tarvek_Split4_RenderAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tarvek_Split5_PicturePass(benchmark::State& state) {
  const auto t = analyzed(EffectRunner::kNoOption);
  for (auto _ : state) benchmark::DoNotOptimize(t->doImageTransformOnImage(workingPhoto()));
}
BENCHMARK(BM_Tarvek_Split5_PicturePass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The sibling filters' picture passes alone, on the rendered working photo.
void BM_Tarvek_SiblingPicturePass(benchmark::State& state) {
  const auto t = analyzed(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(t->doImageTransformOnImage(workingPhoto()));
}
BENCHMARK(BM_Tarvek_SiblingPicturePass)->Arg(0)->Arg(5)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

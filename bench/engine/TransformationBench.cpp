// One transformation run on the 640 x 960 working photo of a scale-2 phone, whole
// and split into its stages: context set-up (pooled and fresh), texture build and
// upload, render and read-back (the base transformation, no option).
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <benchmark/benchmark.h>

#include <QImage>

#include "core/engine/KelvoScene.h"
#include "core/engine/KelvoTexture.h"
#include "core/engine/KelvoTransformation.h"
#include "platform/GLES1Context.h"
#include "TarvekResourcesDir.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;

const Image& workingPhoto() {
  static const Image photo = [] {
    QImage bitmap(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
    if (bitmap.isNull()) {
      bitmap = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
      bitmap.fill(Qt::gray);
    }
    return Image(bitmap.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }();
  return photo;
}

// A pooled context, current, with its framebuffer of the working size bound.
struct Target {
  GLES1Context::Pooled context = GLES1Context::checkOut();
  bool ok = context->isValid() && context->prepareFramebuffer(kWidth, kHeight) == GL_FRAMEBUFFER_COMPLETE_OES;
  Target() { glViewport(0, 0, kWidth, kHeight); }
};

void BM_Transformation_WholeRun(benchmark::State& state) {
  for (auto _ : state) {
    KelvoTransformation t(workingPhoto());
    benchmark::DoNotOptimize(t.runSynchronously());
  }
}
BENCHMARK(BM_Transformation_WholeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a run pays for its context once the pool holds an idle one.
void BM_Transformation_PooledContextSetUp(benchmark::State& state) {
  for (auto _ : state) {
    Target target;
    if (!target.ok) state.SkipWithError("no framebuffer");
  }
}
BENCHMARK(BM_Transformation_PooledContextSetUp)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh context compiles its drawing code on its first draw: what the pool spares.
void BM_Transformation_FreshContextSetUpAndFirstDraw(benchmark::State& state) {
  for (auto _ : state) {
    auto context = GLES1Context::create();
    GLuint framebuffer = 0, renderbuffer = 0;
    if (!context->isValid() || context->createFramebuffer(kWidth, kHeight, &framebuffer, &renderbuffer) !=
                                   GL_FRAMEBUFFER_COMPLETE_OES)
      state.SkipWithError("no framebuffer");
    glViewport(0, 0, kWidth, kHeight);
    KelvoScene scene;
    scene.setViewportRect(RectF(0, 0, kWidth, kHeight));
    scene.setGridSize(SizeF(8, 8));
    scene.render();
    glFinish();
  }
}
BENCHMARK(BM_Transformation_FreshContextSetUpAndFirstDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Transformation_TextureBuild(benchmark::State& state) {
  for (auto _ : state) {
    KelvoTexture texture(workingPhoto());
    benchmark::DoNotOptimize(texture.data().data());
  }
}
BENCHMARK(BM_Transformation_TextureBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Transformation_TextureUpload(benchmark::State& state) {
  Target target;
  if (!target.ok) state.SkipWithError("no framebuffer");
  for (auto _ : state) {
    state.PauseTiming();
    auto texture = std::make_unique<KelvoTexture>(workingPhoto());
    state.ResumeTiming();
    texture->loadTexture();
    glFinish();
    state.PauseTiming();
    texture.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Transformation_TextureUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Transformation_Render(benchmark::State& state) {
  Target target;
  if (!target.ok) state.SkipWithError("no framebuffer");
  KelvoScene scene;
  scene.setImage(workingPhoto());
  scene.setViewportRect(RectF(0, 0, kWidth, kHeight));
  scene.setGridSize(SizeF(8, 8));
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.render();
    glFinish();
  }
}
BENCHMARK(BM_Transformation_Render)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Transformation_ReadBack(benchmark::State& state) {
  Target target;
  if (!target.ok) state.SkipWithError("no framebuffer");
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  for (auto _ : state) benchmark::DoNotOptimize(target.context->readPixels(kWidth, kHeight));
}
BENCHMARK(BM_Transformation_ReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

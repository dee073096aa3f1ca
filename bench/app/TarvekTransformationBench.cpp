// The fattening effect on the 640 x 960 working photo of a scale-2 phone: the
// whole headless run, the mesh pass's plan and the picture pass (chin pictures
// loaded and multiplied), for the main effect and the triple chin of option 1.
#include <benchmark/benchmark.h>

#include <QImage>

#include "app/EffectRunner.h"
#include "app/TarvekTransformation.h"

namespace {

const Image& workingPhoto() {
  static const Image photo = [] {
    QImage bitmap(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
    if (bitmap.isNull()) {
      bitmap = QImage(512, 512, QImage::Format_ARGB32_Premultiplied);
      bitmap.fill(Qt::gray);
    }
    // The face-centred crop of the sample portrait.
    return Image(bitmap.copy(124, 10, 200, 300)
                     .scaled(640, 960, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }();
  return photo;
}

FaceMarkers markers() {
  FaceMarkers m;
  m.eyeL = {260, 292};
  m.eyeR = {385, 298};
  m.mouth = {325, 430};
  m.chin = {330, 538};
  return m;
}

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
BENCHMARK(BM_Tarvek_WholeRun)->Arg(EffectRunner::kNoOption)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

}  // namespace

// The baldness scalp's two softenings at the size they run at for a 640 x 960 working
// photo (ears about 350 pixels apart): the dome's outline faded over 0.08 of that
// distance on the 512 x 350 scalp picture (done once per picture and face size, then
// kept), and a fringe taken off the forehead (every run that finds hair there).
#include <benchmark/benchmark.h>

#include <QImage>

#include "core/engine/FringeCover.h"
#include "core/engine/SoftOutline.h"
#include "platform/ResourceLoader.h"

namespace {

void BM_SoftOutline_Widened(benchmark::State& state) {
  const QImage scalp = ResourceLoader::imageNamed("bald_3.png").bitmap();
  if (scalp.isNull()) state.SkipWithError("no bald_3.png");
  for (auto _ : state) benchmark::DoNotOptimize(SoftOutline::widened(scalp, 82, 37.0, 105));
}
BENCHMARK(BM_SoftOutline_Widened)->Unit(benchmark::kMillisecond);

void BM_FringeCover_Cover(benchmark::State& state) {
  // Skin below, dark hair with strands above the brows.
  QImage photo(640, 960, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x)
      photo.setPixel(x, y, y < 290 ? ((x / 2) % 2 ? qRgb(20, 18, 19) : qRgb(50, 44, 46)) : qRgb(214, 170, 150));
  for (auto _ : state) {
    state.PauseTiming();
    QImage picture = photo.copy();
    state.ResumeTiming();
    FringeCover::cover(picture, {255, 348}, {421, 357}, {257, 315}, {423, 324}, 350.0f, {210, 165, 145}, {214, 170, 150});
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(BM_FringeCover_Cover)->Unit(benchmark::kMillisecond);

}  // namespace

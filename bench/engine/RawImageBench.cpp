// RawImage statistics and colour operations on a working photo of 640 x 960 pixels,
// at buffer scale 0.5 and 1 (argument: scale in percent).
#include <benchmark/benchmark.h>

#include <QImage>
#include <functional>

#include "core/engine/RawImage.h"

namespace {

const Image& photo() {
  static const Image image = [] {
    QImage q(640, 960, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < q.height(); ++y)
      for (int x = 0; x < q.width(); ++x)
        q.setPixel(x, y, qRgba((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256, 255));
    return Image(q);
  }();
  return image;
}

const Image& mask() {
  static const Image image = [] {
    QImage q(640, 960, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < q.height(); ++y)
      for (int x = 0; x < q.width(); ++x) q.setPixel(x, y, qRgba(0, 0, 0, (x + y) % 256));
    return Image(q);
  }();
  return image;
}

const RectF kWhole(0, 0, 640, 960);

void run(benchmark::State& state, const std::function<void(RawImage&)>& op, bool masked = false) {
  mask();
  RawImage img(photo(), static_cast<float>(state.range(0)) / 100.0f);
  if (masked) img.setMask(mask());
  for (auto _ : state) {
    op(img);
    benchmark::ClobberMemory();
  }
}

#define RAW_BENCH(name, ...)                                                \
  void name(benchmark::State& state) { run(state, __VA_ARGS__); }          \
  BENCHMARK(name)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)

void BM_InitWithImage(benchmark::State& state) {
  photo();  // made once, outside the timing
  for (auto _ : state) {
    RawImage img(photo(), static_cast<float>(state.range(0)) / 100.0f);
    benchmark::DoNotOptimize(img.m_imageData());
  }
}
BENCHMARK(BM_InitWithImage)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

RAW_BENCH(BM_GetImage, [](RawImage& i) { benchmark::DoNotOptimize(i.getImage()); });
RAW_BENCH(BM_SetMask, [](RawImage& i) { i.setMask(mask()); });
RAW_BENCH(BM_MedianHue, [](RawImage& i) { benchmark::DoNotOptimize(i.getMedianHueInRect(kWhole)); }, true);
RAW_BENCH(BM_AverageHue, [](RawImage& i) { benchmark::DoNotOptimize(i.getAverageHueInRect(kWhole)); }, true);
RAW_BENCH(BM_AverageLuminosity,
          [](RawImage& i) { benchmark::DoNotOptimize(i.getAverageLuminosityInRect(kWhole)); }, true);
RAW_BENCH(BM_MedianLuminosity, [](RawImage& i) { benchmark::DoNotOptimize(i.getMedianLuminosityInRect(kWhole)); },
          true);
RAW_BENCH(BM_Contrast, [](RawImage& i) { benchmark::DoNotOptimize(i.getContrastInRect(kWhole)); });
RAW_BENCH(BM_SetHue, [](RawImage& i) { i.setHueLeft(RGBColor{200, 150, 120}, RGBColor{190, 140, 110}); });
RAW_BENCH(BM_SetHueWithLuminosity, [](RawImage& i) {
  i.setHueWithLuminosityLeft(RGBColor{200, 150, 120}, RGBColor{190, 140, 110}, 0.8f, 120, 125);
});
RAW_BENCH(BM_AddLuminosity, [](RawImage& i) { i.addLuminosity(3); }, true);
RAW_BENCH(BM_SetContrastMeasured, [](RawImage& i) { i.setContrast(0.2f); }, true);
RAW_BENCH(BM_SetContrastRange, [](RawImage& i) { i.setContrast(0.2f, 120, 40, 200); }, true);
RAW_BENCH(BM_SetSaturation, [](RawImage& i) { i.setSaturation(30); }, true);
RAW_BENCH(BM_WhiteHairs, [](RawImage& i) { i.applyWhiteHairsEffectWithLuminosity(10, 0.0f, 0.5f, 0); }, true);
RAW_BENCH(BM_AutoContrast, [](RawImage& i) { i.autoContrastWithSrcRect(RectF(100, 100, 400, 600)); });
RAW_BENCH(BM_FastBlurLevel3Pass1, [](RawImage& i) { i.setFastBlur(3, 1); });

}  // namespace

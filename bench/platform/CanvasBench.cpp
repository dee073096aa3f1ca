// The drawing canvas on the 640 x 960 working photo: thirteen small overlays of a
// picture pass, in normal mode, multiplied, and multiplied under a mask.
#include <benchmark/benchmark.h>

#include <QImage>

#include "platform/Canvas.h"

namespace {

QImage photo() {
  QImage img(640, 960, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(180, 140, 120));
  return img;
}

QImage overlay() {
  QImage img(128, 96, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgba(200 + x % 50, 180 + y % 60, 170, 255));
  return img;
}

void BM_Canvas_ThirteenOverlays(benchmark::State& state) {
  const auto mode = static_cast<Canvas::BlendMode>(state.range(0));
  const bool masked = state.range(1) != 0;
  const QImage base = photo(), art = overlay();
  QImage mask(64, 64, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::white);
  for (auto _ : state) {
    Canvas canvas(base);
    if (masked) canvas.clipToMask(mask, RectF(100, 200, 440, 600));
    canvas.setBlendMode(mode);
    for (int i = 0; i < 13; ++i) {
      canvas.save();
      canvas.translate(200.0f + 20.0f * i, 300.0f + 25.0f * i);
      canvas.rotate(0.05f);
      canvas.drawImage(art, RectF(-60, -40, 120, 80));
      canvas.restore();
    }
    benchmark::DoNotOptimize(canvas.image());
  }
}
BENCHMARK(BM_Canvas_ThirteenOverlays)
    ->ArgNames({"mode", "masked"})
    ->Args({static_cast<int>(Canvas::BlendMode::Normal), 0})
    ->Args({static_cast<int>(Canvas::BlendMode::Multiply), 0})
    ->Args({static_cast<int>(Canvas::BlendMode::Multiply), 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

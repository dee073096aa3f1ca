// The live mode's per-frame work on this machine's GL (Mesa llvmpipe): fitting the
// bundled morph definition to a face, and a whole frame (fitting, upload of a
// 640 x 480 NV12 frame, drawing through the mesh, read-back) into a 320 x 480 view
// and into the same view at scale 2 (640 x 960 pixels).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "core/LiveVideo/KelvoMorphModel.h"
#include "core/LiveVideo/OpenGLController.h"
#include "core/engine/ChoicesManager.h"
#include "platform/DeviceProfile.h"
#include "platform/camera/VideoSampleBuffer.h"

namespace {

// The live view is a widget: the renderer needs an application object.
void ensureApplication() {
  if (QApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tarvek_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// A face in a 320 x 480 point view, at `scale` pixels a point.
void placeFace(float scale) {
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setEyeLPos(PointF(112, 212) * scale);
  choices.setEyeRPos(PointF(214, 206) * scale);
  choices.setMouthPos(PointF(165, 312) * scale);
}

VideoSampleBuffer cameraFrame() {
  QImage picture(640, 480, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 640, 480);
  gradient.setColorAt(0, QColor(200, 120, 90));
  gradient.setColorAt(1, QColor(40, 80, 160));
  painter.fillRect(picture.rect(), gradient);
  painter.end();
  return VideoSampleBuffer::fromImage(picture, 0);
}

void BM_LiveMorphFitting(benchmark::State& state) {
  KelvoMorphModel model(SizeF(320, 480));
  placeFace(1.0f);
  for (auto _ : state) {
    model.startMorph();
    benchmark::DoNotOptimize(model.getDstTriangles().data());
  }
  state.SetLabel(std::to_string(model.getSrcTriangles().size()) + " triangles");
}
BENCHMARK(BM_LiveMorphFitting)->Unit(benchmark::kMicrosecond);

void BM_LiveFrame(benchmark::State& state) {
  ensureApplication();
  const DeviceProfile saved = DeviceProfile::current();
  DeviceProfile::setCurrent(*DeviceProfile::named(QStringLiteral("phone")));
  const float scale = static_cast<float>(state.range(0));
  auto renderer = std::make_unique<OpenGLController>();
  renderer->setup();
  renderer->view()->setContentScaleFactor(scale);
  const VideoSampleBuffer frame = cameraFrame();
  renderer->displayVideo(frame);  // builds the mesh and the textures
  placeFace(scale);
  for (auto _ : state) {
    renderer->displayVideo(frame);
    benchmark::DoNotOptimize(renderer->latestFrame().image.constBits());
  }
  const QImage out = renderer->latestFrame().image;
  state.SetLabel(std::to_string(out.width()) + "x" + std::to_string(out.height()) + " view, 640x480 frame");
  renderer.reset();
  DeviceProfile::setCurrent(saved);
}
BENCHMARK(BM_LiveFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

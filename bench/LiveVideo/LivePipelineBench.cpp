// The live pipeline on the stand-ins (the portrait as a 640 x 480 camera at 15
// pictures a second, the sine microphone), with the real renderer, the real face
// detector and the recorder: a 10 s recording, then the stop until the movie is in
// the album. Counters: pictures the camera gave per second and the share it lost,
// the share of captured frames not shown and of shown frames not in the movie,
// detections per second, capture-to-screen latency, and the time from the stop to
// the movie in the album. Run it also under `taskset -c 0,1` for two cores.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/LiveVideo/LiveStandIns.h"
#include "core/LiveVideo/OpenGLController.h"
#include "core/LiveVideo/VideoController.h"
#include "platform/DlibFaceFinder.h"
#include "platform/PrivateTempFolder.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MicrophoneDevices.h"
#include "platform/share/FolderPhotoAlbum.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
void ensureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tarvek_bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

template <class Pred>
bool spinUntil(Pred done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

class Counter : public VideoControllerDelegate {
 public:
  explicit Counter(VideoController*& controller) : controller_(controller) {}
  void findFaces(const std::vector<FaceFeature>& features, RectF) override {
    ++detections;
    faces += !features.empty();
  }
  void recordingDidStart() override { started = true; }
  void recordingWillStop() override { controller_->freeze(); }
  void recordingDidStop() override { stopped = true; }
  void recordingDidFailWithError(const ErrorInfo&) override { failed = true; }
  long long detections = 0, faces = 0;
  bool started = false, stopped = false, failed = false;

 private:
  VideoController*& controller_;
};

long long movieFrames(const QString& folder) {
  const QStringList movies = QDir(folder).entryList({"*.MOV"}, QDir::Files);
  if (movies.isEmpty()) return 0;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, QDir(folder).filePath(movies.first()).toUtf8().constData(), nullptr, nullptr) < 0)
    return 0;
  avformat_find_stream_info(format, nullptr);
  long long frames = 0;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) frames = format->streams[i]->nb_frames;
  avformat_close_input(&format);
  return frames;
}

void BM_LiveRecordingOnStandIns(benchmark::State& state) {
  ensureApplication();
  QTemporaryDir dir;
  PrivateTempFolder::setPathForTesting(dir.filePath("private"));
  FolderPhotoAlbum album(dir.filePath("Pictures"));
  PhotoAlbum::setShared(&album);
  CameraDevices::setListForTesting(QList<CameraSource>{LiveStandIns::portraitCamera()});
  MicrophoneDevices::setListForTesting(QList<MicrophoneSource>{LiveStandIns::sineMicrophone()});
  const int seconds = int(state.range(0));

  for (auto _ : state) {
    OpenGLController renderer;
    renderer.setup();
    auto controller = std::make_unique<VideoController>(&renderer, DlibFaceFinder::shared());
    VideoController* raw = controller.get();
    Counter counter(raw);
    controller->setDelegate(&counter);
    controller->setupAndStartCaptureSession();
    // Warm up: the face models load and the first faces come.
    if (!spinUntil([&] { return counter.faces >= 3 && controller->audioFormatDescription(); }, 20000)) {
      state.SkipWithError("no face or no sound from the stand-ins");
      break;
    }
    controller->startRecord();
    spinUntil([&] { return counter.started || counter.failed; }, 5000);
    const VideoController::Statistics before = controller->statistics();
    const long long detectionsBefore = counter.detections;
    QElapsedTimer clock;
    clock.start();
    spinUntil([] { return false; }, seconds * 1000);
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const VideoController::Statistics after = controller->statistics();
    const long long detections = counter.detections - detectionsBefore;

    QElapsedTimer stopClock;
    stopClock.start();
    controller->stopRecord();
    spinUntil([&] { return counter.stopped || counter.failed; }, 20000);
    const double albumSeconds = stopClock.nsecsElapsed() / 1e9;
    state.SetIterationTime(elapsed);

    const double captured = double(after.framesCaptured - before.framesCaptured);
    const double displayed = double(after.framesDisplayed - before.framesDisplayed);
    const double recorded = double(after.picturesRecorded - before.picturesRecorded);
    const double written = double(movieFrames(dir.filePath("Pictures/Tarvek Video")));
    state.counters["camera_fps"] = captured / elapsed;
    state.counters["camera_lost_pct"] = 100.0 * std::max(0.0, 1.0 - captured / (15.0 * elapsed));
    state.counters["shown_dropped_pct"] = 100.0 * (1.0 - displayed / captured);
    state.counters["recorded_dropped_pct"] = 100.0 * (1.0 - std::min(written, recorded) / displayed);
    state.counters["movie_frames"] = written;
    state.counters["detection_hz"] = detections / elapsed;
    state.counters["latency_mean_ms"] =
        double(after.displayLatencyUsTotal - before.displayLatencyUsTotal) / displayed / 1000.0;
    state.counters["latency_max_ms"] = double(after.displayLatencyUsMax) / 1000.0;
    state.counters["stop_to_album_ms"] = albumSeconds * 1000.0;
    state.counters["failed"] = counter.failed;
    controller.reset();
  }
  PhotoAlbum::setShared(nullptr);
  PrivateTempFolder::setPathForTesting(QString());
  CameraDevices::setListForTesting(std::nullopt);
  MicrophoneDevices::setListForTesting(std::nullopt);
}
BENCHMARK(BM_LiveRecordingOnStandIns)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}  // namespace

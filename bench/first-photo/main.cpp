// tarvek-first-photo --warm|--cold: what the application's first photo costs beside
// its second. Brings up the application's window and home screen (offscreen), lets
// the engines warm up in the background as the application does (--warm) or not
// (--cold), waits as long as a person takes to pick a photo, then takes the sample
// portrait through the photo road's engine steps twice: face detection, the
// working photo and the main effect. Prints the milliseconds of each photo.
// Run by bench/app/first-photo.sh, which gives it a private home folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <cstdio>
#include <cstring>

#include "app/EffectRunner.h"
#include "app/EngineWarmUp.h"
#include "app/KelvoAppDelegate.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetectionWaiter.h"
#include "core/engine/FaceDetector.h"
#include "platform/BackgroundThreads.h"
#include "TarvekResourcesDir.h"

namespace {

PointF inRect(PointF fraction, RectF r) {
  return PointF(r.x() + fraction.x * r.width(), r.y() + fraction.y * r.height());
}

// One photo through detection, the working photo and the main effect; false when a
// step fails.
bool onePhoto(const Image& photo, double* detectionMs, double* effectMs) {
  QElapsedTimer timer;
  timer.start();
  FaceDetectionWaiter waiter;
  {
    auto detector = FaceDetector::create();
    detector->setDelegate(&waiter);
    detector->detectFacesInImage(photo);
  }
  const std::optional<FaceDetectorFaces> answer = waiter.wait();
  if (!answer || answer->faceDetector->facesInfos().empty()) return false;
  const FaceDetector::FaceInfo& face = answer->faceDetector->facesInfos().front();
  const Image working = FaceDetector::getCroppedImage(photo, face.bounds);
  *detectionMs = timer.nsecsElapsed() / 1e6;

  timer.restart();
  const RectF r = ChoicesManager::sharedManager().faceRect();
  FaceMarkers markers;
  markers.eyeL = inRect(face.leftEyePos, r);
  markers.eyeR = inRect(face.rightEyePos, r);
  markers.mouth = inRect(face.mouthPos, r);
  markers.chin = markers.mouth + (markers.mouth - (markers.eyeL + markers.eyeR) * 0.5f) * 0.6f;
  const EffectRunner::Result result = EffectRunner::run(working, markers);
  *effectMs = timer.nsecsElapsed() / 1e6;
  return result.ok();
}

}  // namespace

int main(int argc, char** argv) {
  const bool warm = argc == 2 && std::strcmp(argv[1], "--warm") == 0;
  if (argc != 2 || (!warm && std::strcmp(argv[1], "--cold") != 0)) {
    std::fprintf(stderr, "usage: tarvek-first-photo --warm|--cold\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  KelvoAppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  if (warm) EngineWarmUp::startAfterFirstPaint(delegate.window());
  // A person looks at the home screen and picks a photo: a few seconds.
  QElapsedTimer looking;
  looking.start();
  while (looking.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  BackgroundThreads::waitForAll();

  const Image photo(QImage(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")));
  double detection[2] = {}, effect[2] = {};
  for (int i = 0; i < 2; ++i) {
    if (!onePhoto(photo, &detection[i], &effect[i])) {
      std::fprintf(stderr, "tarvek-first-photo: photo %d failed\n", i + 1);
      return 1;
    }
  }
  std::printf("%s first %.0f ms (detection %.0f, effect %.0f) second %.0f ms (detection %.0f, effect %.0f)\n",
              warm ? "warm" : "cold", detection[0] + effect[0], detection[0], effect[0], detection[1] + effect[1],
              detection[1], effect[1]);
  BackgroundThreads::waitForAll();
  return 0;
}

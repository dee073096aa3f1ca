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
#include "app/MarksViewController.h"
#include "core/engine/ChoicesManager.h"
#include "core/engine/FaceDetectionWaiter.h"
#include "core/engine/FaceDetector.h"
#include "core/engine/ImageUtils.h"
#include "core/screens/PhotoRoad.h"
#include "platform/BackgroundThreads.h"
#include "TarvekResourcesDir.h"

namespace {

// One photo through detection, the working photo and the main effect, as the photo
// road takes it with the markers left where they start; false when a step fails.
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
  const std::optional<FaceDetector::FaceInfo> face =
      answer ? PhotoRoad::centredFace(*answer, ImageUtils::getImagePixelSize(photo)) : std::nullopt;
  if (!face) return false;
  const FaceDetector::Cropped working = FaceDetector::croppedAroundFace(photo, face->bounds);
  if (working.image.isNull()) return false;
  PhotoRoad::takeFoundFace(working, *face);
  *detectionMs = timer.nsecsElapsed() / 1e6;

  timer.restart();
  PhotoRoad::takeDefaultMarkers(MarksViewController::defaultMarkersType());
  const EffectRunner::Result result =
      EffectRunner::run(working.image, ChoicesManager::sharedManager().snapshot());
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

// tarvek-pick-photo PHOTO | --quit-after MS PHOTO | --make MEGAPIXELS PATH [closeup]: a photo picked in the application,
// from the file dialog's answer to the markers screen. Brings up the application's
// window and home screen (offscreen) with its engines warmed as the application warms
// them, walks home -> start -> photo library as a person does, has the file dialog
// answer with PHOTO, and serves the main loop until the markers screen is on top.
// Prints one line: "ready_ms markers_ms longest_gap_ms peak_mb" — the working photo
// ready for the markers (everything the photo costs), the markers screen on top (the
// detection overlay's minimum time included), the main loop's longest gap from the
// answer to the markers (the longest the window stood still), and the process's peak
// resident memory. --make writes the sample portrait at about MEGAPIXELS as a JPEG of
// quality 90 (a PNG when PATH ends in ".png"), in a process of its own so that making it weighs nothing here; with
// "closeup", only the part around the face, upright in the 3:4 frame of a camera,
// with the face filling most of the frame's width. --quit-after quits as the
// application does MS milliseconds after the dialog's answer, while the photo is
// still being read, and prints instead "quit_ms": from the quit asked to the
// program's work all ended.
// Run by bench/app/pick-photo.sh.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/ChoosePicViewController.h"
#include "app/EngineWarmUp.h"
#include "app/KelvoAppDelegate.h"
#include "app/MarksViewController.h"
#include "app/ScreenMakers.h"
#include "core/engine/ChoicesManager.h"
#include "core/screens/KelvoHomeViewController.h"
#include "platform/BackgroundThreads.h"
#include "platform/FileDialog.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "TarvekResourcesDir.h"

namespace {

// The file dialog answers at once with the photo and notes when it did.
class AnsweringDialog : public FileDialog {
 public:
  explicit AnsweringDialog(QString path) : path_(std::move(path)) {}
  void pickPhoto(QWidget*, const QString&, Answer answer) override {
    answered.start();
    answer(path_);
  }
  QElapsedTimer answered;

 private:
  QString path_;
};

// Serves the main loop until `done` holds or `limitMs` passes; notes the longest gap
// between two turns of the loop.
bool serveUntil(const std::function<bool()>& done, qint64 limitMs, qint64* longestGapMs = nullptr) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 now = clock.elapsed();
    if (longestGapMs) *longestGapMs = std::max(*longestGapMs, now - last);
    QThread::usleep(500);
    last = clock.elapsed();
  }
  return true;
}

template <class T>
T* topScreen(const KelvoAppDelegate& delegate) {
  return dynamic_cast<T*>(delegate.navigationController()->topViewController());
}

double peakMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0.0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0.0;
}

int make(int megapixels, const char* path, bool closeUp) {
  QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  QSize size(1, 1);
  if (closeUp) {
    // The face of the 512 x 512 sample is about 115 pixels wide around (230, 130).
    sample = sample.copy(QRect(133, 3, 195, 260));
    size = QSize(3, 4);
  }
  const double unit = std::sqrt(megapixels * 1e6 / (size.width() * size.height()));
  size = QSize(static_cast<int>(std::lround(unit * size.width())), static_cast<int>(std::lround(unit * size.height())));
  const bool png = QString::fromLocal8Bit(path).endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
  const QImage made = sample.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (sample.isNull() || !(png ? made.convertToFormat(QImage::Format_RGB32).save(path, "PNG") : made.save(path, "JPEG", 90)))
    return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--make") == 0) {
    QGuiApplication app(argc, argv);
    return make(std::atoi(argv[2]), argv[3], argc == 5 && std::strcmp(argv[4], "closeup") == 0);
  }
  const bool quitting = argc == 4 && std::strcmp(argv[1], "--quit-after") == 0;
  if (argc != 2 && !quitting) {
    std::fprintf(stderr, "usage: tarvek-pick-photo PHOTO | --quit-after MS PHOTO | --make MEGAPIXELS PATH [closeup]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ScreenMakers::install();
  KelvoAppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  EngineWarmUp::startAfterFirstPaint(delegate.window());
  AnsweringDialog dialog(QString::fromLocal8Bit(argv[argc - 1]));
  FileDialog::setCurrent(&dialog);

  // A person looks at the home screen, then starts.
  serveUntil([] { return false; }, 3000);
  BackgroundThreads::waitForAll();
  auto* home = topScreen<KelvoHomeViewController>(delegate);
  if (!home || !home->startButton()) {
    std::fprintf(stderr, "tarvek-pick-photo: no home screen\n");
    return 1;
  }
  home->startButton()->sendTouchUpInside();
  ChoosePicViewController* source = nullptr;
  serveUntil([&] { return (source = topScreen<ChoosePicViewController>(delegate)) != nullptr; }, 10000);
  serveUntil([] { return false; }, 700);
  if (!source || !source->libraryButton()) {
    std::fprintf(stderr, "tarvek-pick-photo: no source screen\n");
    return 1;
  }
  ChoicesManager::sharedManager().setOriginalImage(Image());
  // The press presents the picker, which opens the dialog as it appears; the answer
  // and all the photo's work on the main thread fall within the loop's gaps below.
  QElapsedTimer press;
  press.start();
  source->libraryButton()->sendTouchUpInside();
  qint64 gap = press.elapsed();
  if (quitting) {
    serveUntil([&] { return dialog.answered.isValid() && dialog.answered.elapsed() >= std::atoi(argv[2]); }, 60000);
    // As the application's main() ends: the main loop quits, then its work is waited for.
    QElapsedTimer quit;
    quit.start();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    QApplication::exec();
    BackgroundThreads::waitForAll();
    std::printf("%lld\n", static_cast<long long>(quit.elapsed()));
    return 0;
  }
  qint64 readyMs = -1;
  const bool shown = serveUntil(
      [&] {
        if (readyMs < 0 && dialog.answered.isValid() && !ChoicesManager::sharedManager().originalImage().isNull())
          readyMs = dialog.answered.elapsed();
        return topScreen<MarksViewController>(delegate) != nullptr;
      },
      60000, &gap);
  const qint64 markersMs = dialog.answered.elapsed();
  if (!shown || readyMs < 0) {
    std::fprintf(stderr, "tarvek-pick-photo: the markers never came (one face expected)\n");
    return 1;
  }
  std::printf("%lld %lld %lld %.0f\n", static_cast<long long>(readyMs), static_cast<long long>(markersMs),
              static_cast<long long>(gap), peakMegabytes());
  BackgroundThreads::waitForAll();
  return 0;
}

// tarvek [--device NAME] [--camera DEVICE] [--microphone DEVICE] | --help: the
// application, on the chosen device profile, with stand-ins for a missing camera or
// microphone.
#include <QApplication>
#include <cstdio>

#include "app/EngineWarmUp.h"
#include "app/KelvoAppDelegate.h"
#include "app/ScreenMakers.h"
#include "app/TarvekCommandLine.h"
#include "core/LiveVideo/UnsavedMoviesOffer.h"
#include "core/promo/WhatsNew.h"
#include "platform/BackgroundThreads.h"
#include "platform/DeviceProfile.h"
#include "platform/TerminationSignals.h"
#include "platform/ui/WindowFrame.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Checked before the window system is reached, so a bad option is told plainly and
  // help needs no display.
  const TarvekCommandLine::Result line = TarvekCommandLine::apply(arguments);
  if (line.outcome == TarvekCommandLine::Outcome::Help) {
    std::fputs(qPrintable(TarvekCommandLine::usage()), stdout);
    return 0;
  }
  if (line.outcome == TarvekCommandLine::Outcome::Refused) {
    std::fprintf(stderr, "tarvek: %s\n%s", qPrintable(line.error), qPrintable(TarvekCommandLine::usage()));
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tarvek"));
  // Stopped from outside (kill, Ctrl+C, a closed terminal), it still cleans up.
  TerminationSignals::quitApplicationOnSignals();
  ScreenMakers::install();
  ScreenMakers::installPromotion();
  KelvoAppDelegate::Extras extras;
  extras.whatsNewCheck = [] { WhatsNew().check(); };
  extras.keptMoviesCheck = [] { UnsavedMoviesOffer::start(); };
  KelvoAppDelegate::setExtras(extras);

  KelvoAppDelegate delegate;
  // The desktop sees a frame that draws the window at whatever size the user gives it.
  WindowFrame frame(delegate.window());
  delegate.applicationDidFinishLaunching();
  // The first photo would otherwise wait for the face model and the renderer.
  EngineWarmUp::startAfterFirstPaint(delegate.window());
  delegate.observeApplication();
  const int status = app.exec();
  // A detection or a transformation still running reports to screens that are going
  // away and draws with what the application object holds: let it end before they do.
  BackgroundThreads::waitForAll();
  return status;
}

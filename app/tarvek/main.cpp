// tarvek [--device NAME] [--camera DEVICE] [--microphone DEVICE]: the application, on the
// chosen device profile, with stand-ins for a missing camera or microphone.
#include <QApplication>
#include <cstdio>

#include "app/EffectRegistry.h"
#include "app/KelvoAppDelegate.h"
#include "app/PhotoFlowScreens.h"
#include "app/ResultViewController.h"
#include "core/LiveVideo/LiveStandIns.h"
#include "core/engine/KelvoTransformation.h"
#include "core/promo/PromotionPieces.h"
#include "core/promo/WhatsNew.h"
#include "core/social/FacebookPieces.h"
#include "platform/DeviceProfile.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Checked before the window system is reached, so a bad option is told plainly.
  QString error = DeviceProfile::applyCommandLine(arguments);
  if (error.isEmpty()) error = LiveStandIns::applyCommandLine(arguments);
  if (!error.isEmpty()) {
    std::fprintf(stderr,
                 "tarvek: %s\nusage: tarvek [--device %s] [--camera portrait|file:PATH|lavfi:GRAPH|video4linux2:DEVICE]"
                 " [--microphone sine|none|lavfi:GRAPH|pulse:SOURCE|alsa:DEVICE]\n",
                 qPrintable(error), qPrintable(DeviceProfile::names().join(QLatin1Char('|'))));
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tarvek"));
  // Stopped from outside (kill, Ctrl+C, a closed terminal), it still cleans up.
  TerminationSignals::quitApplicationOnSignals();
  PhotoFlowScreens::install();
  ResultViewController::installScreenFactories();
  PromotionPieces::install(&EffectRegistry::create);
  FacebookPieces::install();
  KelvoAppDelegate::Extras extras;
  extras.whatsNewCheck = [] { WhatsNew().check(); };
  KelvoAppDelegate::setExtras(extras);

  KelvoAppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  delegate.observeApplication();
  const int status = app.exec();
  // A transformation still running reports to screens that are going away: let it end
  // before the application objects do.
  KelvoTransformation::waitForBackgroundRuns();
  return status;
}

#include "platform/share/Mailer.h"

#include "platform/share/DesktopMailer.h"

namespace {
Mailer* installed = nullptr;
}

Mailer& Mailer::shared() {
  static DesktopMailer desktop;
  return installed ? *installed : desktop;
}

void Mailer::setShared(Mailer* mailer) { installed = mailer; }

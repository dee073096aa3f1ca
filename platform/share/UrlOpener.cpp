#include "platform/share/UrlOpener.h"

#include "platform/share/DesktopUrlOpener.h"

namespace {
UrlOpener* installed = nullptr;
}

UrlOpener& UrlOpener::shared() {
  static DesktopUrlOpener desktop;
  return installed ? *installed : desktop;
}

void UrlOpener::setShared(UrlOpener* opener) { installed = opener; }

// The desktop of the fuzz targets: it opens nothing and runs no program, and says a
// scheme is handled when its name has an odd length, so that inputs reach both the
// installed and the not-installed roads the same way on every run.
#pragma once

#include "platform/share/UrlOpener.h"

class OfflineDesktop : public UrlOpener {
 public:
  bool openURL(const QUrl&, ToolReport report) override {
    if (report) report(ToolOutcome::failed(QStringLiteral("no desktop while fuzzing"), QString()));
    return false;
  }
  bool canOpenURL(const QUrl& url) override { return url.scheme().size() % 2 == 1; }
};

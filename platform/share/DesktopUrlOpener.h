// UrlOpener over the freedesktop tools, run by ProcessRunner::current() with argument
// lists: "xdg-open URL" opens; a scheme counts as openable when it is the
// application's own ("tarvek") or when "xdg-mime query default x-scheme-handler/S"
// names a handler. Answers are kept for a couple of seconds, so that building a
// screen asks the desktop once per scheme while a product installed in the meantime
// is seen the next time the application becomes active.
#pragma once

#include <QHash>
#include <QString>

#include "platform/share/UrlOpener.h"

class DesktopUrlOpener : public UrlOpener {
 public:
  static constexpr const char* kOwnScheme = "tarvek";
  static constexpr double kAnswerLifetime = 2.0;  // seconds on Scheduler::current()
  static constexpr int kQueryTimeoutMs = 3000;

  bool openURL(const QUrl& url) override;
  bool canOpenURL(const QUrl& url) override;

  // RFC 3986 scheme syntax: a letter, then letters, digits, "+", "-" or ".".
  static bool isValidScheme(const QString& scheme);

 private:
  struct Answer {
    bool canOpen = false;
    double when = 0.0;
  };
  QHash<QString, Answer> answers_;
};

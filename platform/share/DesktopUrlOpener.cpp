#include "platform/share/DesktopUrlOpener.h"

#include <cmath>

#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/share/ProcessRunner.h"

bool DesktopUrlOpener::isValidScheme(const QString& scheme) {
  if (scheme.isEmpty() || !(scheme[0].isLetter() && scheme[0].unicode() < 128)) return false;
  for (QChar c : scheme) {
    const bool ascii = c.unicode() < 128;
    if (!ascii || !(c.isLetterOrNumber() || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

bool DesktopUrlOpener::openURL(const QUrl& url) {
  // A relative or malformed URL could be taken by xdg-open as a local path or an option.
  if (!url.isValid() || url.isRelative() || !isValidScheme(url.scheme())) {
    Log::writef("UrlOpener: refused URL \"%s\"", qPrintable(url.toString()));
    return false;
  }
  const bool started =
      ProcessRunner::current().startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
  if (!started) Log::writef("UrlOpener: could not start xdg-open for %s", qPrintable(url.toString()));
  return started;
}

bool DesktopUrlOpener::canOpenURL(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!isValidScheme(scheme)) return false;
  if (scheme == QLatin1String(kOwnScheme)) return true;
  const double now = Scheduler::current().now();
  const auto known = answers_.constFind(scheme);
  if (known != answers_.cend() && std::fabs(now - known->when) < kAnswerLifetime) return known->canOpen;

  const ProcessOutcome outcome = ProcessRunner::current().run(
      QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), "x-scheme-handler/" + scheme},
      kQueryTimeoutMs);
  const bool canOpen = outcome.succeeded() && !outcome.standardOutput.trimmed().isEmpty();
  answers_.insert(scheme, Answer{canOpen, now});
  return canOpen;
}

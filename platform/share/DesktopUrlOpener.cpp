#include "platform/share/DesktopUrlOpener.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/net/HttpClient.h"
#include "platform/net/LinkPolicy.h"
#include "platform/share/ProcessRunner.h"

DesktopUrlOpener::DesktopUrlOpener() : stopped_(std::make_shared<std::atomic<bool>>(false)) {
  // The runner must outlive the queries: made before this opener, it is destroyed after it.
  ProcessRunner::current();
  // Leaving the program stops asking: a query still queued then is dropped.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [stopped = stopped_] { stopped->store(true); });
}

DesktopUrlOpener::~DesktopUrlOpener() { stopped_->store(true); }

bool DesktopUrlOpener::openURL(const QUrl& url, ToolReport report) {
  // Web links go to the browser; another application only by its bare launch URL
  // and only when the desktop has a handler for it. Anything else (a local path, a
  // script or data URL, an option-like text) never reaches xdg-open.
  const LinkPolicy::Opening opening = LinkPolicy::openingFor(url);
  const QString notOpened = LocalizedTexts::text(opening == LinkPolicy::Opening::Application
                                                     ? QStringLiteral("app not started text")
                                                     : QStringLiteral("link not available text"));
  if (opening == LinkPolicy::Opening::Refused ||
      (opening == LinkPolicy::Opening::Application && !canOpenURL(url))) {
    const QString shown = HttpClient::loggableUrl(url);
    Log::writef("UrlOpener: refused URL \"%s\"", qPrintable(shown));
    if (report) {
      MainThread::post([report, notOpened, shown] { report(ToolOutcome::failed(notOpened, "refused URL " + shown)); });
    }
    return false;
  }
  ProcessRunner::current().startTool(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}, kOpenGraceSeconds,
                                     notOpened, std::move(report));
  return true;
}

bool DesktopUrlOpener::canOpenURL(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!LinkPolicy::isSchemeSyntax(scheme)) return false;
  if (scheme == QLatin1String(kOwnScheme)) return true;
  const auto known = answers_.constFind(scheme);
  if (known != answers_.cend()) return *known;
  ask({scheme});
  return false;
}

void DesktopUrlOpener::prepareSchemes(const QStringList& schemes) {
  QStringList unknown;
  for (const QString& s : schemes) {
    const QString scheme = s.toLower();
    if (LinkPolicy::isSchemeSyntax(scheme) && scheme != QLatin1String(kOwnScheme) && !answers_.contains(scheme))
      unknown.append(scheme);
  }
  ask(unknown);
}

void DesktopUrlOpener::refreshAnswers() {
  // A query still under way may have been asked before the change the refresh is
  // for: its scheme is asked once more when that answer is in.
  for (const QString& scheme : std::as_const(asking_)) askAgain_.insert(scheme);
  ask(answers_.keys());
}

void DesktopUrlOpener::ask(const QStringList& schemes) {
  for (const QString& scheme : schemes) {
    if (asking_.contains(scheme)) continue;
    asking_.insert(scheme);
    QPointer<DesktopUrlOpener> self(this);
    queries_.async([self, scheme, stopped = stopped_] {
      if (stopped->load()) return;
      const ProcessOutcome outcome = ProcessRunner::current().run(
          QStringLiteral("xdg-mime"),
          {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme},
          kQueryTimeoutMs);
      const bool canOpen = outcome.succeeded() && !outcome.standardOutput.trimmed().isEmpty();
      if (stopped->load()) return;
      // The opener may be gone by the time the answer reaches the main thread.
      MainThread::post([self, scheme, canOpen] {
        if (self) self->answer(scheme, canOpen);
      });
    });
  }
}

void DesktopUrlOpener::answer(const QString& scheme, bool canOpen) {
  asking_.remove(scheme);
  const auto known = answers_.constFind(scheme);
  const bool changed = known == answers_.cend() ? canOpen : *known != canOpen;
  answers_.insert(scheme, canOpen);
  if (askAgain_.remove(scheme)) ask({scheme});
  if (changed) emit answersChanged();
}

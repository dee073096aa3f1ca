// UrlOpener over the freedesktop tools, run by ProcessRunner::current() with argument
// lists: "xdg-open URL" opens what LinkPolicy lets through (web links, and the bare
// launch URL of an application whose scheme has a handler), and its outcome is
// watched so that a desktop without a browser is reported rather than ignored. A
// scheme counts as openable when it is the
// application's own ("tarvek") or when "xdg-mime query default x-scheme-handler/S"
// names a handler. Those queries take a good part of a second each: they run one
// after the other on a worker thread, and canOpenURL answers from the answers kept
// (an unknown scheme counts as not openable until its answer comes, and is then
// asked about). Main thread only, but for the worker.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>

#include "platform/SerialQueue.h"
#include "platform/share/UrlOpener.h"

class DesktopUrlOpener : public UrlOpener {
  Q_OBJECT

 public:
  static constexpr const char* kOwnScheme = "tarvek";
  static constexpr int kQueryTimeoutMs = 3000;
  // How long xdg-open may run before it counts as having opened the URL: in a bare
  // desktop it waits for the browser it started.
  static constexpr double kOpenGraceSeconds = 10.0;

  DesktopUrlOpener();
  ~DesktopUrlOpener() override;

  bool openURL(const QUrl& url, ToolReport report = {}) override;
  bool canOpenURL(const QUrl& url) override;
  void prepareSchemes(const QStringList& schemes) override;
  void refreshAnswers() override;

 private:
  // Queues one query per scheme not already waiting for an answer.
  void ask(const QStringList& schemes);
  void answer(const QString& scheme, bool canOpen);

  QHash<QString, bool> answers_;
  QSet<QString> asking_;
  // Schemes a refresh found under way, to be asked again once answered.
  QSet<QString> askAgain_;
  // Set when the opener goes: queued queries are dropped, none is started.
  std::shared_ptr<std::atomic<bool>> stopped_;
  SerialQueue queries_;
};

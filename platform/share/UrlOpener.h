// Opens URLs with the desktop and tells whether a URL's scheme has a handler there
// (how the application knows whether a sibling product is installed). canOpenURL
// answers at once from what the desktop said when last asked, so a screen can ask
// while it is being built; answersChanged follows whenever a later answer differs.
// The screens use UrlOpener::shared(); tests install their own. Main thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include "platform/share/ToolOutcome.h"

class UrlOpener : public QObject {
  Q_OBJECT

 public:
  ~UrlOpener() override = default;

  // Hands the URL to the desktop (a web page to the browser). False when the URL is
  // not a valid absolute URL or nothing could be started. `report`, when given,
  // hears how the desktop's tool does (ToolOutcome), a refused URL as a failure.
  virtual bool openURL(const QUrl& url, ToolReport report = {}) = 0;
  // Whether openURL would find a handler for the URL's scheme, as far as known now;
  // never waits for the desktop.
  virtual bool canOpenURL(const QUrl& url) = 0;
  // Asks the desktop about these schemes in the background, so that canOpenURL knows
  // them before a screen needs them.
  virtual void prepareSchemes(const QStringList& schemes) { Q_UNUSED(schemes); }
  // Asks again about every scheme known so far (a product may have been installed
  // while the application was away).
  virtual void refreshAnswers() {}

  // The desktop opener unless a test installed another (kept alive by the caller
  // while current); nullptr restores the desktop one.
  static UrlOpener& shared();
  static void setShared(UrlOpener* opener);

 signals:
  // Some scheme's answer changed; canOpenURL already gives the new one.
  void answersChanged();
};

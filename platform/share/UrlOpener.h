// Opens URLs with the desktop and tells whether a URL's scheme has a handler there
// (how the application knows whether a sibling product is installed). canOpenURL
// answers at once from what the desktop said when last asked, so a screen can ask
// while it is being built; answersChanged follows whenever a later answer differs.
// The screens use UrlOpener::shared(); tests install their own. Main thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>

class UrlOpener : public QObject {
  Q_OBJECT

 public:
  // Whether a desktop program took the URL.
  using Completion = std::function<void(bool opened)>;

  ~UrlOpener() override = default;

  // Hands the URL to the desktop (a web page to the browser). False when the URL is
  // not a valid absolute URL or nothing could be started. `completion`, when given,
  // is called once, on the main thread and never from inside this call, with whether
  // the desktop's tool managed to open the URL (false too when this call was).
  virtual bool openURL(const QUrl& url, Completion completion = {}) = 0;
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

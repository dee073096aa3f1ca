// Opens URLs with the desktop and tells whether a URL's scheme has a handler there
// (how the application knows whether a sibling product is installed). The screens use
// UrlOpener::shared(); tests install their own. Main thread only.
#pragma once

#include <QUrl>

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;

  // Hands the URL to the desktop (a web page to the browser); false when the URL is
  // not a valid absolute URL or nothing could be started.
  virtual bool openURL(const QUrl& url) = 0;
  // Whether openURL would find a handler for the URL's scheme.
  virtual bool canOpenURL(const QUrl& url) = 0;

  // The desktop opener unless a test installed another (kept alive by the caller
  // while current); nullptr restores the desktop one.
  static UrlOpener& shared();
  static void setShared(UrlOpener* opener);
};

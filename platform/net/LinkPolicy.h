// What the application may do with a URL that came from outside (a server document,
// an ad, a page): open it in the browser, launch another application through its
// URL scheme, or download it. Every such URL passes here before it is used.
//   - Browser: absolute http or https URLs with a host.
//   - Application: exactly "scheme://" for a scheme that may name an application;
//     the caller must still ask the desktop whether it handles it (canOpenURL).
//   - Download: https to any host; plain http only to the loopback host.
// Everything else (file:, javascript:, data:, relative or empty URLs...) is refused.
#pragma once

#include <QString>
#include <QUrl>

class LinkPolicy {
 public:
  enum class Opening { Refused, Browser, Application };

  static Opening openingFor(const QUrl& url);
  static bool isWebLink(const QUrl& url);
  static bool isDownloadable(const QUrl& url);

  // RFC 3986 scheme syntax: a letter, then letters, digits, "+", "-" or ".".
  static bool isSchemeSyntax(const QString& scheme);
  // RFC 3986 scheme syntax, and not a scheme that reaches files, runs scripts,
  // carries its own data or is a web scheme.
  static bool isApplicationScheme(const QString& scheme);
  // "scheme://" for an application scheme; an empty URL otherwise.
  static QUrl applicationUrl(const QString& scheme);
  static bool isLoopbackHost(const QString& host);
};

// What the application may do with a URL that came from outside (a server document,
// an ad, a page): open it in the browser, launch another application through its
// URL scheme, or download it. Every such URL passes here before it is used.
//   - Browser: absolute http or https URLs with a host.
//   - Application: exactly "scheme://" for the scheme of one of the maker's products
//     (allowed by the layers that know them: the product list, the filters'
//     resources); any other installed handler (a package manager, a help browser, a
//     game launcher...) is never launched from outside. The caller must still ask
//     the desktop whether it handles the scheme (canOpenURL).
//   - Download: https to any host; plain http only to the loopback host.
// Everything else (file:, javascript:, data:, relative or empty URLs...) is refused.
#pragma once

#include <QString>
#include <QStringList>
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
  // "scheme://" for an application scheme, to ask the desktop whether it handles
  // it; an empty URL otherwise. Launching it still needs the scheme allowed.
  static QUrl applicationUrl(const QString& scheme);
  // Adds the schemes of the maker's products to those a link may launch (kept in
  // lower case for the life of the process). A scheme that may not name an
  // application is ignored. Any thread.
  static void allowApplicationSchemes(const QStringList& schemes);
  static bool isAllowedApplicationScheme(const QString& scheme);
  // Tests start from no allowed scheme.
  static void forgetApplicationSchemes();
  static bool isLoopbackHost(const QString& host);
};

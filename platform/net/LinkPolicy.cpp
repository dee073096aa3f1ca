#include "platform/net/LinkPolicy.h"

#include <QHostAddress>
#include <QSet>
#include <mutex>

namespace {
bool isWebScheme(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

struct AllowedSchemes {
  std::mutex mutex;
  QSet<QString> schemes;
};

AllowedSchemes& allowed() {
  static AllowedSchemes a;
  return a;
}
}  // namespace

bool LinkPolicy::isSchemeSyntax(const QString& scheme) {
  if (scheme.isEmpty() || !(scheme[0].unicode() < 128 && scheme[0].isLetter())) return false;
  for (QChar c : scheme)
    if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == '+' || c == '-' || c == '.'))) return false;
  return true;
}

bool LinkPolicy::isWebLink(const QUrl& url) {
  return url.isValid() && !url.isRelative() && isWebScheme(url.scheme().toLower()) && !url.host().isEmpty();
}

bool LinkPolicy::isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool LinkPolicy::isDownloadable(const QUrl& url) {
  if (!isWebLink(url)) return false;
  return url.scheme().toLower() == QLatin1String("https") || isLoopbackHost(url.host());
}

bool LinkPolicy::isApplicationScheme(const QString& scheme) {
  if (!isSchemeSyntax(scheme)) return false;
  // Schemes that read or list files, run code or carry their own content: a link
  // handing one of these to the desktop would act on this machine, not launch a
  // product. Web schemes are links, not applications.
  static const char* const refused[] = {"file",     "javascript", "vbscript", "data",  "about", "blob",
                                        "filesystem", "view-source", "jar",   "ftp",   "ftps",  "sftp",
                                        "smb",      "nfs",        "ssh",      "telnet", "ldap", "http",
                                        "https",    "ws",         "wss",      "mailto", "tel",  "sms"};
  const QString lower = scheme.toLower();
  for (const char* name : refused)
    if (lower == QLatin1String(name)) return false;
  return true;
}

QUrl LinkPolicy::applicationUrl(const QString& scheme) {
  if (!isApplicationScheme(scheme)) return QUrl();
  return QUrl(scheme + QStringLiteral("://"), QUrl::StrictMode);
}

void LinkPolicy::allowApplicationSchemes(const QStringList& schemes) {
  AllowedSchemes& a = allowed();
  std::lock_guard<std::mutex> lock(a.mutex);
  for (const QString& scheme : schemes)
    if (isApplicationScheme(scheme)) a.schemes.insert(scheme.toLower());
}

bool LinkPolicy::isAllowedApplicationScheme(const QString& scheme) {
  if (!isApplicationScheme(scheme)) return false;
  AllowedSchemes& a = allowed();
  std::lock_guard<std::mutex> lock(a.mutex);
  return a.schemes.contains(scheme.toLower());
}

void LinkPolicy::forgetApplicationSchemes() {
  AllowedSchemes& a = allowed();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.schemes.clear();
}

LinkPolicy::Opening LinkPolicy::openingFor(const QUrl& url) {
  if (isWebLink(url)) return Opening::Browser;
  if (!url.isValid() || url.isRelative() || !isAllowedApplicationScheme(url.scheme())) return Opening::Refused;
  // Only the bare launch URL: anything after "://" would be data for the other
  // application that nobody here vouched for.
  if (url.toString(QUrl::FullyEncoded) != url.scheme() + QStringLiteral("://")) return Opening::Refused;
  return Opening::Application;
}

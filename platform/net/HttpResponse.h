// What HttpClient reports for a request. Either the server answered (any status
// code, failure None) or the exchange failed before a whole answer arrived; then
// errorString says why in words fit for the log.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

struct HttpResponse {
  enum class Failure {
    None,
    Refused,   // the URL (or a redirect's target) is not one we may download
    Network,   // no connection, DNS, TLS, connection dropped...
    Timeout,   // no whole answer within the request's time
    TooLarge,    // the answer exceeded the request's size cap
    Redirect,    // a redirect the policy does not follow, or too many
    Incomplete,  // the answer broke off, came shorter than announced, or cannot be unpacked
  };

  Failure failure = Failure::None;
  QString errorString;
  int statusCode = 0;  // 0 when the server never answered
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  QUrl url;  // the URL that answered, after redirects

  bool failed() const { return failure != Failure::None; }
  bool isOk() const { return !failed() && statusCode == 200; }
  // The body read as UTF-8, the servers' default encoding.
  QString text() const { return QString::fromUtf8(body); }
  QByteArray header(const QByteArray& name) const {
    for (const auto& h : headers)
      if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
  }
};

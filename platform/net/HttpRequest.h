// One request for HttpClient: method, URL, headers, body and the limits it runs
// under. Every request has a timeout and a cap on the answer's size; the defaults
// suit server documents, pictures take forPicture().
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

struct HttpRequest {
  static constexpr qint64 kDocumentMaxBytes = 1LL << 20;  // 1 MiB
  static constexpr qint64 kPictureMaxBytes = 16LL << 20;  // 16 MiB
  static constexpr int kDefaultTimeoutMs = 30000;
  static constexpr int kMaxRedirects = 5;

  QUrl url;
  QByteArray method = "GET";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;  // sent as is; give its "Content-Type" among the headers
  qint64 maxBodyBytes = kDocumentMaxBytes;
  int timeoutMs = kDefaultTimeoutMs;  // for the whole exchange, redirects included
  // The request carries a secret (an access token in its URL or body): it is never
  // redirected to another origin. "Authorization" and "Cookie" headers count too.
  bool carriesCredentials = false;

  static HttpRequest get(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    return request;
  }
  static HttpRequest forPicture(const QUrl& url) {
    HttpRequest request = get(url);
    request.maxBodyBytes = kPictureMaxBytes;
    return request;
  }
  void setHeader(const QByteArray& name, const QByteArray& value) { headers.append({name, value}); }
};

// The one HTTP client of the application, over QtNetwork. Every outside service
// (the maker's server, the image cache, Facebook) sends through it, so every
// request gets the same rules:
//   - only URLs that LinkPolicy lets us download are fetched, redirects included;
//   - a request carrying credentials is never redirected to another origin;
//   - the whole exchange has a time limit and the answer a size cap (HttpRequest),
//     counted as the bytes arrive, after unpacking; QtNetwork reads no further
//     ahead than a small buffer, and a redirect's body is never read;
//   - an answer cut short, shorter than announced or not unpackable is a failure,
//     never a body;
//   - the callback runs exactly once, on the main thread, always after send()
//     has returned; never after cancel(), after the context object is gone, or
//     after the client is destroyed.
// send() and cancel() may be called from any thread. Create and destroy a client on
// the main thread; shared() lives as long as the application object.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

class ContentDecoder;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class HttpClient : public QObject {
  Q_OBJECT

 public:
  using Callback = std::function<void(const HttpResponse&)>;
  // How far QtNetwork may read an answer ahead of this client.
  static constexpr qint64 kReadBufferBytes = 64 * 1024;

  explicit HttpClient(QObject* parent = nullptr);
  ~HttpClient() override;

  static HttpClient& shared();

  // Starts the request and answers its id (never 0). With a context, the callback
  // is dropped once the context object is destroyed.
  int send(const HttpRequest& request, Callback callback, QObject* context = nullptr);
  // A GET with the document limits.
  int get(const QUrl& url, Callback callback, QObject* context = nullptr);
  // Stops the request; its callback never runs. Unknown or finished ids are ignored.
  void cancel(int id);
  // Caps the time limit of every later request (tests shorten slow answers' wait);
  // 0 removes the cap.
  void setMaxTimeoutMs(int ms) { maxTimeoutMs_ = ms; }
  // Requests started and not yet reported (main thread).
  int pendingCount() const { return static_cast<int>(calls_.size()); }

  // The URL as it may appear in the log: no query, fragment or user info, which
  // can carry tokens.
  static QString loggableUrl(const QUrl& url);

 private:
  struct Call {
    HttpRequest request;
    Callback callback;
    bool hasContext = false;
    QPointer<QObject> context;
    QNetworkReply* reply = nullptr;
    QTimer* timer = nullptr;
    QByteArray method;  // changes to GET after a 301, 302 or 303
    QUrl currentUrl;
    int redirects = 0;
    QByteArray data;  // the body as unpacked so far
    // Of the current answer: the packing undone as bytes arrive, the length the
    // server announced (-1: none, or packed), and the raw bytes received.
    std::shared_ptr<ContentDecoder> decoder;
    qint64 announced = -1;
    qint64 received = 0;
    HttpResponse::Failure failure = HttpResponse::Failure::None;
    QString error;
  };

  void start(int id);
  // Sends the call's current method to its current URL.
  void issue(int id);
  void onMetaData(int id);
  void onReadyRead(int id);
  void onFinished(int id);
  // Takes the next raw bytes of the body; false (with the call's failure set) when
  // they pass the cap or cannot be unpacked.
  bool take(Call& call, const QByteArray& piece);
  // Drops the redirect answer unread and sends the request on to its target, or
  // fails the call when the policy refuses it.
  void followRedirect(int id, int status, const QByteArray& location);
  // Answers why a redirect may not be followed, or an empty text when it may.
  QString redirectRefusal(const Call& call, const QUrl& next) const;
  // Cuts the exchange off; the reply's finished signal then reports the failure.
  void abortWith(int id, HttpResponse::Failure failure, const QString& error);
  // Ends the call with a failure, reported on a later turn (also when no reply exists).
  void failLater(int id, HttpResponse::Failure failure, const QString& error);
  // The status answer of a finished reply, or the failure that it is.
  HttpResponse outcome(const Call& call, QNetworkReply* reply, int status) const;
  void deliver(int id, const HttpResponse& response);
  // Drops the call's reply and timer without reporting anything.
  void release(Call& call);
  bool carriesCredentials(const HttpRequest& request) const;
  static QString tooLargeText(const Call& call);

  QNetworkAccessManager* manager_;
  std::map<int, Call> calls_;
  std::atomic<int> nextId_{1};
  std::atomic<int> maxTimeoutMs_{0};
};

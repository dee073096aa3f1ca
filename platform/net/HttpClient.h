// The one HTTP client of the application, over QtNetwork's sockets (HttpExchange).
// Every outside service (the maker's server, the image cache, Facebook) sends
// through it, so every request gets the same rules:
//   - only URLs that LinkPolicy lets us download are fetched, redirects included;
//   - a request carrying credentials is never redirected to another origin;
//   - a few requests run at once (kMaxRunning, kMaxRunningPerOrigin); the others
//     wait in the order they were sent, and a cancelled one, or one whose context
//     is gone, leaves the queue without running;
//   - the exchange, from leaving the queue, has a time limit, and the answer a size
//     cap (HttpRequest), counted as the bytes arrive both as sent and unpacked; its
//     headers are capped too; a redirect's body is never read;
//   - an answer cut short, shorter than announced, framed unsoundly or not
//     unpackable is a failure, never a body;
//   - the callback runs exactly once, on the main thread, always after send()
//     has returned; never after cancel(), after the context object is gone, or
//     after the client is destroyed.
// send() and cancel() may be called from any thread. Create and destroy a client on
// the main thread; shared() lives as long as the application object.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

class ContentDecoder;
class HttpExchange;
class QTimer;

class HttpClient : public QObject {
  Q_OBJECT

 public:
  using Callback = std::function<void(const HttpResponse&)>;
  // Requests running at once, in all and to one origin (scheme, host and port).
  static constexpr int kMaxRunning = 6;
  static constexpr int kMaxRunningPerOrigin = 4;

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
  // Requests sent and not yet reported, waiting ones included (main thread).
  int pendingCount() const { return static_cast<int>(calls_.size()); }
  // Requests whose exchange is under way (main thread).
  int runningCount() const { return running_; }

  // The URL as it may appear in the log: no query, fragment or user info, which
  // can carry tokens.
  static QString loggableUrl(const QUrl& url);

 private:
  struct Call {
    HttpRequest request;
    Callback callback;
    bool hasContext = false;
    QPointer<QObject> context;
    QString slot;  // the origin whose place it holds while it runs, else empty
    HttpExchange* exchange = nullptr;
    QTimer* timer = nullptr;
    QByteArray method;  // changes to GET after a 301, 302 or 303
    QUrl currentUrl;
    int redirects = 0;
    QByteArray data;  // the body as unpacked so far
    // Of the current answer: the packing undone as bytes arrive, and the bytes
    // received as sent.
    std::shared_ptr<ContentDecoder> decoder;
    qint64 received = 0;
    HttpResponse::Failure failure = HttpResponse::Failure::None;
    QString error;
  };

  // Refuses the call at once, or puts it in the queue.
  void start(int id);
  // Runs waiting calls, oldest first, while there is room.
  void pump();
  // Takes a place for the call and starts its time limit and its first exchange.
  void run(int id);
  // Sends the call's current method to its current URL.
  void issue(int id);
  void onHead(int id);
  void onBody(int id, const QByteArray& piece);
  void onFinished(int id);
  // Takes the next raw bytes of the body; false (with the call's failure set) when
  // they pass the cap or cannot be unpacked.
  bool take(Call& call, const QByteArray& piece);
  // Drops the redirect answer unread and sends the request on to its target, or
  // fails the call when the policy refuses it.
  void followRedirect(int id, int status, const QByteArray& location);
  // Answers why a redirect may not be followed, or an empty text when it may.
  QString redirectRefusal(const Call& call, const QUrl& next) const;
  // Cuts the exchange off and reports the failure.
  void abortWith(int id, HttpResponse::Failure failure, const QString& error);
  // Ends the call with a failure, reported on a later turn (also when no exchange exists).
  void failLater(int id, HttpResponse::Failure failure, const QString& error);
  // The answer of a finished exchange, or the failure that it is.
  HttpResponse outcome(const Call& call, const HttpExchange& exchange) const;
  void deliver(int id, const HttpResponse& response);
  // Drops the call's exchange and timer without reporting anything.
  void release(Call& call);
  void dropExchange(Call& call);
  // Gives back the call's place, if it holds one.
  void leave(Call& call);
  bool carriesCredentials(const HttpRequest& request) const;
  static QString tooLargeText(const Call& call);

  std::map<int, Call> calls_;
  // Calls waiting for a place, by origin, in the order they were sent (ids grow).
  std::map<QString, std::deque<int>> waiting_;
  std::map<QString, int> runningByOrigin_;
  int running_ = 0;
  std::atomic<int> nextId_{1};
  std::atomic<int> maxTimeoutMs_{0};
};

// A real HTTP server on 127.0.0.1 (a free port) standing in for an outside service
// in tests: the maker's server, a picture host, the Facebook Graph API. Routes are
// exact paths with a scripted answer or a handler; an answer can fail on demand
// (any status, a malformed body, a slow, oversize or cut-off answer, a redirect).
// Every request is logged, so a test can count what reached the server, and the
// bytes of every answer's body that went out are counted, so a test can see how
// much of an endless answer a client took before it hung up.
// The server runs on threads of its own: handlers must be thread-safe, and must not
// touch widgets or anything of the main thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

class FakeHttpServer {
 public:
  struct Part {  // one part of a multipart/form-data body
    QByteArray content;
    QString fileName;
    QByteArray contentType;
  };
  struct Request {
    QByteArray method;
    QString path;      // decoded path, without the query
    QString rawQuery;  // the query exactly as sent (still percent-encoded)
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;
    QMap<QString, QString> form;  // fields of an urlencoded or multipart body
    QMap<QString, Part> parts;    // multipart parts by name
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  };

  struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    double delaySeconds = 0.0;  // wait before answering (ends early when the server stops)
    bool chunked = false;       // no Content-Length; the body goes in pieces
    bool cutOff = false;        // promise the whole body, send half, close the connection
    // Hostile answers:
    bool unannounced = false;   // neither a length nor chunks: the body ends when the connection closes
    bool endless = false;       // `body` again and again until the client hangs up or the server stops
    qint64 announcedBytes = -1; // a Content-Length other than the body's: the body, then the connection closes

    static Response json(const QByteArray& body, int status = 200);
    static Response bytes(const QByteArray& body, const QByteArray& contentType);
    static Response withStatus(int status, const QByteArray& body = {});
    static Response redirect(const QString& location, int status = 302);
    static Response slow(double seconds, const QByteArray& body = "{}");
    static Response oversize(qint64 size, bool chunked);
    static Response cutOffAnswer(const QByteArray& body);
    // How an endless body is framed: chunks, no length at all, or a length of a terabyte.
    enum class Framing { Chunked, Unannounced, HugeLength };
    static Response endlessBody(Framing framing, int status = 200);
    // Announces `announced` bytes, sends `sent`, and closes.
    static Response shortOf(qint64 announced, const QByteArray& sent);
    // A gzip-encoded body of about a kilobyte per megabyte that unpacks to
    // `expandedBytes` zero bytes. (httplib itself compresses text and JSON answers for
    // clients that accept gzip; the default type keeps it from packing this twice.)
    // This answer with one more header.
    Response withHeader(const QByteArray& name, const QByteArray& value) const {
      Response r = *this;
      r.headers.append(qMakePair(name, value));
      return r;
    }
    static Response gzipBomb(qint64 expandedBytes, const QByteArray& contentType = "application/octet-stream");
  };
  using Handler = std::function<Response(const Request&)>;

  // Listens at once; stops (ending slow answers) when destroyed.
  FakeHttpServer();
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT", no trailing "/".
  QString baseUrl() const;
  QUrl url(const QString& pathAndQuery) const;

  // Answers requests for `path` (any method); the latest route for a path wins.
  // Unrouted paths answer 404.
  void route(const QString& path, Handler handler);
  void serve(const QString& path, const Response& response);
  void unroute(const QString& path);

  QList<Request> requests() const;
  int requestCount(const QString& path) const;
  void clearLog();
  // Body bytes written for `path` so far, over every answer.
  qint64 bytesSent(const QString& path) const;
  // Answers whose body is still being written (an endless one ends when its client
  // hangs up).
  int answersInProgress() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

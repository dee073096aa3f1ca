// One HTTP/1.1 request and its answer over a connection of its own (TLS for https,
// with the system's certificate checks), for HttpClient. It reads no further ahead
// of its caller than kReadBufferBytes, and the answer through HttpAnswerParser, so a
// head past its cap or a framing that is not sound ends the exchange at once.
// Signals come on the thread that made it; after abort() none comes. The caller
// keeps every other rule (redirects, size caps, unpacking, time limits).
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include "platform/net/HttpAnswerParser.h"

class QTcpSocket;

class HttpExchange : public QObject {
  Q_OBJECT

 public:
  // How far the connection may read ahead of the caller.
  static constexpr qint64 kReadBufferBytes = 64 * 1024;

  enum class Outcome {
    Pending,
    Whole,           // the whole answer came
    NoAnswer,        // no connection, or it closed or failed before the answer began
    BrokenOff,       // the answer began and stopped before its end
    NotSound,        // not a sound HTTP answer (see errorString)
    HeadersTooLarge  // its head passed HttpAnswerParser::kMaxHeadBytes
  };

  // Connects and sends at once. `headers` go as given, after Host; the exchange
  // adds "Connection: close" and the body's length.
  HttpExchange(const QUrl& url, const QByteArray& method, const QList<QPair<QByteArray, QByteArray>>& headers,
               const QByteArray& body, QObject* parent = nullptr);
  ~HttpExchange() override;

  // Closes the connection; no signal comes after.
  void abort();

  Outcome outcome() const { return outcome_; }
  QString errorString() const { return error_; }
  int statusCode() const { return parser_.statusCode(); }
  const QList<QPair<QByteArray, QByteArray>>& headers() const { return parser_.headers(); }
  QByteArray header(const QByteArray& name) const { return parser_.header(name); }
  qint64 contentLength() const { return parser_.contentLength(); }

 signals:
  // The status and headers are here (interim answers skipped).
  void headReceived();
  // The next bytes of the body, framing undone, still packed as the server sent them.
  void bodyReceived(const QByteArray& piece);
  // The exchange ended; outcome() says how.
  void finished();

 private:
  void sendRequest();
  void onReadyRead();
  void onClosed();
  void onError();
  void end(Outcome outcome, const QString& error);
  // The outcome for the parser's state once the answer is over.
  void endAsParsed();

  QTcpSocket* socket_;
  QByteArray request_;
  HttpAnswerParser parser_;
  bool headSignalled_ = false;
  Outcome outcome_ = Outcome::Pending;
  QString error_;
};

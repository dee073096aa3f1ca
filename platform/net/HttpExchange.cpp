#include "platform/net/HttpExchange.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

namespace {
bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// The Host header: the name as sent on the wire, brackets around an IPv6 address,
// and the port unless it is the scheme's own.
QByteArray hostHeader(const QUrl& url, int port, int defaultPort) {
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  if (port != defaultPort) host += ':' + QByteArray::number(port);
  return host;
}
}  // namespace

HttpExchange::HttpExchange(const QUrl& url, const QByteArray& method,
                           const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
                           QObject* parent)
    : QObject(parent), parser_(method == "HEAD") {
  const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
  const int defaultPort = secure ? 443 : 80;
  const int port = url.port(defaultPort);
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

  request_ = method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url, port, defaultPort) + "\r\n";
  for (const auto& [name, value] : headers) request_ += name + ": " + value + "\r\n";
  if (!hasHeader(headers, "User-Agent"))
    request_ += "User-Agent: Tarvek/" + QCoreApplication::applicationVersion().toLatin1() + "\r\n";
  // One exchange per connection: the answer's end is never mistaken for the next one's.
  request_ += "Connection: close\r\n";
  if (!body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH")
    request_ += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  request_ += "\r\n" + body;

  if (secure) {
    auto* tls = new QSslSocket(this);
    socket_ = tls;
    connect(tls, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
  } else {
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &HttpExchange::sendRequest);
  }
  socket_->setReadBufferSize(kReadBufferBytes);
  connect(socket_, &QTcpSocket::readyRead, this, &HttpExchange::onReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, &HttpExchange::onClosed);
  connect(socket_, &QTcpSocket::errorOccurred, this, &HttpExchange::onError);
  const QString host = url.host(QUrl::FullyEncoded);
  if (secure && !QSslSocket::supportsSsl()) {
    // Reported on a later turn, once the caller has connected to the signals.
    QMetaObject::invokeMethod(
        this, [this] { end(Outcome::NoAnswer, QStringLiteral("this system offers no TLS for https")); },
        Qt::QueuedConnection);
  } else if (secure) {
    static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(host, static_cast<quint16>(port));
  } else {
    socket_->connectToHost(host, static_cast<quint16>(port));
  }
}

HttpExchange::~HttpExchange() { abort(); }

void HttpExchange::abort() {
  if (outcome_ == Outcome::Pending) outcome_ = Outcome::NoAnswer;
  socket_->disconnect(this);
  socket_->abort();
}

void HttpExchange::sendRequest() {
  socket_->write(request_);
  request_.clear();
}

void HttpExchange::onReadyRead() {
  QPointer<HttpExchange> self(this);
  while (outcome_ == Outcome::Pending && socket_->bytesAvailable() > 0) {
    const QByteArray bytes = socket_->read(kReadBufferBytes);
    QByteArray body;
    const bool headBefore = parser_.headDone();
    parser_.feed(bytes.constData(), bytes.size(), body);
    if (!headBefore && parser_.headDone()) {
      emit headReceived();
      if (!self || outcome_ != Outcome::Pending) return;
    }
    if (!body.isEmpty()) {
      emit bodyReceived(body);
      if (!self || outcome_ != Outcome::Pending) return;
    }
    if (parser_.state() != HttpAnswerParser::State::Head && parser_.state() != HttpAnswerParser::State::Body)
      endAsParsed();
  }
}

void HttpExchange::onClosed() {
  if (outcome_ != Outcome::Pending) return;
  onReadyRead();
  if (outcome_ != Outcome::Pending) return;
  parser_.close();
  endAsParsed();
}

void HttpExchange::onError() {
  if (outcome_ != Outcome::Pending) return;
  if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
    onClosed();
    return;
  }
  onReadyRead();
  if (outcome_ != Outcome::Pending) return;
  end(parser_.started() ? Outcome::BrokenOff : Outcome::NoAnswer, socket_->errorString());
}

void HttpExchange::endAsParsed() {
  switch (parser_.state()) {
    case HttpAnswerParser::State::Head:
    case HttpAnswerParser::State::Body: return;
    case HttpAnswerParser::State::Done: end(Outcome::Whole, QString()); return;
    case HttpAnswerParser::State::TooLarge: end(Outcome::HeadersTooLarge, parser_.error()); return;
    case HttpAnswerParser::State::Broken: end(Outcome::NotSound, parser_.error()); return;
    case HttpAnswerParser::State::Cut:
      end(parser_.started() ? Outcome::BrokenOff : Outcome::NoAnswer, parser_.error());
      return;
  }
}

void HttpExchange::end(Outcome outcome, const QString& error) {
  if (outcome_ != Outcome::Pending) return;
  outcome_ = outcome;
  error_ = error;
  socket_->disconnect(this);
  socket_->abort();
  emit finished();
}

#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/net/ContentDecoder.h"
#include "platform/net/LinkPolicy.h"

namespace {
QPointer<HttpClient>& sharedClient() {
  static QPointer<HttpClient> client;
  return client;
}

QString originOf(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
         QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors where the server never gave a whole answer, as opposed to an HTTP status
// that QtNetwork also reports as an error. QtNetwork files a 400 answer under its
// protocol errors: with a status, it is an answer like any other.
bool isTransportError(QNetworkReply::NetworkError error, int status) {
  const int code = static_cast<int>(error);
  if (error == QNetworkReply::ProtocolInvalidOperationError && status >= 400) return false;
  return (code > 0 && code < 200) || (code >= 300 && code < 400);
}

// Answers that carry no body whatever their length header says.
bool hasNoBody(const QByteArray& method, int status) { return method == "HEAD" || status == 204 || status == 304; }
}  // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
  for (auto& [id, call] : calls_) release(call);
  calls_.clear();
}

HttpClient& HttpClient::shared() {
  QPointer<HttpClient>& client = sharedClient();
  if (!client) {
    MainThread::postAndWait([&client] {
      if (!client) client = new HttpClient(QCoreApplication::instance());
    });
  }
  return *client;
}

QString HttpClient::loggableUrl(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

int HttpClient::get(const QUrl& url, Callback callback, QObject* context) {
  return send(HttpRequest::get(url), std::move(callback), context);
}

int HttpClient::send(const HttpRequest& request, Callback callback, QObject* context) {
  const int id = nextId_.fetch_add(1);
  Call call;
  call.request = request;
  call.callback = std::move(callback);
  call.hasContext = context != nullptr;
  call.context = context;
  call.method = request.method;
  call.currentUrl = request.url;
  if (MainThread::isMainThread()) {
    calls_.emplace(id, std::move(call));
    start(id);
  } else {
    QPointer<HttpClient> self(this);
    MainThread::post([self, id, call = std::move(call)]() mutable {
      if (!self) return;
      self->calls_.emplace(id, std::move(call));
      self->start(id);
    });
  }
  return id;
}

void HttpClient::cancel(int id) {
  if (!MainThread::isMainThread()) {
    QPointer<HttpClient> self(this);
    MainThread::post([self, id] {
      if (self) self->cancel(id);
    });
    return;
  }
  const auto it = calls_.find(id);
  if (it == calls_.end()) return;
  release(it->second);
  calls_.erase(it);
}

void HttpClient::release(Call& call) {
  if (call.reply) {
    // Only this client's connections: QtNetwork wires the reply to its network
    // thread with signals too, and an abort that never reaches that thread leaves
    // the connection open and its slot taken, until the host has no slot left.
    call.reply->disconnect(this);
    call.reply->abort();
    call.reply->deleteLater();
    call.reply = nullptr;
  }
  delete call.timer;
  call.timer = nullptr;
}

bool HttpClient::carriesCredentials(const HttpRequest& request) const {
  if (request.carriesCredentials) return true;
  for (const auto& header : request.headers) {
    if (header.first.compare("Authorization", Qt::CaseInsensitive) == 0 ||
        header.first.compare("Cookie", Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

QString HttpClient::tooLargeText(const Call& call) {
  return QStringLiteral("the answer from \"%1\" is larger than the %2 bytes allowed")
      .arg(loggableUrl(call.currentUrl), QString::number(call.request.maxBodyBytes));
}

void HttpClient::start(int id) {
  const auto it = calls_.find(id);
  if (it == calls_.end()) return;
  Call& call = it->second;
  if (!LinkPolicy::isDownloadable(call.request.url)) {
    failLater(id, HttpResponse::Failure::Refused,
              QStringLiteral("refused to download \"%1\": only https, or http to this machine")
                  .arg(loggableUrl(call.request.url)));
    return;
  }
  call.timer = new QTimer(this);
  call.timer->setSingleShot(true);
  int timeoutMs = std::max(0, call.request.timeoutMs);
  if (maxTimeoutMs_ > 0) timeoutMs = std::min(timeoutMs, maxTimeoutMs_.load());
  connect(call.timer, &QTimer::timeout, this, [this, id, timeoutMs] {
    const auto found = calls_.find(id);
    if (found == calls_.end()) return;
    abortWith(id, HttpResponse::Failure::Timeout,
              QStringLiteral("no whole answer from \"%1\" within %2 s")
                  .arg(loggableUrl(found->second.currentUrl), QString::number(timeoutMs / 1000.0)));
  });
  call.timer->start(timeoutMs);
  issue(id);
}

void HttpClient::issue(int id) {
  Call& call = calls_.at(id);
  QNetworkRequest networkRequest(call.currentUrl);
  // Redirects are followed here, one by one, after the checks of redirectRefusal.
  networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  for (const auto& header : call.request.headers) networkRequest.setRawHeader(header.first, header.second);
  // Asked for here, QtNetwork leaves a packed body packed, and take() unpacks it
  // under the cap and knows a stream that stops short.
  if (!networkRequest.hasRawHeader("Accept-Encoding")) networkRequest.setRawHeader("Accept-Encoding", "gzip, deflate");
  call.data.clear();
  call.decoder.reset();
  call.announced = -1;
  call.received = 0;
  const bool hasBody = call.method != "GET" && call.method != "HEAD" && !call.request.body.isEmpty();
  if (call.method == "GET") {
    call.reply = manager_->get(networkRequest);
  } else {
    call.reply = manager_->sendCustomRequest(networkRequest, call.method, hasBody ? call.request.body : QByteArray());
  }
  // Unlimited by default: QtNetwork would read an endless answer into memory as fast
  // as the server sends it, faster than the main thread can count it.
  call.reply->setReadBufferSize(kReadBufferBytes);
  connect(call.reply, &QNetworkReply::metaDataChanged, this, [this, id] { onMetaData(id); });
  connect(call.reply, &QNetworkReply::readyRead, this, [this, id] { onReadyRead(id); });
  connect(call.reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
}

void HttpClient::onMetaData(int id) {
  const auto it = calls_.find(id);
  if (it == calls_.end() || !it->second.reply || it->second.decoder) return;
  Call& call = it->second;
  QNetworkReply* reply = call.reply;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (isRedirectStatus(status)) {
    const QByteArray location = reply->rawHeader("Location");
    release(call);  // a redirect's own body is never read
    followRedirect(id, status, location);
    return;
  }
  const QByteArray encoding = reply->rawHeader("Content-Encoding");
  call.decoder = std::make_shared<ContentDecoder>(encoding, call.request.maxBodyBytes);
  if (!ContentDecoder::supports(encoding)) {
    abortWith(id, HttpResponse::Failure::Incomplete,
              QStringLiteral("the answer from \"%1\" is packed as \"%2\", which was not asked for")
                  .arg(loggableUrl(call.currentUrl), QString::fromLatin1(encoding.left(40))));
    return;
  }
  bool known = false;
  const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  if (!known || hasNoBody(call.method, status)) return;
  if (length > call.request.maxBodyBytes) {
    abortWith(id, HttpResponse::Failure::TooLarge,
              QStringLiteral("the answer from \"%1\" is %2 bytes, more than the %3 allowed")
                  .arg(loggableUrl(call.currentUrl), QString::number(length),
                       QString::number(call.request.maxBodyBytes)));
    return;
  }
  call.announced = length;
}

void HttpClient::onReadyRead(int id) {
  const auto it = calls_.find(id);
  if (it == calls_.end() || !it->second.reply) return;
  if (!it->second.decoder) onMetaData(id);
  const auto again = calls_.find(id);
  if (again == calls_.end() || !again->second.reply || again->second.failure != HttpResponse::Failure::None) return;
  Call& call = again->second;
  if (!take(call, call.reply->readAll())) {
    Log::write(QStringLiteral("HttpClient: ") + call.error);
    // abort() reports through finished, which delivers the failure.
    call.reply->abort();
  }
}

bool HttpClient::take(Call& call, const QByteArray& piece) {
  if (piece.isEmpty()) return true;
  call.received += piece.size();
  switch (call.decoder->feed(piece, call.data)) {
    case ContentDecoder::Result::Ok: return true;
    case ContentDecoder::Result::TooLarge:
      call.failure = HttpResponse::Failure::TooLarge;
      call.error = tooLargeText(call);
      break;
    case ContentDecoder::Result::Broken:
      call.failure = HttpResponse::Failure::Incomplete;
      call.error = QStringLiteral("the answer from \"%1\" cannot be unpacked").arg(loggableUrl(call.currentUrl));
      break;
  }
  call.data.clear();
  return false;
}

void HttpClient::followRedirect(int id, int status, const QByteArray& location) {
  Call& call = calls_.at(id);
  if (location.isEmpty()) {
    failLater(id, HttpResponse::Failure::Redirect,
              QStringLiteral("redirect from \"%1\" without a target").arg(loggableUrl(call.currentUrl)));
    return;
  }
  const QUrl next = call.currentUrl.resolved(QUrl::fromEncoded(location));
  const QString refusal = redirectRefusal(call, next);
  if (!refusal.isEmpty()) {
    failLater(id, HttpResponse::Failure::Redirect,
              QStringLiteral("redirect from \"%1\" to \"%2\" refused: %3")
                  .arg(loggableUrl(call.currentUrl), loggableUrl(next), refusal));
    return;
  }
  ++call.redirects;
  call.currentUrl = next;
  if (status == 303 || ((status == 301 || status == 302) && call.method == "POST")) call.method = "GET";
  issue(id);
}

QString HttpClient::redirectRefusal(const Call& call, const QUrl& next) const {
  if (call.redirects >= HttpRequest::kMaxRedirects)
    return QStringLiteral("more than %1 redirects").arg(HttpRequest::kMaxRedirects);
  if (!LinkPolicy::isDownloadable(next)) return QStringLiteral("not a URL we may download");
  if (call.currentUrl.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https"))
    return QStringLiteral("it leaves https");
  if (carriesCredentials(call.request) && originOf(next) != originOf(call.request.url))
    return QStringLiteral("the request carries credentials and the target is another origin");
  return QString();
}

void HttpClient::abortWith(int id, HttpResponse::Failure failure, const QString& error) {
  const auto it = calls_.find(id);
  if (it == calls_.end()) return;
  Call& call = it->second;
  if (call.failure != HttpResponse::Failure::None) return;
  call.failure = failure;
  call.error = error;
  Log::write(QStringLiteral("HttpClient: ") + error);
  // abort() reports through finished, which delivers the failure.
  if (call.reply) call.reply->abort();
}

void HttpClient::failLater(int id, HttpResponse::Failure failure, const QString& error) {
  Log::write(QStringLiteral("HttpClient: ") + error);
  const auto it = calls_.find(id);
  if (it != calls_.end()) {
    it->second.failure = failure;
    it->second.error = error;
  }
  QPointer<HttpClient> self(this);
  MainThread::post([self, id, failure, error] {
    if (!self) return;
    HttpResponse response;
    response.failure = failure;
    response.errorString = error;
    const auto it = self->calls_.find(id);
    if (it != self->calls_.end()) response.url = it->second.currentUrl;
    self->deliver(id, response);
  });
}

void HttpClient::onFinished(int id) {
  const auto it = calls_.find(id);
  if (it == calls_.end() || !it->second.reply) return;
  Call& call = it->second;
  QNetworkReply* reply = call.reply;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool failing = call.failure != HttpResponse::Failure::None;
  if (!failing && isRedirectStatus(status)) {
    const QByteArray location = reply->rawHeader("Location");
    release(call);
    followRedirect(id, status, location);
    return;
  }
  reply->disconnect(this);
  reply->deleteLater();
  call.reply = nullptr;
  if (!failing && status != 0) {
    if (!call.decoder) call.decoder = std::make_shared<ContentDecoder>(reply->rawHeader("Content-Encoding"), call.request.maxBodyBytes);
    take(call, reply->readAll());
  }
  const HttpResponse response = outcome(call, reply, status);
  if (!failing && response.failed()) Log::write(QStringLiteral("HttpClient: ") + response.errorString);
  deliver(id, response);
}

HttpResponse HttpClient::outcome(const Call& call, QNetworkReply* reply, int status) const {
  HttpResponse response;
  response.url = call.currentUrl;
  const QString where = loggableUrl(call.currentUrl);
  const QNetworkReply::NetworkError error = reply->error();
  if (call.failure != HttpResponse::Failure::None) {
    response.failure = call.failure;
    response.errorString = call.error;
  } else if (status == 0 || (status < 200 && error == QNetworkReply::NoError)) {
    response.failure = HttpResponse::Failure::Network;
    // QtNetwork's texts may quote the whole URL, query and all.
    response.errorString = reply->errorString().replace(call.currentUrl.toString(), where);
  } else if (error != QNetworkReply::NoError && (status < 400 || isTransportError(error, status))) {
    // The server began an answer and it broke off (or QtNetwork could not take it).
    response.failure = HttpResponse::Failure::Incomplete;
    response.errorString = QStringLiteral("the answer from \"%1\" broke off: %2")
                               .arg(where, reply->errorString().replace(call.currentUrl.toString(), where));
  } else if (call.decoder && call.decoder->finish() != ContentDecoder::Result::Ok) {
    response.failure = HttpResponse::Failure::Incomplete;
    response.errorString = QStringLiteral("the packed answer from \"%1\" stops short").arg(where);
  } else if (call.announced >= 0 && call.received != call.announced) {
    response.failure = HttpResponse::Failure::Incomplete;
    response.errorString = QStringLiteral("the answer from \"%1\" is cut short: %2 of the %3 bytes announced")
                               .arg(where, QString::number(call.received), QString::number(call.announced));
  } else {
    response.statusCode = status;
    response.body = call.data;
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append(pair);
  }
  return response;
}

void HttpClient::deliver(int id, const HttpResponse& response) {
  const auto it = calls_.find(id);
  if (it == calls_.end()) return;
  Call call = std::move(it->second);
  calls_.erase(it);
  release(call);
  if (call.hasContext && !call.context) return;
  if (call.callback) call.callback(response);
}

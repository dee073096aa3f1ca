#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "platform/Log.h"
#include "platform/MainThread.h"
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
    call.reply->disconnect();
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
  const bool hasBody = call.method != "GET" && call.method != "HEAD" && !call.request.body.isEmpty();
  if (call.method == "GET") {
    call.reply = manager_->get(networkRequest);
  } else {
    call.reply = manager_->sendCustomRequest(networkRequest, call.method, hasBody ? call.request.body : QByteArray());
  }
  connect(call.reply, &QNetworkReply::metaDataChanged, this, [this, id] { onMetaData(id); });
  connect(call.reply, &QNetworkReply::readyRead, this, [this, id] { onReadyRead(id); });
  connect(call.reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
}

void HttpClient::onMetaData(int id) {
  const auto it = calls_.find(id);
  if (it == calls_.end() || !it->second.reply) return;
  Call& call = it->second;
  const int status = call.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (isRedirectStatus(status)) return;  // a redirect's own body is never kept
  bool known = false;
  const qint64 length = call.reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
  if (known && length > call.request.maxBodyBytes) {
    abortWith(id, HttpResponse::Failure::TooLarge,
              QStringLiteral("the answer from \"%1\" is %2 bytes, more than the %3 allowed")
                  .arg(loggableUrl(call.currentUrl), QString::number(length),
                       QString::number(call.request.maxBodyBytes)));
  }
}

void HttpClient::onReadyRead(int id) {
  const auto it = calls_.find(id);
  if (it == calls_.end() || !it->second.reply) return;
  Call& call = it->second;
  const QByteArray piece = call.reply->readAll();
  if (isRedirectStatus(call.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) return;
  call.data += piece;
  if (call.data.size() > call.request.maxBodyBytes) abortWith(id, HttpResponse::Failure::TooLarge, tooLargeText(call));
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
  reply->disconnect(this);
  reply->deleteLater();
  call.reply = nullptr;

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (call.failure == HttpResponse::Failure::None && isRedirectStatus(status) && reply->hasRawHeader("Location")) {
    const QUrl next = call.currentUrl.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
    const QString refusal = redirectRefusal(call, next);
    if (refusal.isEmpty()) {
      ++call.redirects;
      call.currentUrl = next;
      call.data.clear();
      if (status == 303 || ((status == 301 || status == 302) && call.method == "POST")) call.method = "GET";
      issue(id);
      return;
    }
    call.failure = HttpResponse::Failure::Redirect;
    call.error = QStringLiteral("redirect from \"%1\" to \"%2\" refused: %3")
                     .arg(loggableUrl(call.currentUrl), loggableUrl(next), refusal);
    Log::write(QStringLiteral("HttpClient: ") + call.error);
  }
  if (call.failure == HttpResponse::Failure::None) {
    call.data += reply->readAll();
    if (call.data.size() > call.request.maxBodyBytes) {
      call.failure = HttpResponse::Failure::TooLarge;
      call.error = tooLargeText(call);
      Log::write(QStringLiteral("HttpClient: ") + call.error);
    }
  }

  HttpResponse response;
  response.url = call.currentUrl;
  if (call.failure != HttpResponse::Failure::None) {
    response.failure = call.failure;
    response.errorString = call.error;
  } else if (isTransportError(reply->error(), status) || status < 200) {
    response.failure = HttpResponse::Failure::Network;
    // QtNetwork's texts may quote the whole URL, query and all.
    response.errorString = reply->errorString().replace(call.currentUrl.toString(), loggableUrl(call.currentUrl));
  } else {
    response.statusCode = status;
    response.body = call.data;
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append(pair);
  }
  deliver(id, response);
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

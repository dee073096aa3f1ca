/*
 * Runs the application's HTTP requests on the main thread. send() records a Call; start() queues
 * it by origin; pump() hands the oldest call with room to run(), which takes a place, starts the
 * timer and issues an HttpExchange. The exchange reports back through onHead() (redirects,
 * packing, announced length), onBody(), which counts and unpacks via take(), and onFinished(),
 * which builds the response from the outcome. Every end passes through deliver(), which removes
 * the call, frees its exchange, timer and place, and runs pump() before the callback. calls_ holds
 * each call from send() to deliver().
 */
#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QTimer>

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/net/ContentDecoder.h"
#include "platform/net/HttpExchange.h"
#include "platform/net/LinkPolicy.h"

namespace {
// A QPointer, so once the application object has deleted the client, shared() sees null and builds
// a new one.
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

// The value of the first header of that name: a second Location says nothing more.
QByteArray firstHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name) {
  for (const auto& header : headers)
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
  return {};
}
}  // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

HttpClient::~HttpClient() {
  // Calls are dropped without their callbacks; release() also disconnects each exchange first, so
  // no signal reaches a half-destroyed client.
  for (auto& [id, call] : calls_) release(call);
  calls_.clear();
}

HttpClient& HttpClient::shared() {
  QPointer<HttpClient>& client = sharedClient();
  if (!client) {
    // The client is created on the main thread so it lives in that thread; postAndWait lets a
    // caller on another thread receive a ready client.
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
  // The atomic counter starts at 1, so ids are never 0, and it gives distinct, growing ids even
  // across threads.
  const int id = nextId_.fetch_add(1);
  Call call;
  call.request = request;
  call.callback = std::move(callback);
  call.hasContext = context != nullptr;
  call.context = context;
  call.method = request.method;
  call.currentUrl = request.url;
  // calls_ is touched only on the main thread; from another thread the call is posted, so it
  // enters the queue after send() has returned its id.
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
  // A waiting call leaves its queue when it comes to the front.
  release(it->second);
  // leave() does nothing for a waiting call, since only run() fills its slot.
  leave(it->second);
  calls_.erase(it);
  pump();
}

void HttpClient::release(Call& call) {
  dropExchange(call);
  delete call.timer;
  call.timer = nullptr;
}

void HttpClient::dropExchange(Call& call) {
  if (!call.exchange) return;
  // Disconnecting first keeps abort() from firing finished or other signals back into this client
  // for a call being torn down.
  call.exchange->disconnect(this);
  call.exchange->abort();
  call.exchange->deleteLater();
  call.exchange = nullptr;
}

void HttpClient::leave(Call& call) {
  if (call.slot.isEmpty()) return;
  --running_;
  const auto it = runningByOrigin_.find(call.slot);
  if (it != runningByOrigin_.end() && --it->second <= 0) runningByOrigin_.erase(it);
  call.slot.clear();
}

// A request is treated as credentialed if it says so or carries an Authorization or Cookie header,
// in any letter case.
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
  // A refused URL is reported through failLater(), so even this failure reaches the callback after
  // send() has returned.
  if (!LinkPolicy::isDownloadable(call.request.url)) {
    failLater(id, HttpResponse::Failure::Refused,
              QStringLiteral("refused to download \"%1\": only https, or http to this machine")
                  .arg(loggableUrl(call.request.url)));
    return;
  }
  waiting_[originOf(call.currentUrl)].push_back(id);
  pump();
}

void HttpClient::pump() {
  // pump() is called after every queue change and every freed place, so waiting calls start as
  // soon as both limits allow.
  while (running_ < kMaxRunning) {
    // The oldest waiting call whose origin has room; calls cancelled or whose
    // context is gone are dropped on the way.
    auto chosen = waiting_.end();
    for (auto queue = waiting_.begin(); queue != waiting_.end();) {
      std::deque<int>& ids = queue->second;
      while (!ids.empty()) {
        const auto call = calls_.find(ids.front());
        // The front stays only while its call exists and its context, if it had one, is alive.
        // Calls whose context is gone are erased from calls_ here, and ids that are already
        // cancelled are just popped.
        if (call != calls_.end() && (!call->second.hasContext || call->second.context)) break;
        if (call != calls_.end()) calls_.erase(call);
        ids.pop_front();
      }
      if (ids.empty()) {
        queue = waiting_.erase(queue);
        continue;
      }
      const auto busy = runningByOrigin_.find(queue->first);
      const bool room = busy == runningByOrigin_.end() || busy->second < kMaxRunningPerOrigin;
      // Ids grow in send order, so the smallest front among origins with room is the oldest
      // runnable call. Example: origin A holds 4 running and [3, 7], origin B holds [5]: 5 runs
      // before 3.
      if (room && (chosen == waiting_.end() || ids.front() < chosen->second.front())) chosen = queue;
      ++queue;
    }
    if (chosen == waiting_.end()) return;
    const int id = chosen->second.front();
    chosen->second.pop_front();
    if (chosen->second.empty()) waiting_.erase(chosen);
    run(id);
  }
}

void HttpClient::run(int id) {
  Call& call = calls_.at(id);
  call.slot = originOf(call.currentUrl);
  ++running_;
  ++runningByOrigin_[call.slot];
  call.timer = new QTimer(this);
  call.timer->setSingleShot(true);
  // A negative timeout counts as 0. Example: a 30000 ms request under setMaxTimeoutMs(2000) waits
  // 2000 ms and reports "2 s".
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
  // The timer and the place are taken once per call, so redirects, which only call issue(), share
  // both.
  issue(id);
}

void HttpClient::issue(int id) {
  Call& call = calls_.at(id);
  QList<QPair<QByteArray, QByteArray>> headers = call.request.headers;
  // take() unpacks under the cap and knows a packed stream that stops short.
  if (firstHeader(headers, "Accept-Encoding").isNull()) headers.append(qMakePair(QByteArray("Accept-Encoding"), QByteArray("gzip, deflate")));
  // Only methods other than GET and HEAD send the body, so a POST turned into GET by a redirect
  // drops it.
  const bool hasBody = call.method != "GET" && call.method != "HEAD" && !call.request.body.isEmpty();
  // These are reset for every exchange, since a redirect starts a new answer on the same Call.
  call.data.clear();
  call.decoder.reset();
  call.received = 0;
  call.exchange = new HttpExchange(call.currentUrl, call.method, headers, hasBody ? call.request.body : QByteArray(), this);
  connect(call.exchange, &HttpExchange::headReceived, this, [this, id] { onHead(id); });
  connect(call.exchange, &HttpExchange::bodyReceived, this, [this, id](const QByteArray& piece) { onBody(id, piece); });
  connect(call.exchange, &HttpExchange::finished, this, [this, id] { onFinished(id); });
}

void HttpClient::onHead(int id) {
  const auto it = calls_.find(id);
  if (it == calls_.end() || !it->second.exchange) return;
  Call& call = it->second;
  const HttpExchange& exchange = *call.exchange;
  const int status = exchange.statusCode();
  if (isRedirectStatus(status)) {
    const QByteArray location = firstHeader(exchange.headers(), "Location");
    // A redirect's own body is never read; the time limit runs on.
    dropExchange(call);
    followRedirect(id, status, location);
    return;
  }
  const QByteArray encoding = exchange.header("Content-Encoding");
  // The decoder is built before the support check so later body pieces find one, but abortWith()
  // ends the call at once on an unsupported packing.
  call.decoder = std::make_shared<ContentDecoder>(encoding, call.request.maxBodyBytes);
  if (!ContentDecoder::supports(encoding)) {
    abortWith(id, HttpResponse::Failure::Incomplete,
              QStringLiteral("the answer from \"%1\" is packed as \"%2\", which was not asked for")
                  .arg(loggableUrl(call.currentUrl), QString::fromLatin1(encoding.left(40))));
    return;
  }
  const qint64 length = exchange.contentLength();
  // contentLength() is -1 for chunked and until-close bodies, so only an announced length can fail
  // here; the others are checked piece by piece in take().
  if (length > call.request.maxBodyBytes) {
    abortWith(id, HttpResponse::Failure::TooLarge,
              QStringLiteral("the answer from \"%1\" is %2 bytes, more than the %3 allowed")
                  .arg(loggableUrl(call.currentUrl), QString::number(length),
                       QString::number(call.request.maxBodyBytes)));
  }
}

void HttpClient::onBody(int id, const QByteArray& piece) {
  const auto it = calls_.find(id);
  // Pieces arriving after a redirect dropped the exchange, or before a decoder exists, are
  // ignored.
  if (it == calls_.end() || !it->second.exchange || !it->second.decoder) return;
  Call& call = it->second;
  if (!take(call, piece)) abortWith(id, call.failure, call.error);
}

bool HttpClient::take(Call& call, const QByteArray& piece) {
  if (piece.isEmpty()) return true;
  // Example: a cap of 1000 and raw pieces of 600 then 500 make received 1100, which fails before
  // the second piece is unpacked.
  call.received += piece.size();
  // Packed bytes count too: a packed stream that unpacks to little (empty gzip
  // members without end) is still work without end.
  if (call.received > call.request.maxBodyBytes) {
    call.failure = HttpResponse::Failure::TooLarge;
    call.error = tooLargeText(call);
    call.data.clear();
    return false;
  }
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
  // A relative Location is resolved against the URL that answered, not the one first requested.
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
  // 303 always turns into GET, and 301 and 302 only for a POST; 307 and 308 keep the method and
  // the body.
  if (status == 303 || ((status == 301 || status == 302) && call.method == "POST")) call.method = "GET";
  issue(id);
}

QString HttpClient::redirectRefusal(const Call& call, const QUrl& next) const {
  // The count is checked before it grows, so redirect number kMaxRedirects + 1 is the first one
  // refused.
  if (call.redirects >= HttpRequest::kMaxRedirects)
    return QStringLiteral("more than %1 redirects").arg(HttpRequest::kMaxRedirects);
  if (!LinkPolicy::isDownloadable(next)) return QStringLiteral("not a URL we may download");
  if (call.currentUrl.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https"))
    return QStringLiteral("it leaves https");
  // The target is compared with the origin of the first URL, so a credentialed request may hop
  // within that origin only.
  if (carriesCredentials(call.request) && originOf(next) != originOf(call.request.url))
    return QStringLiteral("the request carries credentials and the target is another origin");
  return QString();
}

void HttpClient::abortWith(int id, HttpResponse::Failure failure, const QString& error) {
  const auto it = calls_.find(id);
  if (it == calls_.end()) return;
  // Delivered at once: deliver() drops the exchange and timer and gives back the place before the
  // callback runs.
  Log::write(QStringLiteral("HttpClient: ") + error);
  HttpResponse response;
  response.failure = failure;
  response.errorString = error;
  response.url = it->second.currentUrl;
  deliver(id, response);
}

void HttpClient::failLater(int id, HttpResponse::Failure failure, const QString& error) {
  Log::write(QStringLiteral("HttpClient: ") + error);
  const auto it = calls_.find(id);
  // The failure is stored on the call as well as carried in the posted task; if the call is
  // cancelled or delivered before the task runs, deliver() finds no call and does nothing.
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
  if (it == calls_.end() || !it->second.exchange) return;
  const HttpResponse response = outcome(it->second, *it->second.exchange);
  if (response.failed()) Log::write(QStringLiteral("HttpClient: ") + response.errorString);
  deliver(id, response);
}

HttpResponse HttpClient::outcome(const Call& call, const HttpExchange& exchange) const {
  HttpResponse response;
  response.url = call.currentUrl;
  const QString where = loggableUrl(call.currentUrl);
  // Socket texts may quote the host; never more of the URL than the log may show.
  const QString detail = exchange.errorString().replace(call.currentUrl.toString(), where);
  const auto failed = [&](HttpResponse::Failure failure, const QString& text) {
    response.failure = failure;
    response.errorString = text.arg(where, detail);
    return response;
  };
  switch (exchange.outcome()) {
    case HttpExchange::Outcome::Pending:
    // A Pending exchange that reports finished is treated the same as one that got no answer.
    case HttpExchange::Outcome::NoAnswer:
      return failed(HttpResponse::Failure::Network, QStringLiteral("no answer from \"%1\": %2"));
    case HttpExchange::Outcome::BrokenOff:
      return failed(HttpResponse::Failure::Incomplete, QStringLiteral("the answer from \"%1\" broke off: %2"));
    case HttpExchange::Outcome::NotSound:
      return failed(HttpResponse::Failure::Incomplete, QStringLiteral("the answer from \"%1\" is not sound HTTP: %2"));
    case HttpExchange::Outcome::HeadersTooLarge:
      return failed(HttpResponse::Failure::TooLarge, QStringLiteral("the answer from \"%1\" is refused: %2"));
    case HttpExchange::Outcome::Whole: break;
  }
  // A packed body that stops mid-stream is refused here even when the HTTP framing came through
  // whole.
  if (call.decoder && call.decoder->finish() != ContentDecoder::Result::Ok) {
    response.failure = HttpResponse::Failure::Incomplete;
    response.errorString = QStringLiteral("the packed answer from \"%1\" stops short").arg(where);
    return response;
  }
  response.statusCode = exchange.statusCode();
  response.body = call.data;
  response.headers = exchange.headers();
  return response;
}

void HttpClient::deliver(int id, const HttpResponse& response) {
  const auto it = calls_.find(id);
  if (it == calls_.end()) return;
  // The call is moved out and erased first, so a callback that sends or cancels sees consistent
  // state, and pump() can fill the freed place before the callback runs.
  Call call = std::move(it->second);
  calls_.erase(it);
  release(call);
  leave(call);
  pump();
  // A call whose context died while it ran is dropped silently; a call without a context always
  // gets its callback.
  if (call.hasContext && !call.context) return;
  if (call.callback) call.callback(response);
}

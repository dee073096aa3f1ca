#include "platform/facebook/FacebookGraphClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/OutsideNumber.h"
#include "platform/facebook/FacebookSettings.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/FailureAlert.h"

namespace {
QString text(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

FacebookError makeError(FacebookError::Kind kind, const QString& shown, const QString& logText, int code = 0,
                        int subcode = 0) {
  FacebookError error;
  error.kind = kind;
  error.code = code;
  error.subcode = subcode;
  error.localizedDescription = shown;
  error.logText = logText;
  return error;
}

FacebookError graphError(const QJsonObject& form, const QString& what) {
  const auto number = [&form](const char* key) {
    return static_cast<int>(OutsideNumber::integer(form.value(QLatin1String(key)), INT_MIN, INT_MAX).value_or(0));
  };
  const int code = number("code");
  const int subcode = number("error_subcode");
  QString message = form.value(QStringLiteral("error_user_msg")).toString();
  if (message.isEmpty()) message = form.value(QStringLiteral("message")).toString();
  // The alert that shows it cuts it to what it can show; the log line the same way.
  message = message.simplified();
  const QString logText = QStringLiteral("%1: Graph error %2/%3 (%4): %5")
                              .arg(what, QString::number(code), QString::number(subcode),
                                   FailureAlert::bounded(form.value(QStringLiteral("type")).toString(), 40),
                                   FailureAlert::bounded(message));
  if (code == FacebookError::kInvalidTokenCode || code == 102)
    return makeError(FacebookError::Kind::Expired, text("facebook error expired"), logText, code, subcode);
  if (code == 10 || (code >= 200 && code < 300))
    return makeError(FacebookError::Kind::Permission, text("facebook error permission"), logText, code, subcode);
  const QString shown = message.isEmpty() ? text("facebook error server").arg(code)
                                          : text("facebook error graph").arg(message);
  return makeError(FacebookError::Kind::Graph, shown, logText, code, subcode);
}

QByteArray multipartBody(const FacebookGraphRequest& request, QByteArray& boundary) {
  const FacebookGraphRequest::File& file = *request.file;
  QByteArray body;
  do {
    boundary = "tarvek-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
               QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    body.clear();
    for (const auto& field : request.fields) {
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first.toUtf8() +
              "\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + field.second.toUtf8() + "\r\n";
    }
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + file.field.toUtf8() +
            "\"; filename=\"" + file.fileName.toUtf8() + "\"\r\nContent-Type: " + file.contentType + "\r\n\r\n";
    body += file.data;
    body += "\r\n--" + boundary + "--\r\n";
    // The boundary may not occur inside a part; with 128 random bits it never does
    // in practice, but the check costs nothing.
  } while (body.count("--" + boundary) != request.fields.size() + 2);
  return body;
}
}  // namespace

FacebookGraphClient::FacebookGraphClient(TokenSource token, std::function<void()> tokenRejected, HttpClient& http)
    : token_(std::move(token)), tokenRejected_(std::move(tokenRejected)), http_(http) {}

bool FacebookGraphClient::isObjectId(const QString& id) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z_]{1,64}$"));
  return pattern.match(id).hasMatch();
}

QString FacebookGraphClient::objectIdOf(const QJsonValue& value) {
  QString id;
  if (value.isString()) id = value.toString();
  else if (value.isObject()) id = value.toObject().value(QStringLiteral("id")).toString();
  else if (const std::optional<qint64> number = OutsideNumber::integer(value, 0, INT64_MAX)) id = QString::number(*number);
  return isObjectId(id) ? id : QString();
}

QByteArray FacebookGraphClient::encodeFields(const QList<FacebookGraphRequest::Field>& fields) {
  QByteArray out;
  for (const auto& field : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
  }
  return out;
}

namespace {
std::optional<FacebookError> transferError(const HttpResponse& response, const QString& what) {
  using Failure = HttpResponse::Failure;
  switch (response.failure) {
    case Failure::None: return std::nullopt;
    case Failure::Timeout:
      return makeError(FacebookError::Kind::Timeout, text("facebook error timeout"), what + ": " + response.errorString);
    case Failure::TooLarge:
      return makeError(FacebookError::Kind::Malformed, text("facebook error malformed"), what + ": " + response.errorString);
    default:
      return makeError(FacebookError::Kind::Network, text("facebook error network"), what + ": " + response.errorString);
  }
}

std::optional<FacebookError> statusError(const HttpResponse& response, const QString& what) {
  if (response.statusCode == 200) return std::nullopt;
  return makeError(FacebookError::Kind::Server, text("facebook error server").arg(response.statusCode),
                   QStringLiteral("%1: HTTP status %2").arg(what).arg(response.statusCode), response.statusCode);
}
}  // namespace

std::optional<FacebookError> FacebookGraphClient::downloadError(const HttpResponse& response, const QString& what) {
  if (std::optional<FacebookError> error = transferError(response, what)) return error;
  return statusError(response, what);
}

FacebookGraphClient::Response FacebookGraphClient::interpret(const HttpResponse& response, const QString& what) {
  Response answer;
  answer.error = transferError(response, what);
  if (answer.error) return answer;
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
  const bool isObject = parseError.error == QJsonParseError::NoError && document.isObject();
  const QJsonValue form = isObject ? document.object().value(QStringLiteral("error")) : QJsonValue();
  if (form.isObject()) {
    answer.error = graphError(form.toObject(), what);
    return answer;
  }
  answer.error = statusError(response, what);
  if (answer.error) return answer;
  if (!isObject) {
    answer.error = makeError(FacebookError::Kind::Malformed, text("facebook error malformed"),
                             QStringLiteral("%1: the answer is not a JSON object (%2)").arg(what, parseError.errorString()));
    return answer;
  }
  answer.object = document.object();
  return answer;
}

int FacebookGraphClient::send(const FacebookGraphRequest& request, Completion done, QObject* context) {
  const QString what = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
  const QUrl base = FacebookSettings::graphServer();
  QUrl url = base;
  url.setPath(base.path() + QLatin1Char('/') + request.path);
  if (!request.query.isEmpty()) url.setQuery(QString::fromLatin1(encodeFields(request.query)), QUrl::StrictMode);

  HttpRequest http;
  http.url = url;
  http.method = request.method;
  http.timeoutMs = request.timeoutMs;
  http.carriesCredentials = request.fieldsCarrySecret;
  const QString token = !request.accessToken.isEmpty() ? request.accessToken
                        : request.useSessionToken && token_ ? token_()
                                                             : QString();
  const bool sessionToken = request.accessToken.isEmpty() && !token.isEmpty();
  if (!token.isEmpty()) http.setHeader("Authorization", "Bearer " + token.toUtf8());
  if (request.file) {
    QByteArray boundary;
    http.body = multipartBody(request, boundary);
    http.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
  } else if (request.method != "GET") {
    http.body = encodeFields(request.fields);
    http.setHeader("Content-Type", "application/x-www-form-urlencoded");
  }
  std::function<void()> rejected = sessionToken ? tokenRejected_ : std::function<void()>();
  std::weak_ptr<char> alive = alive_;
  return http_.send(
      http,
      [done = std::move(done), what, rejected, alive](const HttpResponse& response) {
        if (alive.expired()) return;
        const Response answer = interpret(response, what);
        if (answer.error) {
          Log::write(QStringLiteral("FacebookGraphClient: ") + answer.error->logText);
          if (answer.error->kind == FacebookError::Kind::Expired && rejected) rejected();
        }
        if (done) done(answer);
      },
      context);
}

void FacebookGraphClient::cancel(int id) { http_.cancel(id); }

void FacebookGraphClient::sendForAllPages(const FacebookGraphRequest& request, Completion done, QObject* context) {
  FacebookGraphRequest first = request;
  const bool limited = std::any_of(first.query.cbegin(), first.query.cend(),
                                   [](const FacebookGraphRequest::Field& f) { return f.first == QLatin1String("limit"); });
  if (!limited) first.query.append({QStringLiteral("limit"), QString::number(kPageLimit)});
  gatherPages(first, QJsonArray(), kMaxPages, std::move(done), context, context != nullptr);
}

void FacebookGraphClient::gatherPages(FacebookGraphRequest request, QJsonArray gathered, int pagesLeft, Completion done,
                                      QPointer<QObject> context, bool hasContext) {
  if (hasContext && !context) return;
  FacebookGraphRequest page = request;
  send(
      page,
      [this, request, gathered, pagesLeft, done, context, hasContext](const Response& answer) mutable {
        if (!answer.ok()) {
          done(answer);
          return;
        }
        const QJsonValue data = answer.object.value(QStringLiteral("data"));
        if (!data.isArray()) {
          Response malformed;
          malformed.error = makeError(FacebookError::Kind::Malformed, text("facebook error malformed"),
                                      QStringLiteral("GET %1: no \"data\" list").arg(request.path));
          Log::write(QStringLiteral("FacebookGraphClient: ") + malformed.error->logText);
          done(malformed);
          return;
        }
        const QJsonArray items = data.toArray();
        qsizetype taken = 0;
        for (; taken < items.size() && gathered.size() < kMaxItems; ++taken) gathered.append(items.at(taken));
        // The next page is asked for with the cursor, never through the "next" URL,
        // which repeats the access token in its query.
        const QJsonObject paging = answer.object.value(QStringLiteral("paging")).toObject();
        const QString after = paging.value(QStringLiteral("cursors")).toObject().value(QStringLiteral("after")).toString();
        const bool more = !paging.value(QStringLiteral("next")).toString().isEmpty() && !after.isEmpty();
        const bool full = gathered.size() >= kMaxItems;
        if (!more || full || pagesLeft <= 1) {
          if (more || taken < items.size())
            Log::write(QStringLiteral("FacebookGraphClient: GET %1: stopped at %2 items after %3 pages")
                           .arg(request.path)
                           .arg(gathered.size())
                           .arg(kMaxPages - pagesLeft + 1));
          Response all;
          all.object.insert(QStringLiteral("data"), gathered);
          done(all);
          return;
        }
        FacebookGraphRequest next = request;
        next.query.erase(std::remove_if(next.query.begin(), next.query.end(),
                                        [](const FacebookGraphRequest::Field& f) { return f.first == QLatin1String("after"); }),
                         next.query.end());
        next.query.append({QStringLiteral("after"), after});
        gatherPages(next, gathered, pagesLeft - 1, done, context, hasContext);
      },
      context.data());
}

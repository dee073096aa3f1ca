#include "FakeGraphServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "TestPictures.h"
#include "platform/net/ServiceSettings.h"

using Response = FakeHttpServer::Response;
using Request = FakeHttpServer::Request;

namespace {
QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
}  // namespace

QByteArray FakeGraphServer::graphError(int code, int subcode, const QString& message) {
  QJsonObject error{{"message", message}, {"type", "OAuthException"}, {"code", code}, {"fbtrace_id", "AbC123"}};
  if (subcode) error.insert("error_subcode", subcode);
  return json(QJsonObject{{"error", error}});
}

FakeGraphServer::FakeGraphServer() {
  graph(QStringLiteral("device/login"), [this](const Request& r) {
    if (r.method != "POST" || r.form.value("access_token") != QStringLiteral("%1|%2").arg(kAppId, kClientToken))
      return Response::json(graphError(190, 0, "Invalid OAuth access token."), 400);
    std::lock_guard<std::mutex> lock(mutex_);
    scope_ = r.form.value("scope");
    polls_ = 0;
    return Response::json(json({{"code", "d3v1c3c0d3"},
                                {"user_code", kUserCode},
                                {"verification_uri", http_.baseUrl() + "/device"},
                                {"expires_in", 420},
                                {"interval", kInterval}}));
  }, true);

  graph(QStringLiteral("device/login_status"), [this](const Request& r) {
    if (r.form.value("access_token") != QStringLiteral("%1|%2").arg(kAppId, kClientToken) ||
        r.form.value("code") != "d3v1c3c0d3")
      return Response::json(graphError(100, 0, "Invalid code."), 400);
    std::lock_guard<std::mutex> lock(mutex_);
    if (++polls_ <= pendingPolls_)
      return Response::json(graphError(31, 1349174, "User has not yet authorized your application"), 400);
    if (loginEnd_ == LoginEnd::Refused) return Response::json(graphError(1, 1349173, "The user declined the login."), 400);
    if (loginEnd_ == LoginEnd::CodeExpired)
      return Response::json(graphError(463, 1349152, "The code you entered has expired."), 400);
    const QString token = QStringLiteral("EAAT%1sEcReT%2x").arg(tokens_.size() + 1).arg(qHash(scope_) % 9973);
    tokens_.append(token);
    validTokens_.append(token);
    QStringList granted = scope_.split(',', Qt::SkipEmptyParts);
    for (const QString& p : withheld_) granted.removeAll(p);
    grants_.insert(token, granted);
    return Response::json(json({{"access_token", token}, {"expires_in", 5183944}}));
  }, true);

  graph(QStringLiteral("me/permissions"), [this](const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    QJsonArray data;
    for (const QString& p : grants_.value(QString::fromUtf8(r.header("authorization").mid(7))))
      data.append(QJsonObject{{"permission", p}, {"status", "granted"}});
    data.append(QJsonObject{{"permission", "public_profile"}, {"status", "granted"}});
    for (const QString& p : withheld_) data.append(QJsonObject{{"permission", p}, {"status", "declined"}});
    return Response::json(json({{"data", data}}));
  });

  graph(QStringLiteral("me"), [this](const Request&) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Response::json(json({{"id", "100"}, {"name", accountName_}}));
  });
  graph(QStringLiteral("me/picture"), [this](const Request& r) {
    if (r.query.queryItemValue("redirect") != "false") return Response::redirect(http_.baseUrl() + "/cdn/me.png");
    return Response::json(json({{"data", QJsonObject{{"url", http_.baseUrl() + "/cdn/me.png"}, {"is_silhouette", false}}}}));
  });
  serveCdn(QStringLiteral("me.png"), pngBytes(100, 100, QColor(90, 120, 200)));

  graph(QStringLiteral("me/albums"), [this](const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    return page(r, albums_);
  });

  graph(QStringLiteral("me/photos"), [this](const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastUpload_ = r;
    if (r.method != "POST" || !r.parts.contains("picture"))
      return Response::json(graphError(324, 0, "Requires upload file"), 400);
    Response answer = Response::json(json({{"id", uploadedPhotoId()}, {"post_id", "100_" + uploadedPhotoId()}}));
    answer.delaySeconds = uploadDelay_;
    return answer;
  });
  graph(uploadedPhotoId(), [this](const Request&) {
    return Response::json(
        json({{"id", uploadedPhotoId()}, {"source", uploadedPhotoSource()}, {"link", uploadedPhotoLink()}}));
  });
  graph(QStringLiteral("me/tarvek:make_fat"), [this](const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastAction_ = r;
    return Response::json(json({{"id", "777"}}));
  });
}

void FakeGraphServer::install() const {
  ServiceSettings::setOverride("facebook graph", graphBase());
  ServiceSettings::setOverride("facebook object server", objectServer());
  ServiceSettings::setOverride("facebook app id", kAppId);
  ServiceSettings::setOverride("facebook client token", kClientToken);
}

void FakeGraphServer::uninstall() {
  for (const char* key : {"facebook graph", "facebook object server", "facebook app id", "facebook client token"})
    ServiceSettings::setOverride(key, QString());
}

bool FakeGraphServer::authorized(const Request& request) const {
  const QByteArray header = request.header("authorization");
  std::lock_guard<std::mutex> lock(mutex_);
  return header.startsWith("Bearer ") && validTokens_.contains(QString::fromUtf8(header.mid(7)));
}

void FakeGraphServer::graph(const QString& graphPath, Handler handler, bool open) {
  http_.route(path(graphPath), [this, graphPath, handler, open](const Request& r) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      QList<Response>& next = nextFailures_[graphPath];
      if (!next.isEmpty()) return next.takeFirst();
      if (failures_.contains(graphPath)) return failures_.value(graphPath);
    }
    if (!open && !authorized(r))
      return Response::json(graphError(190, 463, "Error validating access token: the session has expired."), 400);
    return handler(r);
  });
}

void FakeGraphServer::serveCdn(const QString& name, const QByteArray& bytes) {
  http_.serve(QStringLiteral("/cdn/") + name, Response::bytes(bytes, "image/png"));
}

Response FakeGraphServer::page(const Request& request, const QJsonArray& items) const {
  const QString after = request.query.queryItemValue("after");
  const int start = after.startsWith("c") ? after.mid(1).toInt() : 0;
  QJsonArray data;
  for (int i = start; i < items.size() && i < start + pageSize_; ++i) data.append(items[i]);
  QJsonObject answer{{"data", data}};
  if (start + pageSize_ < items.size()) {
    const QString cursor = QStringLiteral("c%1").arg(start + pageSize_);
    // As Facebook does, the next page's address repeats the caller's token.
    const QString token = QString::fromUtf8(request.header("authorization").mid(7));
    answer.insert("paging", QJsonObject{{"cursors", QJsonObject{{"before", "c0"}, {"after", cursor}}},
                                        {"next", http_.baseUrl() + request.path + "?access_token=" + token +
                                                     "&limit=" + QString::number(pageSize_) + "&after=" + cursor}});
  }
  return Response::json(json(answer));
}

void FakeGraphServer::setPendingPolls(int polls) {
  std::lock_guard<std::mutex> lock(mutex_);
  pendingPolls_ = polls;
}

void FakeGraphServer::setLoginEnd(LoginEnd end) {
  std::lock_guard<std::mutex> lock(mutex_);
  loginEnd_ = end;
}

void FakeGraphServer::setWithheldPermissions(const QStringList& permissions) {
  std::lock_guard<std::mutex> lock(mutex_);
  withheld_ = permissions;
}

void FakeGraphServer::setAccountName(const QString& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  accountName_ = name;
}

void FakeGraphServer::setPageSize(int size) {
  std::lock_guard<std::mutex> lock(mutex_);
  pageSize_ = std::max(1, size);
}

void FakeGraphServer::addAlbum(const QString& id, const QString& name, const QJsonValue& cover,
                               const QList<Photo>& photos) {
  QJsonArray items;
  for (const Photo& photo : photos) {
    serveCdn(photo.id + "-thumb.png", photo.thumbnail);
    serveCdn(photo.id + ".png", photo.picture);
    items.append(QJsonObject{{"id", photo.id},
                             {"picture", http_.baseUrl() + "/cdn/" + photo.id + "-thumb.png"},
                             {"source", http_.baseUrl() + "/cdn/" + photo.id + ".png"}});
  }
  graph(id + "/photos", [this, items](const Request& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    return page(r, items);
  });
  const QString coverId = cover.isObject() ? cover.toObject().value("id").toString() : cover.toString();
  if (!coverId.isEmpty()) {
    serveCdn("cover-" + coverId + ".png", pngBytes(75, 75, QColor(200, 120, 60)));
    graph(coverId + "/picture", [this, coverId](const Request& r) {
      if (r.query.queryItemValue("redirect") != "false") return Response::redirect(http_.baseUrl() + "/cdn/cover-" + coverId + ".png");
      return Response::json(json({{"data", QJsonObject{{"url", http_.baseUrl() + "/cdn/cover-" + coverId + ".png"}}}}));
    });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  QJsonObject album{{"id", id}, {"name", name}};
  if (!cover.isUndefined() && !cover.isNull()) album.insert("cover_photo", cover);
  albums_.append(album);
}

void FakeGraphServer::expireTokens() {
  std::lock_guard<std::mutex> lock(mutex_);
  validTokens_.clear();
}

void FakeGraphServer::setUploadDelay(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  uploadDelay_ = seconds;
}

void FakeGraphServer::acceptToken(const QString& token, const QStringList& permissions) {
  std::lock_guard<std::mutex> lock(mutex_);
  validTokens_.append(token);
  grants_.insert(token, permissions);
}

void FakeGraphServer::fail(const QString& graphPath, const Response& response) {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.insert(graphPath, response);
}

void FakeGraphServer::failNext(const QString& graphPath, const QList<Response>& responses) {
  std::lock_guard<std::mutex> lock(mutex_);
  nextFailures_[graphPath].append(responses);
}

void FakeGraphServer::clearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
  nextFailures_.clear();
}

QStringList FakeGraphServer::tokens() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tokens_;
}

int FakeGraphServer::polls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return polls_;
}

QString FakeGraphServer::requestedScope() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return scope_;
}

FakeHttpServer::Request FakeGraphServer::lastUpload() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastUpload_;
}

FakeHttpServer::Request FakeGraphServer::lastAction() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastAction_;
}

// A fake Facebook Graph API on a FakeHttpServer (127.0.0.1), with everything the
// application asks of it: the device login (the code, a few "pending" polls, then
// a token, a refusal or an expired code), the account and its picture, the
// permissions granted, albums and their photos in pages, cover pictures, thumbnails
// and full pictures, the photo upload, the uploaded photo's source and link, and
// the Open Graph action. Graph calls without a valid "Authorization: Bearer" token
// get the Graph error form (code 190), as do all once the token is expired. Any
// Graph path can be made to fail with a scripted answer. install() points the
// settings at it. Scripting is safe while requests run.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

#include "FakeHttpServer.h"

class FakeGraphServer {
 public:
  static constexpr const char* kAppId = "123456789012345";
  static constexpr const char* kClientToken = "c1e2n3t4t5o6k7e8n";
  static constexpr const char* kUserCode = "TRVK-4821";
  static constexpr int kInterval = 5;  // seconds between polls, as Facebook asks

  enum class LoginEnd { Granted, Refused, CodeExpired };
  struct Photo {
    QString id;
    QByteArray thumbnail;  // PNG bytes
    QByteArray picture;    // the full picture's bytes
  };

  FakeGraphServer();

  FakeHttpServer& http() { return http_; }
  // The Graph base address: the server's address with a version path.
  QString graphBase() const { return http_.baseUrl() + QStringLiteral("/v9.9"); }
  QString objectServer() const { return http_.baseUrl() + QStringLiteral("/og"); }
  // Sets the Graph, object server, app id and client token settings to this server.
  void install() const;
  static void uninstall();

  // --- Script (any time) -----------------------------------------------------
  void setPendingPolls(int polls);
  void setLoginEnd(LoginEnd end);
  // Permissions the user leaves unchecked on Facebook's page.
  void setWithheldPermissions(const QStringList& permissions);
  void setAccountName(const QString& name);
  // Answers the album list and each album's photos this many items a page.
  void setPageSize(int size);
  // An album whose "cover_photo" is `cover` (an id string, an object or anything).
  void addAlbum(const QString& id, const QString& name, const QJsonValue& cover, const QList<Photo>& photos);
  // Every token given so far stops being accepted.
  void expireTokens();
  // The upload answers only after this many seconds (to see what shows meanwhile).
  void setUploadDelay(double seconds);
  // Accepts a token as if a login had granted it (a login stored by an earlier run).
  void acceptToken(const QString& token, const QStringList& permissions);
  // `graphPath` (e.g. "me/albums") answers `response` until cleared.
  void fail(const QString& graphPath, const FakeHttpServer::Response& response);
  // `graphPath`'s next requests get these answers, one each, before its usual ones.
  void failNext(const QString& graphPath, const QList<FakeHttpServer::Response>& responses);
  void clearFailures();

  // --- What arrived ------------------------------------------------------------
  // Tokens handed out, in order.
  QStringList tokens() const;
  int polls() const;
  QString requestedScope() const;  // of the last device login
  // The last upload to "me/photos", as parsed; empty when none came.
  FakeHttpServer::Request lastUpload() const;
  FakeHttpServer::Request lastAction() const;
  int graphRequestCount(const QString& graphPath) const { return http_.requestCount(path(graphPath)); }
  QString path(const QString& graphPath) const { return QStringLiteral("/v9.9/") + graphPath; }
  QString uploadedPhotoId() const { return QStringLiteral("9001"); }
  QString uploadedPhotoSource() const { return http_.baseUrl() + QStringLiteral("/cdn/uploaded.png?size=large&v=2"); }
  QString uploadedPhotoLink() const { return QStringLiteral("https://www.facebook.example/photo.php?fbid=9001&set=a.1"); }

  static QByteArray graphError(int code, int subcode, const QString& message);

 private:
  using Handler = std::function<FakeHttpServer::Response(const FakeHttpServer::Request&)>;
  // Routes a Graph path: scripted failures first, then (unless `open`) the token check.
  void graph(const QString& graphPath, Handler handler, bool open = false);
  void serveCdn(const QString& name, const QByteArray& bytes);
  FakeHttpServer::Response page(const FakeHttpServer::Request& request, const QJsonArray& items) const;
  bool authorized(const FakeHttpServer::Request& request) const;

  FakeHttpServer http_;
  mutable std::mutex mutex_;
  int pendingPolls_ = 2;
  LoginEnd loginEnd_ = LoginEnd::Granted;
  QStringList withheld_;
  QString accountName_ = QStringLiteral("Ada Example");
  int pageSize_ = 25;
  QJsonArray albums_;
  QStringList tokens_;
  QStringList validTokens_;
  QMap<QString, QStringList> grants_;  // token -> permissions
  QString scope_;
  int polls_ = 0;
  double uploadDelay_ = 0.0;
  QMap<QString, FakeHttpServer::Response> failures_;
  QMap<QString, QList<FakeHttpServer::Response>> nextFailures_;
  FakeHttpServer::Request lastUpload_;
  FakeHttpServer::Request lastAction_;
};

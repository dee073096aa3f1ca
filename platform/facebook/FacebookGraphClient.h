// Graph API calls over HttpClient, against the base address of FacebookSettings.
// The access token goes in an "Authorization: Bearer" header, never in a URL, so
// no log line, cache key or redirect carries it (HttpClient never takes a request
// with credentials to another origin). Every answer is read into a JSON object or
// a FacebookError: the Graph error form, HTTP errors, network failures, time-outs
// and answers that are not JSON each give a sentence for the user. An answer that
// says the token is no longer valid is reported to the owner (tokenRejected), so
// the login is forgotten. Completions run on the main thread, never inside the
// call, and never once `context` is gone. Main thread only.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/facebook/FacebookError.h"
#include "platform/facebook/FacebookGraphRequest.h"

class HttpClient;
struct HttpResponse;

class FacebookGraphClient {
 public:
  struct Response {
    std::optional<FacebookError> error;
    QJsonObject object;
    bool ok() const { return !error; }
  };
  using Completion = std::function<void(const Response&)>;
  using TokenSource = std::function<QString()>;

  // Picture uploads may take long on a slow line.
  static constexpr int kUploadTimeoutMs = 90000;
  // A listing (sendForAllPages) is read as far as a screen can show it: the album
  // list's rows or an album's grid hold at most kMaxItems, from at most kMaxPages
  // pages of up to kPageLimit items asked each (pages are capped in bytes by
  // HttpClient); the rest is left unread, whatever the answers say.
  static constexpr int kMaxItems = 1000;
  static constexpr int kPageLimit = 100;
  static constexpr int kMaxPages = 20;

  // `token` gives the session's token at send time (empty: none); `tokenRejected`
  // hears an answer refusing a token that came from it.
  FacebookGraphClient(TokenSource token, std::function<void()> tokenRejected, HttpClient& http);

  int send(const FacebookGraphRequest& request, Completion done, QObject* context = nullptr);
  // Reads the pages of a list ("data" plus "paging" cursors) into one answer whose
  // "data" holds their items, up to the bounds above; stops with the first failure.
  void sendForAllPages(const FacebookGraphRequest& request, Completion done, QObject* context = nullptr);
  void cancel(int id);

  // An object id as the Graph API gives them: digits, letters and '_' (e.g.
  // "10150146071791729" or "12_34"). Ids read from answers are checked before they
  // go into a path.
  static bool isObjectId(const QString& id);
  // A cover photo or similar reference given as an id string or as an object with
  // an "id"; empty when it is neither or the id is not one.
  static QString objectIdOf(const QJsonValue& value);
  // Fields as "name=value&...", each percent-encoded (RFC 3986 unreserved kept).
  static QByteArray encodeFields(const QList<FacebookGraphRequest::Field>& fields);
  // What an HTTP answer means for a Graph call named `what` (method and path).
  static Response interpret(const HttpResponse& response, const QString& what);
  // Why a download from Facebook (a picture) named `what` failed: no whole answer,
  // or a status other than 200; nothing when it came. The same words as interpret's.
  static std::optional<FacebookError> downloadError(const HttpResponse& response, const QString& what);

 private:
  void gatherPages(FacebookGraphRequest request, QJsonArray gathered, int pagesLeft, Completion done,
                   QPointer<QObject> context, bool hasContext);

  TokenSource token_;
  std::function<void()> tokenRejected_;
  HttpClient& http_;
  // Answers that arrive after the client is gone go nowhere.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

#include "platform/facebook/FacebookDeviceLogin.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/OutsideNumber.h"
#include "platform/Scheduler.h"
#include "platform/facebook/FacebookGraphClient.h"
#include "platform/facebook/FacebookSettings.h"
#include "platform/net/LinkPolicy.h"
#include "platform/share/UrlOpener.h"
#include "platform/ui/FailureAlert.h"

namespace {
QString text(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

FacebookError loginError(FacebookError::Kind kind, const char* key, const QString& logText) {
  FacebookError error;
  error.kind = kind;
  error.localizedDescription = text(key);
  error.logText = logText;
  return error;
}

// What did not come from Facebook: no connection, no answer in time, an error page
// or an answer that is not Facebook's. Its own answers (the Graph error form) are
// its word on the code.
bool isTroubleOnTheWay(const FacebookError& error) {
  switch (error.kind) {
    case FacebookError::Kind::Network:
    case FacebookError::Kind::Timeout:
    case FacebookError::Kind::Server:
    case FacebookError::Kind::Malformed:
      return true;
    default:
      return false;
  }
}

// A number of seconds above 0, taken as `most` beyond it; the fallback otherwise.
double secondsOr(const QJsonValue& value, double most, double fallback) {
  const std::optional<double> v = OutsideNumber::real(value, 0.0, DBL_MAX);
  return v && *v > 0.0 ? std::min(*v, most) : fallback;
}
}  // namespace

FacebookDeviceLogin::FacebookDeviceLogin(FacebookGraphClient& graph, QStringList permissions, Done done)
    : graph_(graph), permissions_(std::move(permissions)), done_(std::move(done)) {}

FacebookDeviceLogin::~FacebookDeviceLogin() {
  // A finished login touches nothing: its session may be gone by now.
  if (finished_) return;
  finished_ = true;
  if (pollCall_) Scheduler::current().cancel(pollCall_);
  if (request_) graph_.cancel(request_);
  if (panel_) panel_->close();
}

QString FacebookDeviceLogin::applicationToken() const {
  return FacebookSettings::applicationId() + QLatin1Char('|') + FacebookSettings::clientToken();
}

void FacebookDeviceLogin::start() {
  if (FacebookSettings::applicationId().isEmpty() || FacebookSettings::clientToken().isEmpty()) {
    QPointer<FacebookDeviceLogin> self(this);
    MainThread::post([self] {
      if (!self) return;
      self->finish({std::nullopt, loginError(FacebookError::Kind::NotConfigured, "facebook error not configured",
                                             QStringLiteral("no Facebook application id or client token is set"))});
    });
    return;
  }
  sendAsApplication(QStringLiteral("device/login"), {QStringLiteral("scope"), permissions_.join(QLatin1Char(','))},
                    [this](const FacebookGraphClient::Response& answer) {
                      if (!answer.ok()) {
                        finish({std::nullopt, answer.error});
                        return;
                      }
                      codeReceived(answer.object);
                    });
}

void FacebookDeviceLogin::sendAsApplication(const QString& path, const FacebookGraphRequest::Field& field,
                                            std::function<void(const FacebookGraphClient::Response&)> handler) {
  // The application's own token (id and client token) rides in the form, never the URL.
  FacebookGraphRequest request =
      FacebookGraphRequest::post(path, {{QStringLiteral("access_token"), applicationToken()}, field});
  request.useSessionToken = false;
  request.fieldsCarrySecret = true;
  request_ = graph_.send(
      request,
      [this, handler = std::move(handler)](const FacebookGraphClient::Response& answer) {
        request_ = 0;
        handler(answer);
      },
      this);
}

void FacebookDeviceLogin::codeReceived(const QJsonObject& answer) {
  code_ = answer.value(QStringLiteral("code")).toString();
  const QString userCode = answer.value(QStringLiteral("user_code")).toString().simplified();
  if (code_.isEmpty() || userCode.isEmpty() || userCode.size() > 32) {
    finish({std::nullopt, loginError(FacebookError::Kind::Malformed, "facebook error malformed",
                                     QStringLiteral("device/login: no usable code in the answer"))});
    return;
  }
  interval_ = secondsOr(answer.value(QStringLiteral("interval")), kMaxInterval, kDefaultInterval);
  deadline_ = Scheduler::current().now() +
              secondsOr(answer.value(QStringLiteral("expires_in")), kMaxCodeLifetime, kDefaultLifetime);
  // The page's address comes from the network: only a web page is ever opened.
  const QUrl page(answer.value(QStringLiteral("verification_uri")).toString(), QUrl::StrictMode);
  page_ = LinkPolicy::openingFor(page) == LinkPolicy::Opening::Browser ? page : QUrl();
  if (page_.isEmpty()) Log::write(QStringLiteral("FacebookDeviceLogin: the verification page is not a web address"));

  panel_ = new FacebookLoginPanel(userCode, page_.toDisplayString());
  connect(panel_, &FacebookLoginPanel::openPageRequested, this, [this] { openPage(); });
  connect(panel_, &FacebookLoginPanel::cancelRequested, this, [this] { cancel(); });
  if (!panel_->present()) Log::write(QStringLiteral("FacebookDeviceLogin: no window to show the code in"));
  openPage();
  schedulePoll();
}

void FacebookDeviceLogin::openPage() {
  if (page_.isEmpty()) return;
  QPointer<FacebookDeviceLogin> self(this);
  UrlOpener::shared().openURL(page_, [self](const ToolOutcome& outcome) {
    if (!outcome.isFailure()) return;
    Log::write(QStringLiteral("FacebookDeviceLogin: the browser did not open the verification page: ") + outcome.detail);
    // The code still stands: the person can type the address shown themselves.
    if (!self || self->finished_) return;
    FailureAlert::show(text("link not available title"),
                       text("facebook login page not opened").arg(outcome.reason, self->page_.toDisplayString()));
  });
}

void FacebookDeviceLogin::schedulePoll() { scheduleStep(interval_, &FacebookDeviceLogin::poll); }

void FacebookDeviceLogin::scheduleStep(double seconds, void (FacebookDeviceLogin::*step)()) {
  QPointer<FacebookDeviceLogin> self(this);
  pollCall_ = Scheduler::current().callAfter(seconds, [self, step] {
    if (!self) return;
    self->pollCall_ = 0;
    if (self->finished_) return;
    if (Scheduler::current().now() >= self->deadline_) {
      // Trouble that lasted until the end is the reason, not an unconfirmed code.
      if (self->lastTrouble_) {
        self->finish({std::nullopt, self->lastTrouble_});
      } else {
        self->finish({std::nullopt, loginError(FacebookError::Kind::LoginRefused, "facebook error login expired",
                                               QStringLiteral("the login code expired unconfirmed"))});
      }
      return;
    }
    (self.data()->*step)();
  });
}

bool FacebookDeviceLogin::retriedAfterTrouble(const std::optional<FacebookError>& error,
                                              void (FacebookDeviceLogin::*step)()) {
  if (!error || !isTroubleOnTheWay(*error)) return false;
  Log::write(QStringLiteral("FacebookDeviceLogin: asking again later: ") + error->logText);
  lastTrouble_ = error;
  troubles_ = std::min(troubles_ + 1, 16);
  if (panel_) panel_->setTrouble(true);
  const double wait = std::max(interval_, std::min(interval_ * std::pow(kTroubleBackoff, troubles_), kMaxInterval));
  scheduleStep(wait, step);
  return true;
}

void FacebookDeviceLogin::poll() {
  sendAsApplication(QStringLiteral("device/login_status"), {QStringLiteral("code"), code_},
                    [this](const FacebookGraphClient::Response& answer) { pollAnswered(answer.object, answer.error); });
}

void FacebookDeviceLogin::pollAnswered(const QJsonObject& answer, const std::optional<FacebookError>& error) {
  if (retriedAfterTrouble(error, &FacebookDeviceLogin::poll)) return;
  // Facebook answered: the way is clear again.
  troubles_ = 0;
  lastTrouble_.reset();
  if (panel_) panel_->setTrouble(false);
  if (error) {
    if (error->subcode == kPendingSubcode) {
      schedulePoll();
      return;
    }
    if (error->subcode == kSlowDownSubcode) {
      interval_ = std::min(interval_ + 5.0, kMaxInterval);
      schedulePoll();
      return;
    }
    if (error->subcode == kCodeExpiredSubcode) {
      finish({std::nullopt, loginError(FacebookError::Kind::LoginRefused, "facebook error login expired", error->logText)});
      return;
    }
    FacebookError refused = *error;
    if (refused.kind == FacebookError::Kind::Graph || refused.kind == FacebookError::Kind::Expired ||
        refused.kind == FacebookError::Kind::Permission)
      refused.kind = FacebookError::Kind::LoginRefused;
    finish({std::nullopt, refused});
    return;
  }
  const QString accessToken = answer.value(QStringLiteral("access_token")).toString();
  if (accessToken.isEmpty()) {
    finish({std::nullopt, loginError(FacebookError::Kind::Malformed, "facebook error malformed",
                                     QStringLiteral("device/login_status: no token in the answer"))});
    return;
  }
  // 0 or nothing: a token without a known end.
  const QJsonValue lifetimeValue = answer.value(QStringLiteral("expires_in"));
  const std::optional<qint64> lifetime = OutsideNumber::integer(lifetimeValue, 0, kMaxTokenLifetime);
  if (!lifetime && !lifetimeValue.isUndefined() && !lifetimeValue.isNull())
    Log::write(QStringLiteral("device/login_status: the token's lifetime is no number of seconds we can use; its end is "
                              "left open"));
  grantedToken_ = accessToken;
  grantedExpires_ = lifetime.value_or(0) > 0 ? QDateTime::currentDateTimeUtc().addSecs(*lifetime) : QDateTime();
  readPermissions();
}

void FacebookDeviceLogin::readPermissions() {
  FacebookGraphRequest request = FacebookGraphRequest::get(QStringLiteral("me/permissions"));
  request.accessToken = grantedToken_;
  request_ = graph_.send(
      request,
      [this](const FacebookGraphClient::Response& answer) {
        request_ = 0;
        if (retriedAfterTrouble(answer.error, &FacebookDeviceLogin::readPermissions)) return;
        if (!answer.ok()) {
          finish({std::nullopt, answer.error});
          return;
        }
        FacebookTokenStore::Token token;
        token.accessToken = grantedToken_;
        token.expirationDate = grantedExpires_;
        for (const QJsonValue& entry : answer.object.value(QStringLiteral("data")).toArray()) {
          const QJsonObject grant = entry.toObject();
          if (grant.value(QStringLiteral("status")).toString() == QLatin1String("granted"))
            token.permissions.append(grant.value(QStringLiteral("permission")).toString());
        }
        finish({token, std::nullopt});
      },
      this);
}

void FacebookDeviceLogin::cancel() {
  if (finished_) return;
  finish({std::nullopt, loginError(FacebookError::Kind::Cancelled, "facebook error cancelled",
                                   QStringLiteral("the user closed the login"))});
}

void FacebookDeviceLogin::finish(Outcome outcome) {
  if (finished_) return;
  finished_ = true;
  if (pollCall_) Scheduler::current().cancel(pollCall_);
  pollCall_ = 0;
  if (request_) graph_.cancel(request_);
  request_ = 0;
  if (panel_) panel_->close();
  if (outcome.error) Log::write(QStringLiteral("FacebookDeviceLogin: ") + outcome.error->logText);
  Done done = std::move(done_);
  if (done) done(outcome);
}

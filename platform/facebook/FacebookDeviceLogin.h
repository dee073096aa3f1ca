// One login through Facebook's device flow, which needs no browser inside the
// application: ask Facebook for a code, show it (FacebookLoginPanel), open the
// verification page in the user's browser (only a web address passes LinkPolicy),
// then ask on Scheduler::current() at Facebook's interval whether the user has
// confirmed, until a token comes, the user or Facebook refuses, or the code expires.
// A poll that meets trouble on the way (no connection, no answer in time, an error
// page or an answer that is not Facebook's) is asked again later, each time waiting
// longer: only Facebook's own refusal or the code's end stops the person typing it.
// The granted permissions are read with the new token, as patiently. A browser that
// does not open the page is said in a FailureAlert over the code. `done` runs once,
// on the main thread, never inside start(); destroying the login stops it silently.
// Main thread only.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/facebook/FacebookError.h"
#include "platform/facebook/FacebookGraphClient.h"
#include "platform/facebook/FacebookLoginPanel.h"
#include "platform/facebook/FacebookTokenStore.h"


class FacebookDeviceLogin : public QObject {
  Q_OBJECT

 public:
  struct Outcome {
    std::optional<FacebookTokenStore::Token> token;
    std::optional<FacebookError> error;  // Kind::Cancelled when the user closed the panel
  };
  using Done = std::function<void(const Outcome&)>;

  // Facebook's answers to a poll while the user has not yet confirmed.
  static constexpr int kPendingSubcode = 1349174;
  static constexpr int kSlowDownSubcode = 1349172;
  static constexpr int kCodeExpiredSubcode = 1349152;
  // Used when Facebook gives no interval or lifetime; bounds on what it gives.
  static constexpr double kDefaultInterval = 5.0;
  static constexpr double kDefaultLifetime = 420.0;
  static constexpr double kMaxInterval = 60.0;
  // After trouble the wait doubles, from Facebook's interval up to kMaxInterval.
  static constexpr double kTroubleBackoff = 2.0;
  // No code is waited for longer than a day; a token said to last longer than ten
  // years has no end we can take for real.
  static constexpr double kMaxCodeLifetime = 86400.0;
  static constexpr qint64 kMaxTokenLifetime = 10LL * 365 * 86400;

  FacebookDeviceLogin(FacebookGraphClient& graph, QStringList permissions, Done done);
  ~FacebookDeviceLogin() override;

  void start();
  void cancel();
  // While the code is shown.
  FacebookLoginPanel* panel() const { return panel_.data(); }

 private:
  void codeReceived(const QJsonObject& answer);
  void poll();
  void pollAnswered(const QJsonObject& answer, const std::optional<FacebookError>& error);
  void readPermissions();
  void openPage();
  void schedulePoll();
  // Whether the answer is trouble on the way rather than Facebook's word; if so the
  // step runs again after a longer wait, or the login ends once the code is over.
  bool retriedAfterTrouble(const std::optional<FacebookError>& error, void (FacebookDeviceLogin::*step)());
  void scheduleStep(double seconds, void (FacebookDeviceLogin::*step)());
  void finish(Outcome outcome);
  QString applicationToken() const;
  void sendAsApplication(const QString& path, const FacebookGraphRequest::Field& field,
                         std::function<void(const FacebookGraphClient::Response&)> handler);

  FacebookGraphClient& graph_;
  QStringList permissions_;
  Done done_;
  QString code_;
  QUrl page_;
  double interval_ = kDefaultInterval;
  double deadline_ = 0.0;
  int troubles_ = 0;  // answers in a row that did not come from Facebook
  std::optional<FacebookError> lastTrouble_;
  QString grantedToken_;
  QDateTime grantedExpires_;
  int pollCall_ = 0;
  int request_ = 0;
  bool finished_ = false;
  QPointer<FacebookLoginPanel> panel_;
};

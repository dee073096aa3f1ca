// The application's Facebook login (the active session). It starts from the login
// kept in FacebookTokenStore; opening it without one runs a FacebookDeviceLogin
// for the permissions asked; reauthorising asks for more permissions the same way
// and keeps the present login when that fails. Its Graph client sends the token
// in a header. Closing forgets the token, on disk too, and so does a Graph answer
// that refuses it. Handlers run on the main thread, never inside the call that
// started them. Main thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/facebook/FacebookDeviceLogin.h"
#include "platform/facebook/FacebookError.h"
#include "platform/facebook/FacebookGraphClient.h"
#include "platform/facebook/FacebookTokenStore.h"

class FacebookSession : public QObject {
  Q_OBJECT

 public:
  enum class State { Created, CreatedTokenLoaded, Opening, Open, OpenTokenExtended, ClosedLoginFailed, Closed };
  using StateHandler = std::function<void(FacebookSession* session, State state, const std::optional<FacebookError>& error)>;
  using ReauthorizeHandler = std::function<void(FacebookSession* session, const std::optional<FacebookError>& error)>;

  static FacebookSession& activeSession();
  // Tests: the next activeSession() starts afresh from the token file.
  static void resetActiveSession();

  State state() const { return state_; }
  bool isOpen() const { return state_ == State::Open || state_ == State::OpenTokenExtended; }
  QStringList permissions() const { return token_ ? token_->permissions : QStringList(); }
  FacebookGraphClient& graph() { return graph_; }
  // The code panel of a login under way, else null.
  FacebookLoginPanel* loginPanel() const { return login_ ? login_->panel() : nullptr; }

  // Opens with the stored login when there is one, else (with allowLoginUI) through
  // a device login asking for `permissions`. Every handler given while it opens is
  // told the outcome: Open, or ClosedLoginFailed with the error (none when the user
  // cancelled, as when a login screen is closed).
  void openWithReadPermissions(const QStringList& permissions, bool allowLoginUI, StateHandler handler);
  // Asks for further permissions on an open session; on success the new login
  // replaces the old one. A failure (Kind::Cancelled too) leaves it as it was.
  void reauthorizeWithPublishPermissions(const QStringList& permissions, ReauthorizeHandler handler);
  void closeAndClearTokenInformation();
  // The Graph API refused the token: the login is forgotten.
  void tokenRejected();

 signals:
  // The session opened or closed (logged out, or its token refused): what a screen
  // offers for the login (Log out) follows it.
  void openChanged(bool open);

 private:
  void setState(State state);
  FacebookSession();
  QString accessToken() const { return token_ ? token_->accessToken : QString(); }
  void keep(const FacebookTokenStore::Token& token);
  void finishOpening(const FacebookDeviceLogin::Outcome& outcome);

  State state_ = State::Created;
  std::optional<FacebookTokenStore::Token> token_;
  FacebookGraphClient graph_;
  std::unique_ptr<FacebookDeviceLogin> login_;
  std::vector<StateHandler> openHandlers_;
};

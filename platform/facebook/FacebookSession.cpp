#include "platform/facebook/FacebookSession.h"

#include <QDateTime>

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/net/HttpClient.h"

namespace {
std::unique_ptr<FacebookSession>& activeSlot() {
  static std::unique_ptr<FacebookSession> session;
  return session;
}
}  // namespace

FacebookSession& FacebookSession::activeSession() {
  std::unique_ptr<FacebookSession>& slot = activeSlot();
  if (!slot) slot.reset(new FacebookSession());
  return *slot;
}

void FacebookSession::resetActiveSession() { activeSlot().reset(); }

FacebookSession::FacebookSession()
    : graph_([this] { return accessToken(); }, [this] { tokenRejected(); }, HttpClient::shared()) {
  token_ = FacebookTokenStore::load();
  if (token_ && !token_->isUsableAt(QDateTime::currentDateTimeUtc())) {
    Log::write(QStringLiteral("FacebookSession: the stored login has expired"));
    token_.reset();
    FacebookTokenStore::clear();
  }
  state_ = token_ ? State::CreatedTokenLoaded : State::Created;
}

void FacebookSession::keep(const FacebookTokenStore::Token& token) {
  token_ = token;
  QString error;
  if (!FacebookTokenStore::save(token, &error))
    Log::write(QStringLiteral("FacebookSession: the login is kept for this run only: %1").arg(error));
}

void FacebookSession::openWithReadPermissions(const QStringList& permissions, bool allowLoginUI, StateHandler handler) {
  if (handler) openHandlers_.push_back(std::move(handler));
  if (state_ == State::Opening) return;
  if (isOpen() || state_ == State::CreatedTokenLoaded) {
    if (!isOpen()) setState(State::Open);
    finishOpening({token_, std::nullopt});
    return;
  }
  if (!allowLoginUI) {
    FacebookError error;
    error.kind = FacebookError::Kind::Cancelled;
    error.logText = QStringLiteral("no stored login, and no login may be shown");
    finishOpening({std::nullopt, error});
    return;
  }
  setState(State::Opening);
  login_ = std::make_unique<FacebookDeviceLogin>(graph_, permissions, [this](const FacebookDeviceLogin::Outcome& outcome) {
    finishOpening(outcome);
  });
  login_->start();
}

void FacebookSession::finishOpening(const FacebookDeviceLogin::Outcome& outcome) {
  // The login object is in its own callback: it goes on a later turn.
  if (login_) login_.release()->deleteLater();
  std::optional<FacebookError> error = outcome.error;
  if (outcome.token) {
    if (!token_ || token_->accessToken != outcome.token->accessToken) keep(*outcome.token);
    if (!isOpen()) setState(State::Open);
    Log::write(QStringLiteral("FacebookSession: open"));
  } else {
    setState(State::ClosedLoginFailed);
    // A login the user cancelled is no error to show.
    if (error && error->kind == FacebookError::Kind::Cancelled) error.reset();
  }
  std::vector<StateHandler> handlers = std::move(openHandlers_);
  openHandlers_.clear();
  const State state = state_;
  QPointer<FacebookSession> self(this);
  MainThread::post([self, handlers, state, error] {
    if (!self) return;
    for (const StateHandler& handler : handlers) handler(self, state, error);
  });
}

void FacebookSession::reauthorizeWithPublishPermissions(const QStringList& permissions, ReauthorizeHandler handler) {
  QPointer<FacebookSession> self(this);
  if (login_) {
    FacebookError busy;
    busy.kind = FacebookError::Kind::Cancelled;
    busy.logText = QStringLiteral("a login is already under way");
    MainThread::post([self, handler, busy] {
      if (self && handler) handler(self, busy);
    });
    return;
  }
  QStringList wanted = permissions;
  for (const QString& held : this->permissions())
    if (!wanted.contains(held)) wanted.append(held);
  login_ = std::make_unique<FacebookDeviceLogin>(graph_, wanted, [this, self, handler](const FacebookDeviceLogin::Outcome& outcome) {
    login_.release()->deleteLater();
    if (outcome.token) {
      keep(*outcome.token);
      setState(State::OpenTokenExtended);
    }
    const std::optional<FacebookError> error = outcome.error;
    MainThread::post([self, handler, error] {
      if (self && handler) handler(self, error);
    });
  });
  login_->start();
}

void FacebookSession::closeAndClearTokenInformation() {
  login_.reset();
  openHandlers_.clear();
  token_.reset();
  if (!FacebookTokenStore::clear()) Log::write(QStringLiteral("FacebookSession: the stored login could not be removed"));
  setState(State::Closed);
}

void FacebookSession::setState(State state) {
  const bool wasOpen = isOpen();
  state_ = state;
  if (isOpen() != wasOpen) emit openChanged(isOpen());
}

void FacebookSession::tokenRejected() {
  if (!token_) return;
  Log::write(QStringLiteral("FacebookSession: Facebook no longer accepts the login; it is forgotten"));
  closeAndClearTokenInformation();
}

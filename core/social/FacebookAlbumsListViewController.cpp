#include "core/social/FacebookAlbumsListViewController.h"

#include "core/social/FacebookAlbumCell.h"
#include "core/social/FacebookAlbumViewController.h"
#include "core/social/FacebookPhotoBrowser.h"
#include "core/social/FacebookScreenStyle.h"
#include "platform/DeviceProfile.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"

namespace {
const QString kCellIdentifier = QStringLiteral("Cell");

QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }
bool onTablet() { return DeviceProfile::current().isTablet(); }

FacebookError malformedAnswer(const QString& logText) {
  FacebookError error;
  error.kind = FacebookError::Kind::Malformed;
  error.localizedDescription = localized("facebook error malformed");
  error.logText = logText;
  return error;
}
}  // namespace

FacebookAlbumsListViewController::FacebookAlbumsListViewController() = default;

FacebookAlbumsListViewController::~FacebookAlbumsListViewController() = default;

FacebookPhotoBrowser* FacebookAlbumsListViewController::browser() const {
  return qobject_cast<FacebookPhotoBrowser*>(navigationController());
}

void FacebookAlbumsListViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  View* root = view();
  root->setBackgroundColor(Qt::white);
  setTitle(localized("facebook photo browser title"));
  bar_ = FacebookScreenStyle::addBar(this, root);
  if (!onTablet()) {
    ImageButton* cancelButton = bar_->setRightButton(localized("Cancel"), NavigationBar::ButtonStyle::Bordered);
    cancelButton->setPressedByEscape(true);
    connect(cancelButton, &ImageButton::touchUpInside, this, [this] { cancel(); });
  }
  ImageButton* logoutButton = bar_->setLeftButton(localized("facebook disconnect"), NavigationBar::ButtonStyle::Bordered);
  connect(logoutButton, &ImageButton::touchUpInside, this, [this] { logout(); });
  FacebookScreenStyle::showWhileLoggedIn(logoutButton);

  const RectF bounds = root->bounds();
  tableView_ = new GridView(RectF(0.0f, NavigationBar::kHeight, bounds.width(), bounds.height() - NavigationBar::kHeight));
  tableView_->setBackgroundColor(Qt::white);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  root->addSubview(tableView_);
  bar_->raise();
}

void FacebookAlbumsListViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  FacebookScreenStyle::tintBar(bar_, this);
}

void FacebookAlbumsListViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (FacebookSession::activeSession().isOpen()) {
    loadFacebookData();
  } else {
    login();
  }
}

void FacebookAlbumsListViewController::login() {
  QPointer<FacebookAlbumsListViewController> self(this);
  FacebookSession::activeSession().openWithReadPermissions(
      {QStringLiteral("user_photos")}, true,
      [self](FacebookSession* session, FacebookSession::State state, const std::optional<FacebookError>& error) {
        if (self) self->sessionStateChanged(session, state, error);
      });
}

void FacebookAlbumsListViewController::sessionStateChanged(FacebookSession* session, FacebookSession::State state,
                                                           const std::optional<FacebookError>& error) {
  if (state == FacebookSession::State::ClosedLoginFailed || state == FacebookSession::State::Closed) {
    Log::write(QStringLiteral("FACEBOOK SESSION FAILED"));
    cancel();
    if (error) FacebookScreenStyle::showSessionError(*error);
    return;
  }
  if (session->isOpen()) {
    Log::write(QStringLiteral("FACEBOOK SESSION OPENED"));
    loadFacebookData();
  }
  if (error) {
    cancel();
    FacebookScreenStyle::showSessionError(*error);
  }
}

void FacebookAlbumsListViewController::loadFacebookData() {
  FacebookSession& session = FacebookSession::activeSession();
  if (!session.isOpen()) {
    login();
    return;
  }
  showOverlay();
  session.graph().sendForAllPages(
      FacebookGraphRequest::get(QStringLiteral("me/albums"), {{QStringLiteral("fields"), QStringLiteral("id,name,cover_photo")}}),
      [this](const FacebookGraphClient::Response& answer) { albumsLoaded(answer); }, this);
}

void FacebookAlbumsListViewController::albumsLoaded(const FacebookGraphClient::Response& answer) {
  if (!answer.ok()) {
    FacebookScreenStyle::showRequestError(*answer.error, this, kRequestErrorAlertTag);
    hideOverlay();
    return;
  }
  hideOverlay();
  albums_ = answer.object.value(QStringLiteral("data")).toArray();
  Log::write(QStringLiteral("FacebookAlbumsListViewController: %1 albums").arg(albums_.size()));
  if (!albums_.isEmpty()) {
    tableView_->reloadData();
    return;
  }
  auto* alert = new AlertView(localized("facebook no album title"), localized("facebook no album text"), this, QString(),
                              {localized("facebook disconnect"), localized("cancel")});
  alert->setTag(kNoAlbumAlertTag);
  alert->show();
}

void FacebookAlbumsListViewController::gridViewDidSelectItemAtIndex(GridView*, int index) {
  currentSelectedIndex_ = index;
  FacebookSession& session = FacebookSession::activeSession();
  if (!session.isOpen()) {
    // A login that succeeds lists the albums again.
    login();
    return;
  }
  const QString albumId = FacebookGraphClient::objectIdOf(albums_.at(index).toObject().value(QStringLiteral("id")));
  if (albumId.isEmpty()) {
    const FacebookError error = malformedAnswer(QStringLiteral("an album without a usable id"));
    Log::write(QStringLiteral("FacebookAlbumsListViewController: ") + error.logText);
    FacebookScreenStyle::showRequestError(error, this, kRequestErrorAlertTag);
    return;
  }
  showOverlay();
  session.graph().sendForAllPages(
      FacebookGraphRequest::get(albumId + QStringLiteral("/photos"),
                                {{QStringLiteral("fields"), QStringLiteral("id,picture,source")}}),
      [this](const FacebookGraphClient::Response& answer) { photosLoaded(answer); }, this);
}

void FacebookAlbumsListViewController::photosLoaded(const FacebookGraphClient::Response& answer) {
  if (!answer.ok()) {
    FacebookScreenStyle::showRequestError(*answer.error, this, kRequestErrorAlertTag);
    hideOverlay();
    return;
  }
  hideOverlay();
  QList<FacebookAlbumViewController::Photo> photos;
  for (const QJsonValue& item : answer.object.value(QStringLiteral("data")).toArray()) {
    const QJsonObject photo = item.toObject();
    photos.append({photo.value(QStringLiteral("picture")).toString(), photo.value(QStringLiteral("source")).toString()});
  }
  auto album = std::make_shared<FacebookAlbumViewController>(photos);
  album->setTitle(albums_.at(currentSelectedIndex_).toObject().value(QStringLiteral("name")).toString());
  if (navigationController()) navigationController()->pushViewController(album, true);
  tableView_->deselectItemAtIndex(currentSelectedIndex_, false);
  tableView_->reloadData();
}

void FacebookAlbumsListViewController::alertView(AlertView* alertView, int clickedButtonAtIndex) {
  if (alertView->tag() == kNoAlbumAlertTag) {
    if (clickedButtonAtIndex == 0) {
      logout();
    } else {
      cancel();
    }
  } else if (alertView->tag() == kRequestErrorAlertTag) {
    // A glitch on the way is no reason to forget the login: only Facebook's refusal
    // of the token is, and the session forgets it when that answer comes.
    cancel();
  }
}

void FacebookAlbumsListViewController::cancel() {
  FacebookPhotoBrowser* stack = browser();
  if (!stack) return;
  if (onTablet()) {
    if (FacebookPhotoBrowserDelegate* delegate = stack->delegate()) delegate->facebookPhotoBrowserShouldDismiss();
  } else {
    stack->dismissModalViewControllerAnimated(true);
  }
}

void FacebookAlbumsListViewController::logout() {
  FacebookSession::activeSession().closeAndClearTokenInformation();
  cancel();
}

int FacebookAlbumsListViewController::numberOfItemsInGridView(GridView*) { return static_cast<int>(albums_.size()); }

SizeF FacebookAlbumsListViewController::portraitGridCellSizeForGridView(GridView* gridView) {
  return SizeF(gridView->frame().width(), FacebookAlbumCell::kRowHeight);
}

GridViewCell* FacebookAlbumsListViewController::gridViewCellForItemAtIndex(GridView* gridView, int index) {
  auto* cell = static_cast<FacebookAlbumCell*>(gridView->dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = new FacebookAlbumCell(RectF(0.0f, 0.0f, gridView->frame().width(), FacebookAlbumCell::kRowHeight),
                                          kCellIdentifier);
  const QJsonObject album = albums_.at(index).toObject();
  cell->setName(album.value(QStringLiteral("name")).toString());
  cell->setFacebookImageId(FacebookGraphClient::objectIdOf(album.value(QStringLiteral("cover_photo"))));
  return cell;
}

void FacebookAlbumsListViewController::showOverlay() {
  FacebookScreenStyle::showProgress(overlay_, view(), localized("loading"));
}

void FacebookAlbumsListViewController::hideOverlay() { FacebookScreenStyle::hideProgress(overlay_); }

#include "core/social/FacebookPostViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include "core/library/LibraryManager.h"
#include "core/library/PngEncoder.h"
#include "core/social/FacebookPostDraft.h"
#include "core/social/FacebookScreenStyle.h"
#include "core/social/FacebookViewController.h"
#include "platform/DeviceProfile.h"
#include "platform/ImageLoader.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/facebook/FacebookSettings.h"
#include "platform/net/ImageDownloadCache.h"

namespace {
const QColor kBackground(237, 239, 244);
const QColor kSoftText(110, 116, 128);
constexpr float kMargin = 12.0f;
constexpr float kGap = 12.0f;

QString localized(const char* key) { return LocalizedTexts::text(QString::fromLatin1(key)); }

QLabel* addLabel(View* root, const RectF& frame, int pixelSize, bool bold, const QColor& color) {
  auto* label = new QLabel;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setGeometry(int(frame.x()), int(frame.y()), int(frame.width()), int(frame.height()));
  root->addSubview(label);
  return label;
}

const char* kFieldStyle =
    "background: white; color: #1d2129; border: 1px solid #c9ccd3; border-radius: 6px; padding: 4px 6px;"
    " font-family: 'DejaVu Sans'; font-size: 15px;";

QString encoded(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }
}  // namespace

FacebookPostViewController::FacebookPostViewController(const QString& nibName) : ViewController(nibName) {
  setTitle(localized("facebook title"));
}

FacebookPostViewController::~FacebookPostViewController() = default;

FacebookViewController* FacebookPostViewController::stack() const {
  return qobject_cast<FacebookViewController*>(navigationController());
}

bool FacebookPostViewController::postsResult() const {
  return stack() && stack()->photoType() == QLatin1String("old");
}

void FacebookPostViewController::loadInterface(const QString&, View* root) {
  const bool tablet = DeviceProfile::current().isTablet();
  const float width = root->bounds().width();
  root->setBackgroundColor(kBackground);
  bar_ = FacebookScreenStyle::addBar(this, root);

  const SizeF preview = tablet ? SizeF(110.0f, 165.0f) : SizeF(80.0f, 120.0f);
  const float top = NavigationBar::kHeight + 10.0f;
  const float textWidth = width - 2.0f * kMargin - preview.width - kGap;
  accountTitle_ = addLabel(root, RectF(kMargin, top, textWidth, 18.0f), 13, false, kSoftText);
  userImage_ = new ImageView;
  userImage_->setFrame(RectF(kMargin, top + 24.0f, 50.0f, 50.0f));
  userImage_->setContentMode(ContentMode::ScaleAspectFill);
  userImage_->setBackgroundColor(QColor(200, 204, 212));
  root->addSubview(userImage_);
  accountLabel_ = addLabel(root, RectF(kMargin + 58.0f, top + 24.0f, textWidth - 58.0f, 50.0f), 16, true, Qt::black);
  accountLabel_->setWordWrap(true);

  imagePreview_ = new ImageView;
  imagePreview_->setFrame(RectF(width - kMargin - preview.width, top, preview.width, preview.height));
  imagePreview_->setContentMode(ContentMode::ScaleAspectFit);
  root->addSubview(imagePreview_);

  float y = top + preview.height + kGap;
  whosField_ = new QLineEdit;
  whosField_->setStyleSheet(QString::fromLatin1(kFieldStyle));
  whosField_->setGeometry(int(kMargin), int(y), int(width - 2.0f * kMargin), 36);
  root->addSubview(whosField_);
  y += 36.0f + 8.0f;

  const float messageHeight = tablet ? 220.0f : 110.0f;
  messageField_ = new TextViewWithPlaceholder;
  messageField_->setStyleSheet(QString::fromLatin1(kFieldStyle));
  messageField_->setGeometry(int(kMargin), int(y), int(width - 2.0f * kMargin), int(messageHeight));
  root->addSubview(messageField_);
  y += messageHeight + kGap;

  postButton_ = new ImageButton;
  postButton_->setFrame(RectF(kMargin, y, width - 2.0f * kMargin, 44.0f));
  postButton_->setBackgroundColor(FacebookScreenStyle::facebookBlue());
  postButton_->setCornerRadius(6.0f);
  root->addSubview(postButton_);
  connect(postButton_, &ImageButton::touchUpInside, this, [this] { send(); });
}

void FacebookPostViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (!bar_) loadInterface(nibName(), view());
  ImageButton* cancelButton = bar_->setLeftButton(localized("cancel"), NavigationBar::ButtonStyle::Bordered);
  cancelButton->setPressedByEscape(true);
  connect(cancelButton, &ImageButton::touchUpInside, this, [this] { cancel(); });
  ImageButton* logoutButton = bar_->setRightButton(localized("facebook disconnect"), NavigationBar::ButtonStyle::Bordered);
  connect(logoutButton, &ImageButton::touchUpInside, this, [this] { logout(); });
  FacebookScreenStyle::showWhileLoggedIn(logoutButton);

  accountTitle_->setText(localized("facebook account"));
  accountLabel_->setText(QString());
  postButton_->setTitle(localized("facebook post button"));
  messageField_->setPlaceholder(localized("facebook message placeholder"));
  whosField_->setPlaceholderText(localized("facebook who's placeholder"));
  connect(whosField_, &QLineEdit::textChanged, this, [this] { keepDraft(); });
  connect(messageField_, &QPlainTextEdit::textChanged, this, [this] { keepDraft(); });
}

QString FacebookPostViewController::draftKey() const {
  return FacebookPostDraft::pictureKey(stack() ? stack()->userInfo() : QString(), stack() ? stack()->photoType() : QString());
}

void FacebookPostViewController::keepDraft() {
  if (restoringDraft_ || !whosField_ || !messageField_) return;
  FacebookPostDraft::keep(draftKey(), {messageField_->toPlainText(), whosField_->text()});
}

void FacebookPostViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  FacebookScreenStyle::tintBar(bar_, this);
  // What was typed for this picture and not posted yet is back in the fields.
  if (whosField_ && messageField_ && whosField_->text().isEmpty() && messageField_->toPlainText().isEmpty()) {
    const FacebookPostDraft draft = FacebookPostDraft::kept(draftKey());
    restoringDraft_ = true;
    whosField_->setText(draft.person);
    messageField_->setPlainText(draft.message);
    restoringDraft_ = false;
  }
  // The stack loads this screen before the result screen names the entry.
  if (stack() && !stack()->picture().isNull()) {
    imagePreview_->setImage(stack()->picture());
    return;
  }
  const QString name = stack() ? stack()->userInfo() : QString();
  LibraryManager& library = LibraryManager::sharedManager();
  imagePreview_->setImage(postsResult() ? library.getOldThumbnailForName(name) : library.getOriginalThumbnailForName(name));
}

void FacebookPostViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (FacebookSession::activeSession().isOpen()) {
    activeUI();
  } else {
    postButton_->setEnabled(false);
    login();
  }
}

void FacebookPostViewController::viewDidUnload() {
  ViewController::viewDidUnload();
  bar_ = nullptr;
  accountTitle_ = nullptr;
  accountLabel_ = nullptr;
  userImage_ = nullptr;
  imagePreview_ = nullptr;
  messageField_ = nullptr;
  whosField_ = nullptr;
  postButton_ = nullptr;
}

void FacebookPostViewController::login() {
  QPointer<FacebookPostViewController> self(this);
  FacebookSession::activeSession().openWithReadPermissions(
      {}, true, [self](FacebookSession* session, FacebookSession::State state, const std::optional<FacebookError>& error) {
        if (self) self->sessionStateChanged(session, state, error);
      });
}

void FacebookPostViewController::sessionStateChanged(FacebookSession* session, FacebookSession::State state,
                                                     const std::optional<FacebookError>& error) {
  const bool closed = state == FacebookSession::State::ClosedLoginFailed || state == FacebookSession::State::Closed;
  if (closed) Log::write(QStringLiteral("FACEBOOK SESSION FAILED"));
  if (!closed && session->isOpen()) {
    Log::write(QStringLiteral("FACEBOOK SESSION OPENED"));
    activeUI();
  }
  if (error) FacebookScreenStyle::showSessionError(*error);
  if (closed || error) cancel();
}

void FacebookPostViewController::activeUI() {
  retreiveAccountName();
  if (whosField_) whosField_->setFocus();
  if (postButton_) postButton_->setEnabled(true);
}

void FacebookPostViewController::retreiveAccountName() {
  Log::write(QStringLiteral("restreive"));
  FacebookSession& session = FacebookSession::activeSession();
  if (!session.isOpen()) {
    login();
    return;
  }
  QPointer<FacebookPostViewController> self(this);
  session.graph().send(
      FacebookGraphRequest::get(QStringLiteral("me"), {{QStringLiteral("fields"), QStringLiteral("name")}}),
      [self](const FacebookGraphClient::Response& answer) {
        Log::write(answer.error ? answer.error->logText : QStringLiteral("(null)"));
        if (!self) return;
        if (!answer.ok()) {
          // A login Facebook no longer takes is worth a word: the next post logs in again.
          if (answer.error->kind == FacebookError::Kind::Expired) FacebookScreenStyle::showSessionError(*answer.error);
          return;
        }
        if (self->accountLabel_) self->accountLabel_->setText(answer.object.value(QStringLiteral("name")).toString());
      },
      this);
  // The picture's address is read as data: the token stays in the header and never
  // follows a redirect to the picture host.
  session.graph().send(FacebookGraphRequest::get(QStringLiteral("me/picture"), {{QStringLiteral("type"), QStringLiteral("normal")},
                                                                               {QStringLiteral("redirect"), QStringLiteral("false")}}),
                       [self](const FacebookGraphClient::Response& answer) {
                         if (!self || !answer.ok() || !self->userImage_) return;
                         const QUrl url(answer.object.value(QStringLiteral("data")).toObject().value(QStringLiteral("url")).toString());
                         if (!url.isEmpty()) ImageDownloadCache::shared().setImageOf(self->userImage_, url);
                       },
                       this);
}

void FacebookPostViewController::send() {
  if (sending_) return;
  FacebookSession& session = FacebookSession::activeSession();
  if (session.permissions().contains(QStringLiteral("publish_actions"))) {
    publish();
    return;
  }
  QPointer<FacebookPostViewController> self(this);
  session.reauthorizeWithPublishPermissions(
      {QStringLiteral("publish_actions"), QStringLiteral("user_photos")},
      [self](FacebookSession*, const std::optional<FacebookError>& error) {
        if (!self) return;
        if (!error) {
          self->send();
          return;
        }
        // The screen stays; a refusal other than the user's own closing is told.
        if (error->kind != FacebookError::Kind::Cancelled) FacebookScreenStyle::showSessionError(*error);
      });
}

void FacebookPostViewController::showPictureError(const QString& logText) {
  Log::write(QStringLiteral("FacebookPostViewController: ") + logText);
  FacebookScreenStyle::showPostError(localized("facebook error picture"));
}

void FacebookPostViewController::publish() {
  if (whosField_) whosField_->clearFocus();
  if (messageField_) messageField_->clearFocus();
  const QString name = stack() ? stack()->userInfo() : QString();
  QByteArray picture;
  if (stack() && !stack()->picture().isNull()) {
    // Not in the library as shown: the picture itself goes up.
    picture = PngEncoder::encode(stack()->picture());
    if (picture.isEmpty()) {
      showPictureError(QStringLiteral("the picture to post could not be encoded"));
      return;
    }
  } else {
    if (!LibraryManager::isValidName(name)) {
      showPictureError(QStringLiteral("no library entry to post"));
      return;
    }
    LibraryManager& library = LibraryManager::sharedManager();
    const QString path = postsResult() ? library.getOldPathForName(name) : library.getOriginalPathForName(name);
    const RegularFileRead file =
        RegularFile::read(path, ImageLoader::kMaxFileBytes, RegularFile::NoLinks | RegularFile::OwnedOnly);
    if (!file.ok() || !ImageLoader::loadFromData(file.data, path).ok()) {
      showPictureError(file.ok() ? QStringLiteral("%1 is not a picture").arg(path) : file.error);
      return;
    }
    picture = file.data;
  }
  // What the action will say is taken now: the user may change the fields no more.
  postedMessage_ = messageField_ ? messageField_->toPlainText() : QString();
  postedPerson_ = whosField_ ? whosField_->text() : QString();
  draftKey_ = draftKey();

  FacebookScreenStyle::showProgress(overlay_, stack() ? stack()->view() : view(), localized("sending image"));
  sending_ = true;
  FacebookGraphRequest upload;
  upload.method = "POST";
  upload.path = QStringLiteral("me/photos");
  upload.fields = {{QStringLiteral("message"), postedMessage_}};
  const QString fileName = LibraryManager::isValidName(name) ? name : QStringLiteral("Tarvek");
  upload.file = FacebookGraphRequest::File{QStringLiteral("picture"), fileName + QStringLiteral(".png"), "image/png", picture};
  upload.timeoutMs = FacebookGraphClient::kUploadTimeoutMs;
  // The post goes on after the screen has closed: each step keeps the screen alive.
  std::shared_ptr<ViewController> keep = shared_from_this();
  FacebookSession::activeSession().graph().send(upload, [this, keep](const FacebookGraphClient::Response& answer) {
    uploadFinished(answer);
  });
}

void FacebookPostViewController::uploadFinished(const FacebookGraphClient::Response& answer) {
  sending_ = false;
  // A failed post keeps its draft for the next opening; one that went up forgets it.
  if (answer.ok()) {
    FacebookPostDraft::posted(draftKey_, {postedMessage_, postedPerson_});
  } else {
    FacebookScreenStyle::showPostError(answer.error->localizedDescription);
  }
  FacebookScreenStyle::hideProgress(overlay_);
  cancel();
  const QString photoId = answer.ok() ? FacebookGraphClient::objectIdOf(answer.object.value(QStringLiteral("id"))) : QString();
  if (!photoId.isEmpty()) readUploadedPhoto(photoId);
}

void FacebookPostViewController::readUploadedPhoto(const QString& photoId) {
  std::shared_ptr<ViewController> keep = shared_from_this();
  FacebookSession::activeSession().graph().send(
      FacebookGraphRequest::get(photoId, {{QStringLiteral("fields"), QStringLiteral("source,link")}}),
      [this, keep](const FacebookGraphClient::Response& photo) {
        // A failure is in the log; the user has left the screen by now.
        if (!photo.ok()) return;
        postOpenGraphActionWithPhotoURL(photo.object.value(QStringLiteral("source")).toString(),
                                        photo.object.value(QStringLiteral("link")).toString());
      });
}

void FacebookPostViewController::postOpenGraphActionWithPhotoURL(const QString& photoURL, const QString& link) {
  std::shared_ptr<ViewController> keep = shared_from_this();
  FacebookSession::activeSession().graph().send(
      FacebookGraphRequest::post(QStringLiteral("me/%1:%2").arg(QLatin1String(kNamespace), QLatin1String(kAction)),
                                 actionFields(postedPerson_, postedMessage_, photoURL, link)),
      [keep](const FacebookGraphClient::Response& action) {
        Log::write(action.ok() ? QStringLiteral("open graph ok") : action.error->logText);
      });
}

QString FacebookPostViewController::personObjectForPerson(const QString& person, const QString& message,
                                                          const QString& imageURL, const QString& link) {
  const QString who = person.isEmpty() ? QStringLiteral("someone") : person;
  const QString query = QStringLiteral("/repeater.php?fb:app_id=%1&og:type=%2&og:title=%3&og:description=%4&og:image=%5&url=%6")
                            .arg(encoded(FacebookSettings::applicationId()),
                                 encoded(QStringLiteral("%1:%2").arg(QLatin1String(kNamespace), QLatin1String(kObjectType))),
                                 encoded(who), encoded(message), encoded(imageURL), encoded(link));
  return FacebookSettings::objectServer().toString() + query;
}

QList<QPair<QString, QString>> FacebookPostViewController::actionFields(const QString& person, const QString& message,
                                                                       const QString& imageURL, const QString& link) {
  QList<QPair<QString, QString>> fields{{QStringLiteral("person"), personObjectForPerson(person, message, imageURL, link)}};
  if (!imageURL.isEmpty()) {
    QJsonObject image;
    image.insert(QStringLiteral("url"), imageURL);
    fields.append({QStringLiteral("image"), QString::fromUtf8(QJsonDocument(QJsonArray{image}).toJson(QJsonDocument::Compact))});
  }
  return fields;
}

void FacebookPostViewController::cancel() {
  ViewController* presented = navigationController() ? static_cast<ViewController*>(navigationController()) : this;
  if (presented->presentingViewController()) presented->dismissModalViewControllerAnimated(true);
}

void FacebookPostViewController::logout() {
  FacebookSession::activeSession().closeAndClearTokenInformation();
  cancel();
}

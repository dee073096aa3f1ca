// Posting a library entry's picture to Facebook as a person does it: the screen
// presented over a host, real clicks and keys, the fake Graph server receiving the
// upload and the Open Graph action, on virtual time. Screens are rendered to
// $TARVEK_RENDER_DIR when set.
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "FacebookTestSupport.h"
#include "core/social/FacebookPostViewController.h"
#include "core/social/FacebookViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/facebook/FacebookLoginPanel.h"
#include "platform/facebook/FacebookSettings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/RealInput.h"

namespace {

using RealInput::click;

// Reads a whole file; a missing or unreadable file gives empty bytes, so comparing with them then
// fails.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixture holding one library entry and the posting screen's stack, with helpers to present it and
// type into it.
class PostTest : public FacebookTest {
 protected:
  void SetUp() override {
    FacebookTest::SetUp();
    // The entry's two pictures get distinct colours so a preview tells them apart. The tests read
    // the first as "original" and the second as "old".
    entry_ = LibraryManager::sharedManager().saveNewPhotoWithNormal(Image(colored(QColor(30, 90, 200))),
                                                                     Image(colored(QColor(220, 140, 40))));
    // entry_ is the entry's name, used in its file paths.
    ASSERT_FALSE(entry_.isEmpty());
  }
  static QImage colored(const QColor& color) {
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
  }
  QString entryFile(const char* folder) const {
    // documentsFolder/<folder>/<entry>.png, the folder being "old" or "original".
    return LibraryManager::sharedManager().documentsFolder() + QStringLiteral("/%1/%2.png").arg(folder, entry_);
  }
  // A login kept from an earlier run, with these permissions.
  void storeLogin(const QStringList& permissions) {
    FacebookTokenStore::Token stored;
    stored.accessToken = "EAAKeptToken77";
    stored.permissions = permissions;
    ASSERT_TRUE(FacebookTokenStore::save(stored));
    // The fake server accepts the kept token with the same permissions, so the screen starts
    // logged in.
    graph_.acceptToken(stored.accessToken, permissions);
    // Dropped so the screen's session is built from the stored token.
    FacebookSession::resetActiveSession();
  }
  // Presents the posting screen over a host, as the result screen does.
  FacebookPostViewController* openPosting(const char* profile, const QString& photoType) {
    useProfile(profile);
    showStack(screen("result"));
    stack_ = FacebookViewController::facebook();
    stack_->setUserInfo(entry_);
    // The photo type picks which of the entry's pictures the screen previews and sends.
    stack_->setPhotoType(photoType);
    // The tablet shows the screen as a form sheet.
    if (DeviceProfile::current().isTablet()) stack_->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    window_->rootViewController()->presentModalViewController(stack_, false);
    settle();
    advance(0.3);
    // Null when the stack's top is not the posting screen.
    return dynamic_cast<FacebookPostViewController*>(stack_->topViewController());
  }
  // Clicks into the field and types, a line break with the Return key.
  static void type(QWidget* field, const QString& text) {
    click(field);
    // Typing needs the field to hold focus after a real click.
    ASSERT_EQ(QApplication::focusWidget(), field) << "the field takes no focus";
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
      // A Return between lines, so "a\nb" types a, Return, b.
      if (i > 0) QTest::keyClick(field, Qt::Key_Return);
      QTest::keyClicks(field, lines[i]);
    }
  }
  // Whether the field shows anything in the placeholder's grey.
  static bool showsPlaceholderGrey(QWidget* field) {
    // Renders the field at scale 1 and looks for any pixel of exactly light grey, the
    // placeholder's colour.
    const QImage shown = AppWindow::renderImage(field, 1.0f).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixelColor(x, y) == QColor(Qt::lightGray)) return true;
    return false;
  }
  // Shown while the posting stack is still presented over the host.
  bool postingShown() const { return stack_ && stack_->presentingViewController() != nullptr; }
  // Post asks for a login that may publish; once granted, the picture goes up with
  // the new token and the screen closes.
  void postThroughALogin(FacebookPostViewController* post) {
    click(post->postButton());
    settle();
    ASSERT_NE(session().loginPanel(), nullptr);
    // The new login asks for the publish permission.
    EXPECT_TRUE(graph_.requestedScope().contains("publish_actions"));
    passLoginPolls(3);
    settle();
    advance(0.5);
    // Exactly one upload after the login.
    EXPECT_EQ(graph_.graphRequestCount("me/photos"), 1);
    // The upload carries the newest token the server handed out, the one from this login.
    EXPECT_EQ(graph_.lastUpload().header("authorization"), "Bearer " + graph_.tokens().last().toUtf8());
    EXPECT_FALSE(postingShown());
  }
  // The action's person page, read back into its query values.
  QUrlQuery actionPersonQuery() const {
    // The "person" field is a URL. Its query is reparsed fully encoded, so each value decodes
    // exactly once.
    const QUrl person(graph_.lastAction().form.value("person"));
    return QUrlQuery(person.query(QUrl::FullyEncoded));
  }

  QString entry_;
  std::shared_ptr<FacebookViewController> stack_;
};

class PostOnDevice : public PostTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PostOnDevice, TheResultGoesUpWholeWithItsMessageAndTheActionNamesThePerson) {
  const char* profile = GetParam();
  // Both permissions kept, so Post needs no new login.
  storeLogin({"user_photos", "publish_actions"});
  // The entry's bytes before posting, for the upload and the last checks.
  const QByteArray result = fileBytes(entryFile("old"));
  const QByteArray original = fileBytes(entryFile("original"));
  FacebookPostViewController* post = openPosting(profile, "old");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->navigationBar()->title(), LocalizedTexts::text("facebook title"));
  // The account name and picture come from the fake server's profile.
  EXPECT_EQ(post->accountLabel()->text(), "Ada Example");
  EXPECT_EQ(post->userImage()->image().bitmap().pixelColor(5, 5), QColor(90, 120, 200));
  // "old" previews the entry's second picture.
  EXPECT_EQ(post->imagePreview()->image().bitmap().pixelColor(10, 10), QColor(220, 140, 40)) << "the result's thumbnail";
  EXPECT_TRUE(post->postButton()->isEnabled());
  // Each control must lie wholly inside the window, where real clicks can reach it.
  for (QWidget* w : {static_cast<QWidget*>(post->whosField()), static_cast<QWidget*>(post->messageField()),
                     static_cast<QWidget*>(post->postButton()), static_cast<QWidget*>(post->navigationBar()->leftButton()),
                     static_cast<QWidget*>(post->navigationBar()->rightButton())})
    EXPECT_TRUE(RealInput::wholeWithinReach(w)) << w->metaObject()->className();
  render(QStringLiteral("facebook-post-empty-%1").arg(profile));

  // Characters that must be escaped in a URL, and a line break in the message.
  const QString person = "Ada & Bob = #1";
  const QString message = "Look: 100% round & happy? #fat=yes\nbye";
  type(post->whosField(), person);
  type(post->messageField(), message);
  EXPECT_FALSE(post->messageField()->shouldDrawPlaceholder());
  render(QStringLiteral("facebook-post-%1").arg(profile));

  // Keeps the upload's answer back long enough to see the waiting overlay.
  graph_.setUploadDelay(0.3);  // slow enough to see the wait
  click(post->postButton());
  // The overlay is up at once after the click.
  ASSERT_NE(post->progressOverlay(), nullptr);
  EXPECT_TRUE(post->progressOverlay()->isVisible());
  EXPECT_EQ(post->progressOverlay()->labelText(), LocalizedTexts::text("sending image"));
  clock_.advance(ProgressOverlay::kFadeDuration + 0.1);  // faded in; the answer is not read yet
  render(QStringLiteral("facebook-post-sending-%1").arg(profile));
  settle();
  advance(0.5);

  // The picture arrived byte for byte, with the message; the screen has closed.
  const FakeHttpServer::Request upload = graph_.lastUpload();
  // The "old" picture went up unchanged, as it is on disk.
  EXPECT_EQ(upload.parts.value("picture").content, result);
  EXPECT_EQ(upload.form.value("message"), message);
  // No new login was needed: the kept token went with the upload.
  EXPECT_EQ(upload.header("authorization"), "Bearer EAAKeptToken77");
  EXPECT_FALSE(postingShown());
  EXPECT_EQ(shownAlert(), nullptr);

  // Then the action: the person page with each value escaped, and the picture.
  ASSERT_TRUE(waitUntil([&] { return !graph_.lastAction().form.isEmpty(); }));
  const QString personPage = graph_.lastAction().form.value("person");
  // The person page begins with the object server and its app id.
  EXPECT_TRUE(personPage.startsWith(graph_.objectServer() + "/repeater.php?fb:app_id=")) << personPage.toStdString();
  // Each special character is percent-escaped: space as %20, & as %26, = as %3D and # as %23.
  EXPECT_TRUE(personPage.contains("og:title=Ada%20%26%20Bob%20%3D%20%231")) << personPage.toStdString();
  const QUrlQuery query = actionPersonQuery();
  EXPECT_EQ(query.queryItemValue("fb:app_id", QUrl::FullyDecoded), FakeGraphServer::kAppId);
  EXPECT_EQ(query.queryItemValue("og:type", QUrl::FullyDecoded), "tarvek:person");
  EXPECT_EQ(query.queryItemValue("og:title", QUrl::FullyDecoded), person);
  EXPECT_EQ(query.queryItemValue("og:description", QUrl::FullyDecoded), message);
  EXPECT_EQ(query.queryItemValue("og:image", QUrl::FullyDecoded), graph_.uploadedPhotoSource());
  EXPECT_EQ(query.queryItemValue("url", QUrl::FullyDecoded), graph_.uploadedPhotoLink());
  // Six values in all, no stray ones split off from escaped text.
  EXPECT_EQ(query.queryItems().size(), 6);
  // "image" is a JSON array holding one object, the uploaded picture's address.
  const QJsonArray image = QJsonDocument::fromJson(graph_.lastAction().form.value("image").toUtf8()).array();
  ASSERT_EQ(image.size(), 1);
  EXPECT_EQ(image.first().toObject().value("url").toString(), graph_.uploadedPhotoSource());

  // The entry is as it was.
  EXPECT_EQ(fileBytes(entryFile("old")), result);
  EXPECT_EQ(fileBytes(entryFile("original")), original);
}

INSTANTIATE_TEST_SUITE_P(Devices, PostOnDevice, ::testing::Values("phone", "tablet"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(PostTest, TheOriginalGoesUpWhenShownAndAnEmptyPersonIsSomeone) {
  storeLogin({"user_photos", "publish_actions"});
  FacebookPostViewController* post = openPosting("phone", "original");
  ASSERT_NE(post, nullptr);
  // "original" previews the entry's first picture.
  EXPECT_EQ(post->imagePreview()->image().bitmap().pixelColor(10, 10), QColor(30, 90, 200));
  click(post->postButton());
  settle();
  advance(0.5);
  EXPECT_EQ(graph_.lastUpload().parts.value("picture").content, fileBytes(entryFile("original")));
  // An empty message goes up as an empty field.
  EXPECT_EQ(graph_.lastUpload().form.value("message"), "");
  ASSERT_TRUE(waitUntil([&] { return !graph_.lastAction().form.isEmpty(); }));
  // An empty person is named "someone".
  EXPECT_EQ(actionPersonQuery().queryItemValue("og:title", QUrl::FullyDecoded), "someone");
}

TEST_F(PostTest, WithoutThePublishPermissionTheUserIsAskedFirst) {
  // Without publish_actions, Post must ask for a new login first.
  storeLogin({"user_photos"});
  FacebookPostViewController* post = openPosting("phone", "old");
  ASSERT_NE(post, nullptr);

  // Refused on Facebook: nothing is sent, the screen stays and says why.
  graph_.setLoginEnd(FakeGraphServer::LoginEnd::Refused);
  click(post->postButton());
  settle();
  ASSERT_NE(session().loginPanel(), nullptr);
  passLoginPolls(3);
  // The refused login is told over the posting screen.
  AlertView* refused = shownAlert();
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->title(), "Error");
  click(refused->buttonAtIndex(refused->cancelButtonIndex()));
  advance(0.5);
  // A refused login keeps the screen, sends nothing and leaves Post usable.
  EXPECT_TRUE(postingShown());
  EXPECT_EQ(graph_.graphRequestCount("me/photos"), 0);
  EXPECT_TRUE(post->postButton()->isEnabled());

  // Granted: the post follows by itself.
  graph_.setLoginEnd(FakeGraphServer::LoginEnd::Granted);
  // This time the login is granted, and the post goes without another click.
  postThroughALogin(post);
}

TEST_F(PostTest, AFailedUploadIsToldTheScreenClosesAndTheEntryStays) {
  // The upload's failing answer and the text key its alert must show; null where only a non-empty
  // message is checked.
  struct Case {
    const char* name;
    FakeHttpServer::Response answer;
    const char* textKey;
  };
  using R = FakeHttpServer::Response;
  const Case cases[] = {
      {"server error", R::withStatus(502, "<html>Bad gateway</html>"), nullptr},
      {"expired login", R::json(FakeGraphServer::graphError(190, 463, "Session has expired"), 400),
       "facebook error expired"},
      {"no permission", R::json(FakeGraphServer::graphError(200, 0, "Permissions error"), 403),
       "facebook error permission"},
      {"too slow", R::slow(5.0), "facebook error timeout"},
      {"malformed", R::json("{\"id\": "), "facebook error malformed"},
  };
  const QByteArray result = fileBytes(entryFile("old"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The short time limit only for the slow answer.
    HttpClient::shared().setMaxTimeoutMs(QString(c.name) == "too slow" ? 400 : 0);
    // Stored again each round, so even the expired case starts with a kept login.
    storeLogin({"user_photos", "publish_actions"});
    graph_.fail("me/photos", c.answer);
    FacebookPostViewController* post = openPosting("phone", "old");
    ASSERT_NE(post, nullptr);
    click(post->postButton());
    settle();
    advance(0.5);
    // A failed upload closes the screen; only the alert stays.
    EXPECT_FALSE(postingShown());
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Error");
    if (c.textKey) {
      EXPECT_EQ(alert->message(), LocalizedTexts::text(c.textKey));
    }
    EXPECT_FALSE(alert->message().isEmpty());
    // The alert's cancel button reads "dismiss".
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), LocalizedTexts::text("dismiss"));
    click(alert->buttonAtIndex(alert->cancelButtonIndex()));
    advance(0.5);
    // No Open Graph action follows a failed upload.
    EXPECT_EQ(graph_.graphRequestCount("me/tarvek:make_fat"), 0);
    EXPECT_EQ(fileBytes(entryFile("old")), result);
    // Cleared at the end so the next round's upload is answered as set.
    graph_.clearFailures();
  }
}

TEST_F(PostTest, WithoutALoginThePostWaitsForIt) {
  FacebookPostViewController* post = openPosting("phone", "old");
  ASSERT_NE(post, nullptr);
  // Post stays disabled until a login is granted.
  EXPECT_FALSE(post->postButton()->isEnabled());
  ASSERT_NE(session().loginPanel(), nullptr);
  render(QStringLiteral("facebook-post-login-phone"));
  passLoginPolls(3);
  EXPECT_TRUE(post->postButton()->isEnabled());
  EXPECT_EQ(post->accountLabel()->text(), "Ada Example");
  // The first login asks for no permissions; publish is only requested when a post needs it.
  EXPECT_TRUE(graph_.requestedScope().isEmpty()) << "the login asks for nothing until a post";

  // Logging out closes the screen and forgets the login.
  click(post->navigationBar()->rightButton());
  // The right bar button logs out: the screen closes and the token file goes.
  advance(0.5);
  EXPECT_FALSE(postingShown());
  EXPECT_FALSE(QFile::exists(tokenFile()));
}

TEST_F(PostTest, AClosedLoginClosesTheScreen) {
  FacebookPostViewController* post = openPosting("phone", "old");
  ASSERT_NE(post, nullptr);
  ASSERT_NE(session().loginPanel(), nullptr);
  // Cancelling the login closes the screen without an alert.
  click(session().loginPanel()->cancelButton());
  settle();
  advance(0.5);
  EXPECT_FALSE(postingShown());
  EXPECT_EQ(shownAlert(), nullptr);
}

// Facebook no longer takes the stored login: the alert says so with nothing left to
// log out of behind it; Post then logs in again and posts.
TEST_F(PostTest, ALoginFacebookRefusedIsSaidWithoutLogOutAndPostLogsInAgain) {
  storeLogin({"user_photos", "publish_actions"});
  // The server now refuses the token kept on disk.
  graph_.expireTokens();
  FacebookPostViewController* post = openPosting("phone", "old");
  ASSERT_NE(post, nullptr);
  // Time for the stored login's check to be answered and refused.
  advance(0.5);
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), LocalizedTexts::text("error"));
  EXPECT_EQ(alert->message(), LocalizedTexts::text("facebook error expired"));
  ImageButton* logout = post->navigationBar()->rightButton();
  EXPECT_FALSE(logout->isVisible()) << "Log out shows behind the alert";
  render(QStringLiteral("facebook-post-login-refused-phone"));
  click(alert->buttonAtIndex(alert->cancelButtonIndex()));
  advance(0.5);
  // Dismissing the alert keeps the screen, still without Log out.
  EXPECT_TRUE(postingShown());
  EXPECT_FALSE(logout->isVisible());

  // Post logs in again through the panel and posts with the new token.
  postThroughALogin(post);
}

// What the person typed stays with its picture when the screen closes unposted,
// until they empty the fields; another picture's posting starts empty and leaves it.
TEST_F(PostTest, TheDraftStaysWithItsPictureUntilThePersonClearsIt) {
  storeLogin({"user_photos", "publish_actions"});
  const auto reopen = [this](const char* photoType) {
    FacebookPostViewController* post = openPosting("phone", photoType);
    EXPECT_NE(post, nullptr);
    return post;
  };
  // The left bar button closes the screen without posting.
  const auto close = [this](FacebookPostViewController* post) {
    click(post->navigationBar()->leftButton());
    advance(0.5);
    EXPECT_FALSE(postingShown());
  };
  FacebookPostViewController* post = reopen("old");
  ASSERT_NE(post, nullptr);
  type(post->whosField(), "Ada");
  type(post->messageField(), "Two lines\nof text");
  close(post);

  // The same picture brings back what was typed.
  post = reopen("old");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->whosField()->text(), "Ada");
  EXPECT_EQ(post->messageField()->toPlainText(), "Two lines\nof text");
  EXPECT_FALSE(post->messageField()->shouldDrawPlaceholder());
  close(post);

  // The other picture of the same entry starts empty.
  post = reopen("original");
  ASSERT_NE(post, nullptr);
  EXPECT_TRUE(post->whosField()->text().isEmpty());
  EXPECT_TRUE(post->messageField()->toPlainText().isEmpty());
  // Closing it unposted does not touch the first picture's draft, as the next reopen shows.
  close(post);

  // Emptied with the keys: the draft goes.
  post = reopen("old");
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->whosField()->text(), "Ada");
  for (QWidget* field : {static_cast<QWidget*>(post->whosField()), static_cast<QWidget*>(post->messageField())}) {
    click(field);
    // Select all, then Backspace, empties each field the way a person would.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
  }
  close(post);
  post = reopen("old");
  ASSERT_NE(post, nullptr);
  // Emptied fields leave no draft.
  EXPECT_TRUE(post->whosField()->text().isEmpty());
  EXPECT_TRUE(post->messageField()->toPlainText().isEmpty());
}

TEST_F(PostTest, APictureThatCannotBeReadIsToldAndNothingIsSent) {
  storeLogin({"user_photos", "publish_actions"});
  FacebookPostViewController* post = openPosting("phone", "old");
  ASSERT_NE(post, nullptr);
  // The picture goes after the screen is open, so Post finds nothing to read.
  QFile::remove(entryFile("old"));
  click(post->postButton());
  settle();
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), LocalizedTexts::text("facebook error picture"));
  // The screen stays and no upload is made.
  EXPECT_TRUE(postingShown());
  EXPECT_EQ(graph_.graphRequestCount("me/photos"), 0);
}

TEST_F(PostTest, TheMessagePlaceholderShowsOnlyWhileTheFieldIsEmpty) {
  storeLogin({"user_photos", "publish_actions"});
  FacebookPostViewController* post = openPosting("phone", "old");
  ASSERT_NE(post, nullptr);
  TextViewWithPlaceholder* field = post->messageField();
  EXPECT_EQ(field->placeholder(), LocalizedTexts::text("facebook message placeholder"));
  EXPECT_EQ(field->placeholderColor(), QColor(Qt::lightGray));
  EXPECT_TRUE(field->shouldDrawPlaceholder());
  EXPECT_TRUE(showsPlaceholderGrey(field));
  type(field, "H");
  EXPECT_FALSE(field->shouldDrawPlaceholder());
  EXPECT_FALSE(showsPlaceholderGrey(field));
  // Backspace reaches the field through the window, since type() left it focused.
  RealInput::key(window_.get(), Qt::Key_Backspace);
  EXPECT_TRUE(field->shouldDrawPlaceholder());
  EXPECT_TRUE(showsPlaceholderGrey(field)) << "the placeholder is drawn again";
}

TEST(PersonObject, EveryValueIsOneEscapedQueryValue) {
  // Overrides for a test without a fixture; they are cleared at the end.
  ServiceSettings::setOverride("facebook app id", "123456789012345");
  // The object server's trailing slash must not double before repeater.php.
  ServiceSettings::setOverride("facebook object server", "https://objects.example/og/");
  // All empty values, characters that need escaping, and values made of the separators themselves.
  const struct {
    QString person, message, image, link;
  } cases[] = {
      {"", "", "", ""},
      {"Zoë", "a+b/c?d", "https://cdn.example/p.png?x=1&y=2", "https://www.facebook.example/photo.php?fbid=1#top"},
      {"=&#", " ", "~-._", "%41"},
  };
  for (const auto& c : cases) {
    const QString page = FacebookPostViewController::personObjectForPerson(c.person, c.message, c.image, c.link);
    ASSERT_TRUE(page.startsWith("https://objects.example/og/repeater.php?")) << page.toStdString();
    // The raw query, everything after the first '?'.
    const QString raw = page.section('?', 1);
    // Only the separators between the six pairs are left unescaped.
    EXPECT_EQ(raw.count('&'), 5) << raw.toStdString();
    EXPECT_EQ(raw.count('='), 6) << raw.toStdString();
    // A space is written %20, never '+', so a '+' in a value can come back as itself.
    EXPECT_FALSE(raw.contains('#') || raw.contains(' ') || raw.contains('+')) << raw.toStdString();
    const QUrlQuery query(QUrl(page).query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue("og:title", QUrl::FullyDecoded), c.person.isEmpty() ? "someone" : c.person);
    EXPECT_EQ(query.queryItemValue("og:description", QUrl::FullyDecoded), c.message);
    EXPECT_EQ(query.queryItemValue("og:image", QUrl::FullyDecoded), c.image);
    EXPECT_EQ(query.queryItemValue("url", QUrl::FullyDecoded), c.link);
    const auto fields = FacebookPostViewController::actionFields(c.person, c.message, c.image, c.link);
    // One field, or two with the image when its address is known.
    EXPECT_EQ(fields.size(), c.image.isEmpty() ? 1 : 2) << "the image only when its address is known";
  }
  // Cleared so the overrides do not reach later tests.
  ServiceSettings::clearOverrides();
}

}  // namespace

// Facebook in the whole application, as a person uses it, against the fake Graph
// server on 127.0.0.1: the login code confirmed, an album opened, a photo touched
// that goes on into face detection and the markers like any other, then the
// result posted with a message. Real clicks and keys on virtual time; the face is
// found by dlib and the effect runs for real. Screens go to $TARVEK_SCREENSHOT_DIR.
#include <QApplication>
#include <QDirIterator>
#include <QTest>

#include "FakeGraphServer.h"
#include "NetworkIdle.h"
#include "PhotoRoadJourney.h"
#include "TestPictures.h"
#include "core/social/FacebookAlbumViewController.h"
#include "core/social/FacebookAlbumsListViewController.h"
#include "core/social/FacebookPhotoBrowser.h"
#include "core/screens/HousePalette.h"
#include "core/social/FacebookPostViewController.h"
#include "core/social/FacebookViewController.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/facebook/FacebookLoginPanel.h"
#include "platform/facebook/FacebookSession.h"
#include "platform/facebook/FacebookTokenStore.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/ui/Popover.h"
#include "support/DiskTrouble.h"

namespace {

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FacebookJourney : public PhotoRoadJourney {
 protected:
  void SetUp() override {
    PhotoRoadJourney::SetUp();
    FacebookTokenStore::setPathForTesting(tokenFile());
    cache_ = std::make_unique<ImageDownloadCache>(temp_.filePath("images"), ImageDownloadCache::kDefaultMaxBytes,
                                                  HttpClient::shared());
    ImageDownloadCache::setShared(cache_.get());
    graph_.install();
    ScreenMakers::install();
    FacebookSession::resetActiveSession();
    // The portrait sits in an album; its thumbnail is a small brown square.
    graph_.addAlbum("501", "Friends", QJsonObject{{"id", "9501"}},
                    {{"61", pngBytes(75, 75, QColor(120, 80, 40)), fileBytes(sample_)}});
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    serveUntil(networkIdle);
    FacebookSession::resetActiveSession();
    KelvoImagePicker::setFacebookBrowserMaker({});
    FakeGraphServer::uninstall();
    ImageDownloadCache::setShared(nullptr);
    log_.reset();
    PhotoRoadJourney::TearDown();
    cache_.reset();
    FacebookTokenStore::setPathForTesting(QString());
  }
  QString tokenFile() const { return temp_.filePath("config/Tarvek/facebook-token.json"); }

  // The phone from its start to the photo-source screen.
  ChoosePicViewController* launchToTheSourceScreen() {
    launch("phone");
    auto* home = top<HomeViewController>();
    if (!home) return nullptr;
    click(home->startButton());
    step(0.6);
    return top<ChoosePicViewController>();
  }

  // Lets the network answer, on virtual time.
  void settle() {
    ASSERT_TRUE(serveUntil(networkIdle));
    step(0.1);
  }
  // The user confirms the code on Facebook's page; the login polls until it is granted.
  void confirmLogin() {
    ASSERT_NE(FacebookSession::activeSession().loginPanel(), nullptr);
    for (int poll = 0; poll < 3; ++poll) {
      step(FakeGraphServer::kInterval + 0.1);
      settle();
    }
    step(0.5);
    settle();
  }
  // In the open browser: the album, then its photo, until the detection is over.
  void pickThePortrait(FacebookPhotoBrowser* browser, KelvoImagePicker* picker) {
    auto* albums = dynamic_cast<FacebookAlbumsListViewController*>(browser->viewControllers().front().get());
    ASSERT_NE(albums, nullptr);
    ASSERT_EQ(albums->albums().size(), 1);
    GridViewCell* row = albums->tableView()->cellForItemAtIndex(0);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(wholeWithinReach(albums->tableView())) << "the album list is covered";
    click(row);
    settle();
    step(0.5);
    auto* album = dynamic_cast<FacebookAlbumViewController*>(browser->topViewController());
    ASSERT_NE(album, nullptr);
    settle();
    shoot("facebook-album");
    const int before = finder_->calls.load();
    click(album->gridView()->cellForItemAtIndex(0));
    settle();
    ASSERT_TRUE(serveUntil([&] { return finder_->calls.load() > before; })) << "the photo never reached face detection";
    // On a loaded machine the detection outlasts the virtual seconds the markers wait.
    ASSERT_TRUE(serveUntil([&] { return picker->pickedPhoto().isNull(); }));
  }
  // The result's Facebook button: the posting screen in front.
  void openPosting(ResultViewController* result, FacebookPostViewController** post) {
    ASSERT_NE(result->facebookButton(), nullptr) << "no Facebook button on the result screen";
    ASSERT_TRUE(wholeWithinReach(result->facebookButton()));
    click(result->facebookButton());
    step(0.6);
    settle();
    // A stacked screen presents through its navigation controller.
    auto* posting = dynamic_cast<FacebookViewController*>(nav()->modalViewController());
    ASSERT_NE(posting, nullptr);
    *post = dynamic_cast<FacebookPostViewController*>(posting->topViewController());
    ASSERT_NE(*post, nullptr);
  }
  // The result's Facebook button, a message, Post: the picture goes up.
  void postTheResult(ResultViewController* result) {
    FacebookPostViewController* post = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPosting(result, &post));
    EXPECT_EQ(post->accountLabel()->text(), "Ada Example");
    click(post->messageField());
    ASSERT_EQ(QApplication::focusWidget(), post->messageField());
    QTest::keyClicks(post->messageField(), "Round & proud = 100%");
    shoot("facebook-post");
    postAskingToPublish(post);
    EXPECT_EQ(nav()->modalViewController(), nullptr) << "the posting screen is still up";
  }
  // Post, on a login that read photos only: publishing asks the user once more.
  void postAskingToPublish(FacebookPostViewController* post) {
    click(post->postButton());
    settle();
    confirmLogin();
    step(0.6);
    settle();
  }
  // The token stays in its own file: not in any other file, URL or log line.
  void expectTokenKeptPrivate() {
    ASSERT_FALSE(graph_.tokens().isEmpty());
    for (const QString& token : graph_.tokens()) {
      QDirIterator it(temp_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        if (path != tokenFile()) {
          EXPECT_FALSE(fileBytes(path).contains(token.toUtf8())) << path.toStdString();
        }
      }
      for (const FakeHttpServer::Request& r : graph_.http().requests())
        EXPECT_FALSE(r.path.contains(token) || r.rawQuery.contains(token)) << r.path.toStdString();
      EXPECT_FALSE(log_->lines().join('\n').contains(token));
    }
  }

  FakeGraphServer graph_;
  std::unique_ptr<ImageDownloadCache> cache_;
  std::unique_ptr<LogCapture> log_;
};

TEST_F(FacebookJourney, PhoneFromAnAlbumPhotoToAPostedResult) {
  ChoosePicViewController* source = launchToTheSourceScreen();
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(wholeWithinReach(source->faebookButton())) << "Facebook is set up, yet its source is not offered";
  shoot("facebook-source");

  // The browser opens with the login code; the page opens in the browser.
  click(source->faebookButton());
  step(0.6);
  settle();
  auto* browser = dynamic_cast<FacebookPhotoBrowser*>(nav()->modalViewController());
  ASSERT_NE(browser, nullptr);
  FacebookLoginPanel* panel = FacebookSession::activeSession().loginPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->userCode(), FakeGraphServer::kUserCode);
  EXPECT_TRUE(wholeWithinReach(panel->cancelButton()));
  EXPECT_TRUE(tools_.started.contains("xdg-open")) << tools_.started.join(' ').toStdString();
  shoot("facebook-login");
  confirmLogin();
  EXPECT_EQ(FacebookSession::activeSession().loginPanel(), nullptr);
  shoot("facebook-albums");

  // The photo goes into face detection on the browser, then on to the markers.
  pickThePortrait(browser, source->picker());
  ASSERT_TRUE(browser->view()->isAncestorOf(source->picker()->detectionView()));
  shoot("facebook-detection");
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(nav()->modalViewController(), nullptr) << "the browser stays over the markers";
  EXPECT_FALSE(ChoicesManager::sharedManager().noFaceDetected());

  ResultViewController* result = validate(marks);
  ASSERT_NE(result, nullptr);
  const QString entry = ChoicesManager::sharedManager().photoName();
  ASSERT_FALSE(entry.isEmpty());
  const QString resultFile = LibraryManager::sharedManager().documentsFolder() + "/old/" + entry + ".png";
  const QByteArray stored = fileBytes(resultFile);
  ASSERT_FALSE(stored.isEmpty());
  shoot("facebook-result");

  postTheResult(result);
  const FakeHttpServer::Request upload = graph_.lastUpload();
  EXPECT_EQ(upload.parts.value("picture").content, stored) << "the picture did not arrive whole";
  EXPECT_EQ(upload.form.value("message"), "Round & proud = 100%");
  EXPECT_TRUE(result->previewShowsResult());
  EXPECT_EQ(fileBytes(resultFile), stored);
  ASSERT_TRUE(serveUntil([&] { return !graph_.lastAction().form.isEmpty(); }));
  expectTokenKeptPrivate();
  EXPECT_TRUE(QFile::exists(tokenFile()));
}

TEST_F(FacebookJourney, TabletAlbumsInAPopoverThenAPost) {
  launch("tablet");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(wholeWithinReach(home->facebookButton()));
  click(home->facebookButton());
  step(0.6);
  settle();
  KelvoImagePicker* picker = home->imagePicker();
  ASSERT_NE(picker->popover(), nullptr);
  ASSERT_TRUE(picker->popover()->isPopoverVisible());
  auto* browser = dynamic_cast<FacebookPhotoBrowser*>(picker->popover()->contentViewController());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->navigationBarTintColor(), HousePalette::barTint());
  shoot("facebook-login");
  confirmLogin();
  shoot("facebook-albums");

  // The pick closes the popover; detection runs over the home screen.
  pickThePortrait(browser, picker);
  EXPECT_FALSE(picker->popover()->isPopoverVisible());
  ASSERT_TRUE(home->view()->isAncestorOf(picker->detectionView()));
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  ResultViewController* result = validate(marks);
  ASSERT_NE(result, nullptr);
  const QString entry = ChoicesManager::sharedManager().photoName();
  const QString resultFile = LibraryManager::sharedManager().documentsFolder() + "/old/" + entry + ".png";
  postTheResult(result);
  EXPECT_EQ(graph_.lastUpload().parts.value("picture").content, fileBytes(resultFile));
  expectTokenKeptPrivate();
}

// The library's disk is full: the result it could not keep is posted as it shows,
// where the posting screen would otherwise look for an entry that was never written.
TEST_F(FacebookJourney, AResultTheLibraryCouldNotKeepIsPostedAsShown) {
  if (DiskTrouble::rerunInPrivateMounts()) return;
  DiskTrouble disk(temp_.filePath("docs"));
  disk.fill();
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(serveUntil([&] { return alertTitled("library save failed title") != nullptr; }));
  step(0.5);
  AlertView* notKept = alertTitled("library save failed title");
  click(notKept->buttonAtIndex(notKept->cancelButtonIndex()));
  step(0.5);
  ASSERT_TRUE(result->photoName().isEmpty());
  for (int i = 0; i < 100 && !barsShown(result); ++i) step(0.1);
  const QImage shown = result->preview()->image().uprightBitmap();

  FacebookPostViewController* post = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPosting(result, &post));
  EXPECT_FALSE(post->imagePreview()->image().isNull()) << "the posting screen shows no picture";
  // Not logged in yet: the login comes first.
  confirmLogin();
  EXPECT_EQ(post->accountLabel()->text(), "Ada Example");
  click(post->messageField());
  QTest::keyClicks(post->messageField(), "Kept nowhere");
  postAskingToPublish(post);
  EXPECT_EQ(nav()->modalViewController(), nullptr) << "the posting screen is still up";
  EXPECT_EQ(shownPanel<AlertView>(), nullptr) << alertInFront();
  const FakeHttpServer::Request upload = graph_.lastUpload();
  const QImage posted = QImage::fromData(upload.parts.value("picture").content);
  ASSERT_FALSE(posted.isNull()) << "no picture went up";
  EXPECT_EQ(posted.convertToFormat(QImage::Format_ARGB32), shown.convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(upload.form.value("message"), "Kept nowhere");
  EXPECT_TRUE(LibraryManager::sharedManager().getPhotosList().isEmpty());
  disk.restore();
}

// Facebook answers a poll with an error page, then drops the next one: the code
// stays up, says that Facebook is out of reach, and the login still ends in the
// albums once Facebook answers again.
TEST_F(FacebookJourney, TheLoginCodeOutlastsAFacebookThatFailsOnTheWay) {
  ChoosePicViewController* source = launchToTheSourceScreen();
  ASSERT_NE(source, nullptr);
  graph_.failNext("device/login_status", {FakeHttpServer::Response::withStatus(503, "<html>busy</html>"),
                                          FakeHttpServer::Response::cutOffAnswer("{\"error\": {\"code\": 31}}")});
  click(source->faebookButton());
  step(0.6);
  settle();
  auto* browser = dynamic_cast<FacebookPhotoBrowser*>(nav()->modalViewController());
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(FacebookSession::activeSession().loginPanel(), nullptr);

  // The first poll meets the error page.
  step(FakeGraphServer::kInterval + 0.5);
  settle();
  FacebookLoginPanel* panel = FacebookSession::activeSession().loginPanel();
  ASSERT_NE(panel, nullptr) << alertInFront();
  EXPECT_EQ(panel->waitingLabel()->text(), LocalizedTexts::text("facebook login retrying"));
  shoot("facebook-login-retrying");
  // The person confirms meanwhile; the polls go on, further apart, until Facebook says so.
  for (int second = 0; second < 120 && FacebookSession::activeSession().loginPanel(); ++second) {
    step(1.0);
    settle();
    ASSERT_EQ(shownPanel<AlertView>(), nullptr) << alertInFront();
  }
  EXPECT_EQ(FacebookSession::activeSession().loginPanel(), nullptr) << "the login never ended";
  EXPECT_TRUE(FacebookSession::activeSession().isOpen());
  EXPECT_EQ(nav()->modalViewController(), browser);
  step(0.5);
  settle();
  auto* albums = dynamic_cast<FacebookAlbumsListViewController*>(browser->viewControllers().front().get());
  ASSERT_NE(albums, nullptr);
  EXPECT_EQ(albums->albums().size(), 1);
  shoot("facebook-albums-after-trouble");
}

// A post that fails keeps what the person typed: the posting screen closes with the
// alert, and opening it again from the result shows the name and the message. Once
// posted, the next opening is empty.
TEST_F(FacebookJourney, AFailedPostKeepsWhatThePersonTyped) {
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  FacebookPostViewController* post = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPosting(result, &post));
  confirmLogin();
  click(post->whosField());
  QTest::keyClicks(post->whosField(), "Ada Lovelace");
  click(post->messageField());
  QTest::keyClicks(post->messageField(), "Round & proud");
  graph_.fail("me/photos", FakeHttpServer::Response::withStatus(502, "<html>Bad gateway</html>"));
  postAskingToPublish(post);
  EXPECT_EQ(nav()->modalViewController(), nullptr) << "the posting screen is still up";
  AlertView* failed = shownPanel<AlertView>();
  ASSERT_NE(failed, nullptr) << "the failed post is not said";
  EXPECT_EQ(failed->title(), LocalizedTexts::text("error"));
  EXPECT_EQ(failed->message(), LocalizedTexts::text("facebook error server").arg(502));
  shoot("facebook-post-failed");
  click(failed->buttonAtIndex(failed->cancelButtonIndex()));
  step(0.5);

  ASSERT_NO_FATAL_FAILURE(openPosting(result, &post));
  EXPECT_EQ(post->whosField()->text(), "Ada Lovelace");
  EXPECT_EQ(post->messageField()->toPlainText(), "Round & proud");
  shoot("facebook-post-draft");
  graph_.clearFailures();
  click(post->postButton());
  step(0.6);
  settle();
  EXPECT_EQ(nav()->modalViewController(), nullptr) << alertInFront();
  EXPECT_EQ(graph_.lastUpload().form.value("message"), "Round & proud");
  ASSERT_TRUE(serveUntil([&] { return !graph_.lastAction().form.isEmpty(); }));
  step(0.6);

  ASSERT_NO_FATAL_FAILURE(openPosting(result, &post));
  EXPECT_TRUE(post->whosField()->text().isEmpty());
  EXPECT_TRUE(post->messageField()->toPlainText().isEmpty());
}

TEST_F(FacebookJourney, WithoutAnApplicationIdFacebookIsNotOffered) {
  FakeGraphServer::uninstall();
  ScreenMakers::install();
  ChoosePicViewController* source = launchToTheSourceScreen();
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->faebookButton()->isVisible());
  EXPECT_TRUE(wholeWithinReach(source->libraryButton()));
}

}  // namespace

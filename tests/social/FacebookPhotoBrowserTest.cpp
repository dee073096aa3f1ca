// The Facebook album browser as a person uses it, against the fake Graph server:
// real clicks on the login panel, the album rows, the photos and the bars' buttons,
// on virtual time. The phone presents the browser modally; the tablet in a popover.
// Screens are rendered to $TARVEK_RENDER_DIR when set.
#include <QDir>
#include <QLabel>

#include "FacebookTestSupport.h"
#include "core/social/FacebookAlbumCell.h"
#include "core/social/FacebookAlbumViewController.h"
#include "core/social/FacebookAlbumsListViewController.h"
#include "core/social/FacebookPhotoBrowser.h"
#include "core/social/FacebookPhotoCell.h"
#include "platform/LocalizedTexts.h"
#include "platform/MainThread.h"
#include "platform/ResourceLoader.h"
#include "platform/facebook/FacebookLoginPanel.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/RealInput.h"

namespace {

using RealInput::click;

// Stands in for the picker that opens the browser: it records each picked image and its sender,
// and counts requests to close.
class RecordingPicker : public FacebookPhotoBrowserDelegate {
 public:
  // Called once per picked photo with its full picture; the tests count the calls through picked.
  void facebookPhotoBrowser(ViewController* browser, const Image& image) override {
    pickedFrom = browser;
    picked.append(image);
  }
  // Counted rather than acted on, so a test sees whether the browser asked instead of closing
  // itself.
  void facebookPhotoBrowserShouldDismiss() override { ++dismissRequests; }
  ViewController* pickedFrom = nullptr;
  QList<Image> picked;
  int dismissRequests = 0;
};

// Fixture with three albums on the fake server, and helpers that open the browser the way the
// device does and drive its login.
class PhotoBrowserTest : public FacebookTest {
 protected:
  void SetUp() override {
    FacebookTest::SetUp();
    // The full picture behind photos 61 and 71. At 120 by 160 it differs from every 75 by 75
    // thumbnail, so a picked image shows which one came.
    green_ = pngBytes(120, 160, QColor(20, 180, 60));
    // Two items a page makes the three albums, and the three Holidays photos, each need two pages.
    graph_.setPageSize(2);
    // Covers given both ways the Graph API has given them: an id, and an object.
    graph_.addAlbum("501", "Holidays", QJsonObject{{"id", "9501"}, {"created_time", "2013-05-01"}},
                    {{"61", pngBytes(75, 75, Qt::red), green_},
                     {"62", pngBytes(75, 75, Qt::blue), pngBytes(90, 90, Qt::blue)},
                     {"63", pngBytes(75, 75, Qt::yellow), pngBytes(90, 90, Qt::yellow)}});
    // Each photo is an id, its thumbnail and its full picture.
    graph_.addAlbum("502", "Profile Pictures", QString("9502"), {{"71", pngBytes(75, 75, Qt::cyan), green_}});
    // No cover and no photos: its row must keep the placeholder.
    graph_.addAlbum("503", "Mobile Uploads", QJsonValue(), {});
  }

  // Opens the browser as the image picker does on this device.
  std::shared_ptr<FacebookPhotoBrowser> openBrowser(const char* profile) {
    // The profile is set before anything is built, since the tablet or phone choice below reads
    // it.
    useProfile(profile);
    host_ = screen("source");
    showStack(host_);
    auto browser = std::make_shared<FacebookPhotoBrowser>();
    browser->setDelegate(&picker_);
    // A tablet shows the browser in a popover of fixed content size; a phone presents it modally
    // over the host screen.
    if (DeviceProfile::current().isTablet()) {
      popover_ = std::make_unique<Popover>(browser);
      popover_->setPopoverContentSize(FacebookPhotoBrowser::kPopoverContentSize);
      popover_->presentPopoverFromRect(RectF(300, 900, 100, 100), window_.get(), PopoverArrowDirection::Any, false);
    } else {
      host_->presentModalViewController(browser, false);
    }
    settle();
    return browser;
  }
  FacebookAlbumsListViewController* list(FacebookPhotoBrowser* browser) {
    // Null when the stack's first screen is not the albums list, which the tests assert on.
    return dynamic_cast<FacebookAlbumsListViewController*>(browser->viewControllers().front().get());
  }
  // Confirms the code shown, as the user does on Facebook's page, then waits for
  // the albums.
  void confirmLogin() {
    ASSERT_NE(session().loginPanel(), nullptr);
    // Three polls of the device login, after which the fake server reports it granted or refused.
    passLoginPolls(3);
    // Time for the album pages that follow a granted login.
    advance(0.5);
  }
  bool browserShown(FacebookPhotoBrowser* browser) const {
    // On the tablet, shown means the popover is visible; on the phone, that the browser is still
    // presented.
    return DeviceProfile::current().isTablet() ? popover_ && popover_->isPopoverVisible()
                                               : browser->presentingViewController() != nullptr;
  }

  QByteArray green_;
  RecordingPicker picker_;
  std::shared_ptr<RecordingScreen> host_;
  // Owned by the fixture so the popover outlives each openBrowser call.
  std::unique_ptr<Popover> popover_;
};

// Runs the same test once per device profile given below.
class PhotoBrowserOnDevice : public PhotoBrowserTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PhotoBrowserOnDevice, LoginListsTheAlbumsAndATouchedPhotoReachesThePicker) {
  const char* profile = GetParam();
  std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser(profile);
  FacebookAlbumsListViewController* albums = list(browser.get());
  ASSERT_NE(albums, nullptr);
  // The tablet closes through its popover; the phone has a cancel button.
  ImageButton* cancel = albums->navigationBar()->rightButton();
  // A cancel button shows only where there is no popover to close.
  EXPECT_EQ(cancel != nullptr, !DeviceProfile::current().isTablet());
  ASSERT_NE(session().loginPanel(), nullptr);
  // The login panel's Cancel must lie wholly inside the window, where a real click can reach it.
  EXPECT_TRUE(RealInput::wholeWithinReach(session().loginPanel()->cancelButton()));
  render(QStringLiteral("facebook-login-%1").arg(profile));

  confirmLogin();
  // Three albums over two pages.
  ASSERT_EQ(albums->albums().size(), 3) << "every page of albums";
  GridView* table = albums->tableView();
  for (int row = 0; row < 3; ++row) ASSERT_NE(table->cellForItemAtIndex(row), nullptr);
  const Image placeholder = ResourceLoader::imageNamed("thumbnail_placeholder.png");
  auto* holidays = static_cast<FacebookAlbumCell*>(table->cellForItemAtIndex(0));
  auto* profiles = static_cast<FacebookAlbumCell*>(table->cellForItemAtIndex(1));
  auto* uploads = static_cast<FacebookAlbumCell*>(table->cellForItemAtIndex(2));
  EXPECT_EQ(holidays->textLabel()->text(), "Holidays");
  EXPECT_EQ(holidays->facebookImageId(), "9501");
  EXPECT_EQ(profiles->facebookImageId(), "9502");
  // A cover was loaded in place of the placeholder.
  EXPECT_NE(holidays->imageView()->image().bitmap().cacheKey(), placeholder.bitmap().cacheKey());
  // Both the object-form and the string-form cover end up drawn the same, so both forms of the
  // cover id are read.
  EXPECT_EQ(holidays->imageView()->image().bitmap().pixelColor(10, 10), QColor(200, 120, 60));
  EXPECT_EQ(profiles->imageView()->image().bitmap().pixelColor(10, 10), QColor(200, 120, 60));
  // An album without a cover keeps the placeholder image itself, compared by cache key.
  EXPECT_EQ(uploads->imageView()->image().bitmap().cacheKey(), placeholder.bitmap().cacheKey());
  render(QStringLiteral("facebook-albums-%1").arg(profile));

  // The first album: its photos, all pages, in a grid.
  click(holidays);
  advance(0.2);
  advance(0.5);
  // Null when the click did not push the album's photo grid.
  auto* album = dynamic_cast<FacebookAlbumViewController*>(browser->topViewController());
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->navigationBar()->title(), "Holidays");
  // The three photos span two pages, so all pages were read.
  ASSERT_EQ(album->photos().size(), 3);
  EXPECT_EQ(albums->currentSelectedIndex(), 0);
  EXPECT_EQ(album->gridView()->numberOfColumns(), 4);
  auto* first = static_cast<FacebookPhotoCell*>(album->gridView()->cellForItemAtIndex(0));
  ASSERT_NE(first, nullptr);
  // Each cell is the size of the 75 by 75 thumbnails.
  EXPECT_EQ(first->frame().size, SizeF(75.0f, 75.0f));
  // The grid shows thumbnails: photo 61's is red.
  EXPECT_EQ(first->imageView()->image().bitmap().pixelColor(5, 5), QColor(Qt::red));
  render(QStringLiteral("facebook-album-%1").arg(profile));

  // A touched photo: its full picture goes to the picker, and the browser stays. The
  // picture comes slowly enough to see the wait.
  FakeHttpServer::Response slowPicture = FakeHttpServer::Response::bytes(green_, "image/png");
  // A 0.3 second delay on photo 61's full picture leaves time to see the progress overlay.
  slowPicture.delaySeconds = 0.3;
  graph_.http().serve("/cdn/61.png", slowPicture);
  click(first);
  // The overlay appears at the click, before the picture has arrived.
  EXPECT_NE(album->progressOverlay(), nullptr);
  settle();
  advance(0.5);
  ASSERT_EQ(picker_.picked.size(), 1);
  EXPECT_EQ(picker_.pickedFrom, browser.get());
  // The full picture reached the picker, not the thumbnail: its size and green colour are the
  // served full picture's.
  EXPECT_EQ(picker_.picked.first().bitmap().size(), QSize(120, 160));
  EXPECT_EQ(picker_.picked.first().bitmap().pixelColor(60, 80), QColor(20, 180, 60));
  // Picking a photo leaves the browser open; closing it is the opener's choice.
  EXPECT_TRUE(browserShown(browser.get()));
  EXPECT_EQ(album->progressOverlay(), nullptr);

  // Back to the albums, by the bar's back button.
  ASSERT_NE(album->navigationBar()->leftButton(), nullptr);
  click(album->navigationBar()->leftButton());
  advance(0.5);
  // Back pops to the same albums list object, not a new one.
  EXPECT_EQ(browser->topViewController(), albums);
}

// The name generator makes the device name the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Devices, PhotoBrowserOnDevice, ::testing::Values("phone", "tablet"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(PhotoBrowserTest, ALongAlbumNameEndsInAnEllipsisBeforeTheChevronAndOpensWhole) {
  const QString longName = QStringLiteral("Summer holidays at the seaside with the whole family, 2013");
  // A fourth album, so it falls on the second page of two.
  graph_.addAlbum("504", longName, QJsonValue(), {{"81", pngBytes(75, 75, Qt::red), green_}});
  std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("phone");
  FacebookAlbumsListViewController* albums = list(browser.get());
  ASSERT_NE(albums, nullptr);
  confirmLogin();
  ASSERT_EQ(albums->albums().size(), 4);
  auto* row = static_cast<FacebookAlbumCell*>(albums->tableView()->cellForItemAtIndex(3));
  ASSERT_NE(row, nullptr);
  QLabel* label = row->textLabel();
  // The visible text ends in an ellipsis character, U+2026.
  EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
  // The shortened text fits the label's width.
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
  // The cell keeps the full name apart from its shortened label.
  EXPECT_EQ(row->name(), longName);

  click(row);
  advance(0.2);
  advance(0.5);
  auto* album = dynamic_cast<FacebookAlbumViewController*>(browser->topViewController());
  ASSERT_NE(album, nullptr);
  // The album screen's title gets the whole name, not the shortened one.
  EXPECT_EQ(album->navigationBar()->title(), longName);
}

TEST_F(PhotoBrowserTest, AnAccountWithoutAlbumsOffersLogoutOrCancel) {
  graph_.clearFailures();
  // Button 0 is Log out, button 1 Cancel; each is tried in a fresh login.
  for (int button : {0, 1}) {
    SCOPED_TRACE(button == 0 ? "log out" : "cancel");
    // An empty "data" list, set again each round.
    graph_.fail("me/albums", FakeHttpServer::Response::json("{\"data\": []}"));
    // A fresh session each round, so each one logs in through the panel.
    FacebookSession::resetActiveSession();
    std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("phone");
    confirmLogin();
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), LocalizedTexts::text("facebook no album title"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), LocalizedTexts::text("facebook disconnect"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), LocalizedTexts::text("cancel"));
    render(QStringLiteral("facebook-no-albums-phone"));
    click(alert->buttonAtIndex(button));
    advance(0.5);
    EXPECT_FALSE(browserShown(browser.get()));
    // Only Log out deletes the stored token; Cancel closes the browser and keeps it.
    EXPECT_EQ(QFile::exists(tokenFile()), button == 1) << "only the first button forgets the login";
  }
}

// A failed request is told, with Facebook's code or the HTTP status when there is
// one, and closes the browser; only Facebook's refusal of the token forgets the login.
TEST_F(PhotoBrowserTest, ARequestErrorIsToldAndClosesKeepingTheLoginUnlessFacebookRefusedIt) {
  // Where the failure is served, what the server answers there, the alert title expected, and
  // whether the login survives.
  struct Case {
    const char* name;
    const char* path;
    FakeHttpServer::Response answer;
    QString title;
    bool loginKept;
  };
  using R = FakeHttpServer::Response;
  const QString error = LocalizedTexts::text("error");
  // The title is the "error" text, followed by Facebook's code when there is one (190, 200), or
  // else the HTTP status of an HTML page (500). A cut answer or a malformed list adds nothing.
  // Only the expired login is refused by Facebook, so only it loses the login.
  const Case cases[] = {
      {"connection cut", "me/albums", R::cutOffAnswer("{\"data\": []}"), error, true},
      {"server error", "me/albums", R::withStatus(500, "<html>oops</html>"), error + " 500", true},
      {"malformed list", "me/albums", R::json("{\"data\": {\"not\": \"a list\"}"), error, true},
      {"expired login", "me/albums", R::json(FakeGraphServer::graphError(190, 460, "Password changed"), 400),
       error + " 190", false},
      {"photos refused", "501/photos", R::json(FakeGraphServer::graphError(200, 0, "Permissions error"), 403),
       error + " 200", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts clean: no canned answers, no session, no stored token. So every login goes
    // through the panel.
    graph_.clearFailures();
    graph_.fail(c.path, c.answer);
    FacebookSession::resetActiveSession();
    QFile::remove(tokenFile());
    std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("phone");
    confirmLogin();
    FacebookAlbumsListViewController* albums = list(browser.get());
    // The photos failure is only met after opening the first album, Holidays, whose id is 501.
    if (QString(c.path) == "501/photos") {
      ASSERT_NE(albums->tableView()->cellForItemAtIndex(0), nullptr);
      click(albums->tableView()->cellForItemAtIndex(0));
      settle();
      advance(0.5);
    }
    AlertView* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), c.title);
    EXPECT_FALSE(alert->message().isEmpty());
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), LocalizedTexts::text("Cancel"));
    // The waiting overlay is gone once the alert is up.
    EXPECT_EQ(albums->progressOverlay(), nullptr);
    // Behind the alert, Log out shows only while there is a login to log out of.
    EXPECT_EQ(albums->navigationBar()->leftButton()->isVisible(), c.loginKept);
    if (QString(c.name) == "server error") render(QStringLiteral("facebook-request-error-phone"));
    if (QString(c.name) == "expired login") render(QStringLiteral("facebook-login-refused-phone"));
    click(alert->buttonAtIndex(alert->cancelButtonIndex()));
    advance(0.5);
    EXPECT_FALSE(browserShown(browser.get()));
    // The session and the token file both survive exactly when Facebook did not refuse the login.
    EXPECT_EQ(session().isOpen(), c.loginKept);
    EXPECT_EQ(QFile::exists(tokenFile()), c.loginKept);
  }
}

TEST_F(PhotoBrowserTest, AFailedLoginClosesTheBrowserAndAnErrorIsTold) {
  // Closed by the user: the browser goes, nothing to tell.
  std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("phone");
  ASSERT_NE(session().loginPanel(), nullptr);
  // The panel's own Cancel ends the login with no error to report.
  click(session().loginPanel()->cancelButton());
  settle();
  advance(0.5);
  EXPECT_FALSE(browserShown(browser.get()));
  EXPECT_EQ(shownAlert(), nullptr);

  // Refused on Facebook: the browser goes and the alert tells why.
  graph_.setLoginEnd(FakeGraphServer::LoginEnd::Refused);
  // A fresh session so the second login starts from the panel again.
  FacebookSession::resetActiveSession();
  browser = openBrowser("phone");
  // The three polls end in refusal here, not in albums.
  confirmLogin();
  EXPECT_FALSE(browserShown(browser.get()));
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  // The refusal alert uses these literal titles, not the localized "error" key.
  EXPECT_EQ(alert->title(), "Error");
  EXPECT_TRUE(alert->message().contains("declined")) << alert->message().toStdString();
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "OK");
}

// A desktop whose browser does not take the login page, until told otherwise.
class RefusingDesktop : public RecordingUrlOpener {
 public:
  // With refuse off, defers to the recording opener. With it on, records the address, then reports
  // a failure on the main thread, yet returns true, so the failure reaches the caller only through
  // report.
  bool openURL(const QUrl& url, ToolReport report) override {
    if (!refuse) return RecordingUrlOpener::openURL(url, std::move(report));
    opened.append(url);
    if (report) {
      // Posted, so the report arrives after openURL has returned, as a real tool's exit status
      // does.
      MainThread::post([report] {
        report(ToolOutcome::failed(LocalizedTexts::text("link not available text"), "xdg-open: exit status 4"));
      });
    }
    return true;
  }
  // Public so a test can let the browser open the page partway through.
  bool refuse = true;
};

// The browser does not open Facebook's page: the person is told where to go, over
// the code, which stays up; the panel's button tries the browser again.
TEST_F(PhotoBrowserTest, ALoginPageTheBrowserDoesNotOpenIsSaidAndTheCodeStays) {
  RefusingDesktop desktop;
  UrlOpener::setShared(&desktop);
  std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("phone");
  ASSERT_NE(session().loginPanel(), nullptr);
  // Lets the posted failure arrive and its alert show.
  advance(0.5);
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr) << "the page that did not open is not said";
  EXPECT_EQ(alert->title(), LocalizedTexts::text("link not available title"));
  EXPECT_TRUE(alert->message().startsWith(LocalizedTexts::text("link not available text"))) << alert->message().toStdString();
  // The message gives the device login page's address, so the person can open it by hand.
  EXPECT_TRUE(alert->message().contains(graph_.http().baseUrl() + "/device")) << alert->message().toStdString();
  render(QStringLiteral("facebook-login-page-not-opened-phone"));
  click(alert->buttonAtIndex(alert->cancelButtonIndex()));  advance(0.5);
  EXPECT_EQ(shownAlert(), nullptr);
  // Dismissing the alert leaves the login panel and its code in place.
  ASSERT_NE(session().loginPanel(), nullptr) << "the code went with the alert";

  desktop.refuse = false;
  // The panel's button asks the desktop to open the page again.
  click(session().loginPanel()->openPageButton());
  settle();
  EXPECT_EQ(shownAlert(), nullptr);
  // The refused attempt and this one are both recorded.
  EXPECT_EQ(desktop.opened.size(), 2);
  confirmLogin();
  EXPECT_EQ(list(browser.get())->albums().size(), 3);
  EXPECT_TRUE(browserShown(browser.get()));
}

// Escape on the login code's panel cancels the login, as its Cancel button does.
TEST_F(PhotoBrowserTest, EscapeOnTheLoginPanelCancelsTheLogin) {
  std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("phone");
  ASSERT_NE(session().loginPanel(), nullptr);
  // Escape goes to the window, as a real key press would, not straight to the panel.
  RealInput::key(window_.get(), Qt::Key_Escape);
  settle();
  advance(0.5);
  EXPECT_EQ(session().loginPanel(), nullptr);
  EXPECT_FALSE(browserShown(browser.get()));
  EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(PhotoBrowserTest, OnTheTabletClosingAsksTheOpener) {
  std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("tablet");
  confirmLogin();
  FacebookAlbumsListViewController* albums = list(browser.get());
  EXPECT_EQ(picker_.dismissRequests, 0);
  // On the tablet the left bar button logs out. The token file goes, and the browser asks its
  // delegate to close it rather than closing itself.
  click(albums->navigationBar()->leftButton());
  settle();
  EXPECT_EQ(picker_.dismissRequests, 1);
  EXPECT_FALSE(QFile::exists(tokenFile()));
}

TEST_F(PhotoBrowserTest, AFailedPictureDownloadOnlyTellsAndAnotherPhotoCanBeTaken) {
  std::shared_ptr<FacebookPhotoBrowser> browser = openBrowser("phone");
  confirmLogin();
  click(list(browser.get())->tableView()->cellForItemAtIndex(0));
  settle();
  advance(0.5);
  auto* album = dynamic_cast<FacebookAlbumViewController*>(browser->topViewController());
  ASSERT_NE(album, nullptr);
  // Photo 62's full picture is missing on the server.
  graph_.http().serve("/cdn/62.png", FakeHttpServer::Response::withStatus(404, "gone"));
  // The second cell is photo 62.
  click(album->gridView()->cellForItemAtIndex(1));
  settle();
  advance(0.5);
  AlertView* alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  // The HTTP status is added to the title.
  EXPECT_EQ(alert->title(), LocalizedTexts::text("error") + " 404");
  click(alert->buttonAtIndex(alert->cancelButtonIndex()));
  advance(0.5);
  // The alert closes onto the same album screen.
  EXPECT_EQ(browser->topViewController(), album);
  EXPECT_TRUE(picker_.picked.isEmpty());
  EXPECT_TRUE(session().isOpen()) << "a failed picture keeps the login";

  // The third cell is photo 63, whose full picture is still served.
  click(album->gridView()->cellForItemAtIndex(2));
  settle();
  advance(0.5);
  ASSERT_EQ(picker_.picked.size(), 1);
  EXPECT_EQ(picker_.picked.first().bitmap().pixelColor(5, 5), QColor(Qt::yellow));
}

}  // namespace

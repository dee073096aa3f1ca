// The promotion as a person meets it in the whole application, against a fake
// maker's server: a photo taken through the real road (dlib finds the face, the
// fattening runs for real), then start over: the special ad shows the user's photo
// turned by a sibling effect, run for real in the background, in its rising speech
// bubbles; a bubble opens the store page, the close button leads home, where the
// house-ad banner slides down over the library. Real clicks on virtual time.
// Screens are saved to $TARVEK_SCREENSHOT_DIR when set, then also on a tall phone and
// a tablet, the photo reopened from the library.
#include <QJsonDocument>
#include <QScrollBar>

#include "NetworkIdle.h"
#include "PhotoRoadJourney.h"
#include "app/EffectRegistry.h"
#include "core/promo/AdBannerPiece.h"
#include "core/promo/AdBannerView.h"
#include "core/promo/KelvoSpecialAdViewController.h"
#include "core/promo/PromotionPieces.h"
#include "core/promo/SpecialAdChoice.h"
#include "core/library/LibraryMetadata.h"
#include "core/promo/UpdateAlert.h"
#include "core/promo/WhatsNew.h"
#include "core/screens/LibraryGridViewController.h"
#include "platform/ImageLoader.h"
#include "platform/LibraryFolder.h"
#include "platform/WallClock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/net/ServiceSettings.h"
#include "promo/FakeMakerServer.h"
#include "promo/PromoTestSupport.h"
#include "support/DiskTrouble.h"

namespace {

using FakeMaker::app;

// Share of the pixels whose grey level differs between two pictures.
double changedShare(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32).scaled(x.size());
  qint64 changed = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      if (qAbs(qGray(x.pixel(col, row)) - qGray(y.pixel(col, row))) > 12) ++changed;
  return double(changed) / (double(x.width()) * x.height());
}

class PromotionJourney : public PhotoRoadJourney {
 protected:
  // 2024-03-01 12:00 UTC in seconds since 2001.
  static constexpr double kStartDate = 730987200.0;

  void SetUp() override {
    PhotoRoadJourney::SetUp();
    WallClock::setClock([this] { return kStartDate + clock_.now(); });
    LibraryFolder::setRootForTesting(temp_.filePath("Library"));
    ServiceSettings::setOverride(ServiceSettings::kMakerServer, server_.baseUrl());
    cache_ = std::make_unique<ImageDownloadCache>(temp_.filePath("images"), ImageDownloadCache::kDefaultMaxBytes,
                                                  HttpClient::shared());
    ImageDownloadCache::setShared(cache_.get());
    PromotionPieces::install(&EffectRegistry::create);

    // A user with three results (the least for the home banner), in front long enough
    // for a special ad.
    saveEarlierResults();
    UserDefaults::standardUserDefaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
    maker_.setAppList(FakeMaker::appList({app("selvik"), app("zorvan", true), app("kaplin", true, true),
                                          app("fenwix", false, true), app("dunmir")}));
    maker_.serveAdPictures("fenwix-ad", SizeF(254, 284), SizeF(336, 560), "Fenwix\nA moustache for every face");
    maker_.setAdBanner(QJsonObject{{"enabled-home", true},
                                   {"ads-home", QJsonArray{FakeMaker::imageAd("fenwix-ad", server_.baseUrl())}},
                                   {"frequency-home", 1},
                                   {"display-position-home", 0},
                                   {"enabled-result", true},
                                   {"use-collection-ad-only-result", true},
                                   {"frequency-result", 1},
                                   {"display-position-result", 0}});
    const auto id = [](const char* scheme) {
      return ServiceSettings::value(QString::fromLatin1(SpecialAdChoice::kProductIdSetting).arg(scheme));
    };
    maker_.setSpecialAd(FakeMaker::specialAd({id("selvik"), id("fenwix")}));
  }
  void TearDown() override {
    PhotoRoadJourney::TearDown();
    unplugPromotionPieces();
    ImageDownloadCache::setShared(nullptr);
    cache_.reset();
    ServiceSettings::clearOverrides();
    LibraryFolder::setRootForTesting(QString());
    WallClock::setClock({});
  }

  void saveEarlierResults() {
    const Image sample = ImageLoader::load(sample_).image;
    for (int i = 0; i < 3; ++i)
      ASSERT_FALSE(LibraryManager::sharedManager().saveNewPhotoWithNormal(sample, sample).isEmpty());
  }

  // Start over into the special ad, look at it, close it, and see the banner at home.
  void throughTheSpecialAd(ResultViewController* result, const QImage& photo) {
    // The result is saved, the special-ad document fetched and the effect run.
    ASSERT_TRUE(serveUntil([&] {
      return !result->isStoring() && networkIdle() &&
             !KelvoSpecialAdViewController::otherIterationIsRunning();
    }));
    step(0.2);
    click(result->startOverButton());
    step(0.5);
    auto* ad = top<KelvoSpecialAdViewController>();
    ASSERT_NE(ad, nullptr) << "start over did not bring the special ad";
    step(2.0);
    // Three bubbles in place on the screen, the photo turned by the sibling effect.
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(ad->bubble(i), nullptr);
      EXPECT_TRUE(wholeWithinReach(ad->bubble(i))) << "bubble " << i;
    }
    ASSERT_NE(ad->photoView(), nullptr);
    const QString product = ad->currentTransformationInfos().value("name").toString();
    EXPECT_TRUE(product == "Selvik" || product == "Fenwix") << product.toStdString();
    EXPECT_FALSE(ad->photoView()->image().isNull());
    EXPECT_GT(changedShare(ad->photoView()->image().bitmap(), photo), 0.02) << "the photo was not turned";
    ASSERT_TRUE(serveUntil([&] { return !ad->iconView()->image().isNull(); }));
    shoot(("special-ad-" + product.toLower()).toUtf8().constData());

    // A bubble opens the product's store page in the browser.
    const int started = tools_.started.count("xdg-open");
    click(ad->bubble(2));
    step(0.1);
    EXPECT_EQ(tools_.started.count("xdg-open"), started + 1);
    ASSERT_NE(ad->closeButton(), nullptr);
    click(ad->closeButton());
    step(1.0);
    auto* home = top<HomeViewController>();
    ASSERT_NE(home, nullptr);
    // Home with more than two results: the banner slides down over the library.
    AdBannerView* banner = dynamic_cast<AdBannerPiece*>(home->adBanner())->banner();
    ASSERT_TRUE(serveUntil(
        [&] { return banner->isLoaded() && banner->adImageView() && !banner->adImageView()->image().isNull(); }));
    step(1.5);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->presentedFrame().y(), 0.0f);
    EXPECT_TRUE(wholeWithinReach(banner->closeButton()));
    shoot("home-banner");
  }

  FakeHttpServer server_;
  FakeMaker::Server maker_{server_};
  std::unique_ptr<ImageDownloadCache> cache_;
};

TEST_F(PromotionJourney, StartingOverAfterAResultShowsASiblingEffectOnThePhoto) {
  launch("phone");
  auto* home = top<HomeViewController>();
  ASSERT_NE(home, nullptr);
  ChoosePicViewController* source = startAndPickTheSample(home);
  ASSERT_NE(source, nullptr);
  MarksViewController* marks = waitForMarkers();
  ASSERT_NE(marks, nullptr);
  step(0.5);
  ResultViewController* result = validate(marks);
  ASSERT_NE(result, nullptr);
  const QImage photo = ChoicesManager::sharedManager().originalImage().uprightBitmap();
  // The result's banner: the collection of products not installed, in the top bar.
  ASSERT_TRUE(serveUntil([&] { return result->topBar()->findChild<AdBannerView*>() != nullptr; }));
  shoot("result-banner");
  throughTheSpecialAd(result, photo);

  // On a tall phone and a tablet, the photo reopened from the library.
  if (qEnvironmentVariable("TARVEK_SCREENSHOT_DIR").isEmpty()) return;
  for (const char* profile : {"phone-tall", "tablet"}) {
    SCOPED_TRACE(profile);
    UserDefaults::standardUserDefaults().setDouble(600.0, KelvoSpecialAdViewController::kSpecialAdTimeAccumulated);
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    launch(profile);
    home = top<HomeViewController>();
    GridView* grid = home->library()->gridView();
    const RectF frame = grid->frame();
    grid->scrollRectToVisible(RectF(0, grid->contentSize().height - frame.height(), frame.width(), frame.height()),
                              false);
    step(0.2);
    // The newest entry, the one with markers, comes last: its original on the left
    // (the more-apps corner lies over the right one's corner). The grid takes the
    // click where the cell shows.
    GridViewCell* cell = grid->cellForItemAtIndex(home->library()->numberOfItemsInGridView(grid) - 2);
    ASSERT_NE(cell, nullptr);
    click(cell);
    step(1.0);
    result = top<ResultViewController>();
    ASSERT_NE(result, nullptr);
    step(KelvoResultViewController::kBarsAfterResult + 0.6);
    throughTheSpecialAd(result, ChoicesManager::sharedManager().originalImage().uprightBitmap());
  }
}

}  // namespace

namespace {

// The first start: the what's-new alert, then, not over it, the maker's update notice,
// whose message from the server (6,000 characters) scrolls inside an alert that fits
// the window, its buttons in reach. The notice counts as told once it is in front.
// The library's disk is full when the result comes: the screen says so, and the
// result stays on screen, is saved to Pictures, and still leads to the installed
// sibling's filter; with room again that filter's result is kept as a new entry, and
// starting over still brings the special ad.
TEST_F(PromotionJourney, AResultTheLibraryCouldNotKeepStillLeadsToSiblingFiltersAndTheSpecialAd) {
  if (DiskTrouble::rerunInPrivateMounts()) return;
  DiskTrouble disk(temp_.filePath("docs"));
  // The disk of a real mount starts empty: the earlier results go on it.
  saveEarlierResults();
  const QStringList earlier = LibraryManager::sharedManager().getPhotosList();
  ASSERT_EQ(earlier.size(), 3);
  tools_.installed = {"fenwix"};

  disk.fill();
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  const QImage photo = ChoicesManager::sharedManager().originalImage().uprightBitmap();
  ASSERT_TRUE(serveUntil([&] { return alertTitled("library save failed title") != nullptr; }));
  step(0.5);
  AlertView* notKept = alertTitled("library save failed title");
  EXPECT_TRUE(notKept->message().contains(LocalizedTexts::text("file error disk full"))) << notKept->message().toStdString();
  click(notKept->buttonAtIndex(notKept->cancelButtonIndex()));
  step(0.5);
  EXPECT_EQ(shownPanel<AlertView>(), nullptr) << alertInFront();
  EXPECT_TRUE(result->photoName().isEmpty());
  EXPECT_EQ(LibraryManager::sharedManager().getPhotosList(), earlier);
  EXPECT_TRUE(result->previewShowsResult());

  // Saved to Pictures from the screen.
  for (int i = 0; i < 100 && !barsShown(result); ++i) step(0.1);
  ASSERT_TRUE(barsShown(result));
  ASSERT_NO_FATAL_FAILURE(saveToPictures(result));
  EXPECT_EQ(QDir(temp_.filePath("Pictures")).entryList(QDir::Files).size(), 1);

  // With room again, the moustache of the installed sibling: its result is kept as a
  // new entry that records its filter.
  disk.restore();
  for (int i = 0; i < 100 && !barsShown(result); ++i) step(0.1);
  click(result->filtersButton());
  step(0.7);
  KelvoFiltersIcon* moustache = icon(result, 9);
  ASSERT_NE(moustache, nullptr) << "no strip; " << alertInFront();
  ASSERT_TRUE(serveUntil([&] { return !moustache->isLocked(); }));
  ASSERT_TRUE(wholeWithinReach(moustache));
  click(moustache);
  ASSERT_TRUE(serveUntil([&] { return !moustache->activity(); }));
  step(KelvoResultViewController::kBarsAfterResult + 1.5);
  ASSERT_TRUE(serveUntil([&] { return !result->isStoring(); }));
  step(0.1);
  EXPECT_EQ(shownPanel<AlertView>(), nullptr) << alertInFront();
  EXPECT_EQ(ChoicesManager::sharedManager().filterId(), 9);
  const QString kept = result->photoName();
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_EQ(LibraryManager::sharedManager().getPhotosList().size(), 4);
  const std::optional<QVariantMap> metadata = LibraryManager::sharedManager().getMetadataForName(kept);
  ASSERT_TRUE(metadata.has_value());
  EXPECT_EQ(LibraryMetadata::filterId(*metadata), 9);

  throughTheSpecialAd(result, photo);
}

TEST_F(PromotionJourney, FirstStartTellsWhatsNewThenTheUpdateInAnAlertThatFits) {
  const QString savedVersion = QCoreApplication::applicationVersion();
  QCoreApplication::setApplicationVersion(LocalizedTexts::text("what's new for app version"));
  KelvoAppDelegate::Extras extras;
  extras.whatsNewCheck = [] { WhatsNew().check(); };
  KelvoAppDelegate::setExtras(extras);
  const QString message = QString("Rounder faces, faster. ").repeated(261);
  server_.serve(UpdateAlert::kDocumentPath,
                FakeHttpServer::Response::json(QJsonDocument(QJsonObject{
                    {"enabled", true},
                    {"lastVersion", "9.9"},
                    {"en", QJsonObject{{"messageTitle", "Tarvek 9.9"},
                                       {"message", message},
                                       {"buttonTitle", "Get it"},
                                       {"buttonURL", "https://apps.tarvek.example/tarvek"}}}})
                                                   .toJson()));
  UserDefaults& defaults = UserDefaults::standardUserDefaults();

  launch("phone");
  ASSERT_TRUE(serveUntil(networkIdle));
  step(0.5);
  AlertView* whatsNew = alertTitled("what's new title");
  ASSERT_NE(whatsNew, nullptr);
  AlertView* update = nullptr;
  for (AlertView* alert : window()->findChildren<AlertView*>())
    if (alert->title() == "Tarvek 9.9") update = alert;
  ASSERT_NE(update, nullptr) << "the notice was not fetched";
  EXPECT_FALSE(update->isVisible()) << "the notice is drawn over the what's-new alert";
  EXPECT_TRUE(defaults.stringForKey(UpdateAlert::kLastUpdateAlertShown).isEmpty());
  shoot("whats-new");

  // Return answers the what's-new alert; the notice comes next.
  key(window(), Qt::Key_Return);
  step(0.5);
  ASSERT_TRUE(update->isShown());
  EXPECT_EQ(defaults.stringForKey(UpdateAlert::kLastUpdateAlertShown), "9.9");
  EXPECT_LE(update->message().size(), UpdateAlert::kMaxMessageLength);
  EXPECT_TRUE(windowRect().contains(rectInWindow(update->textsArea()))) << "the alert runs off the window";
  EXPECT_GT(update->textsArea()->verticalScrollBar()->maximum(), 0);
  for (int i = 0; i < update->numberOfButtons(); ++i)
    EXPECT_TRUE(wholeWithinReach(update->buttonAtIndex(i))) << "button " << i << " out of reach";
  shoot("update-long");
  click(update->buttonAtIndex(update->cancelButtonIndex()));
  step(0.5);
  EXPECT_EQ(shownPanel<AlertView>(), nullptr);
  EXPECT_FALSE(tools_.started.contains("xdg-open")) << "Cancel opened the link";

  KelvoAppDelegate::setExtras({});
  QCoreApplication::setApplicationVersion(savedVersion);
}

}  // namespace

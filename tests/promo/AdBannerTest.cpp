// The house-ad banner against a fake maker's server and a scripted ad network, on
// a calendar the test moves: the daily document, the rotation and the frequency
// cycle over a scripted run of days, shows, touches and installs; when it shows
// nothing, a network banner or the collection; and what a bad document, a racing
// download or an empty list of ads leaves.
#include <QSettings>
#include <gtest/gtest.h>

#include "FakeMakerServer.h"
#include "PromoTestSupport.h"
#include "ScriptedAdNetwork.h"
#include "core/promo/AdBannerRotation.h"
#include "core/promo/AdBannerView.h"
#include "core/promo/MoreAppsChecker.h"
#include "platform/Log.h"
#include "platform/ui/RealInput.h"

namespace {

using namespace RealInput;
using FakeMaker::textAd;

// Records each delegate callback as a word, in the order they come, so a test can compare whole
// sequences such as "available" then "touch".
class Listener : public AdBannerViewDelegate {
 public:
  void adBannerIsAvailable(AdBannerView*) override { events.append("available"); }
  void adBannerDidTouch(AdBannerView*) override { events.append("touch"); }
  void adBannerShouldClose(AdBannerView*) override { events.append("close"); }
  void shouldUseIADInterstitial() override { events.append("interstitial"); }
  // Hands back the events so far and leaves the list empty, so each step of a test sees only what
  // its own actions caused.
  QStringList take() { return std::exchange(events, {}); }
  QStringList events;
};

// A home and result document showing the ads at every check.
QJsonObject document(const QJsonArray& homeAds, int frequency = 1, int position = 0) {
  // The same ads go to both the home and the result type, with one frequency and one position for
  // both; the defaults of 1 and 0 make every check show an ad.
  return QJsonObject{{"enabled-home", true},  {"enabled-result", true},  {"ads-home", homeAds},
                     {"ads-result", homeAds}, {"frequency-home", frequency}, {"display-position-home", position},
                     {"frequency-result", frequency}, {"display-position-result", position}};
}

// Each test gets the scripted network as the shared one. TearDown resets the window first, so the
// banner the window owns is gone before the shared network is cleared.
class AdBannerTest : public PromoTest {
 protected:
  void SetUp() override {
    PromoTest::SetUp();
    AdNetwork::setShared(&network_);
  }
  void TearDown() override {
    window_.reset();
    AdNetwork::setShared(nullptr);
    PromoTest::TearDown();
  }
  // A banner of the type on a shown screen (the window owns it).
  AdBannerView& banner(const char* type = "home") {
    // The banner is built on the first call only; a later call returns it even if it names another
    // type, so tests that need a new type clear banner_ first.
    if (!banner_) {
      NavigationController* nav = showStack(screen("host"));
      banner_ = new AdBannerView(QString::fromLatin1(type));
      banner_->setDelegate(&listener_);
      nav->topViewController()->view()->addSubview(banner_);
    }
    return *banner_;
  }
  // A check, waited out until its download (if any) has answered and the callbacks
  // have come; answers the id of the ad drawn ("-" for none, "collection").
  QString checkAndSettle(AdBannerView& b) {
    // The check is waited out (network idle, then pending callbacks) before its outcome is read.
    b.check();
    waitUntil(networkIdle);
    settle();
    // Icons are tested before the touch button, so a collection reads as "collection" and not as a
    // house ad; with neither, nothing is drawn.
    if (b.iconButtons().size() > 0) return "collection";
    if (!b.touchButton()) return "-";
    return b.ads()[b.currentBannerIndex()].toObject().value("id").toString();
  }
  // A fresh rotation each call; the tests read the banner's counter and touch history through it,
  // so it sees what the banner's checks left.
  AdBannerRotation rotation(const char* type = "home") { return AdBannerRotation(QString::fromLatin1(type)); }

  FakeMaker::Server maker_{server_};
  ScriptedAdNetwork network_;
  Listener listener_;
  // A QPointer, so it turns null once the window deletes the banner and the next banner() call
  // builds a new one.
  QPointer<AdBannerView> banner_;
};

// The start is the index after the last shown ad: "b" at 1 gives 2, the last one "c" wraps to 0,
// and an empty or unknown id starts at 0.
TEST(AdBannerRotationTest, StartsAfterTheAdShownLastAndWrapsAround) {
  const QJsonArray ads = {textAd("a", "", ""), textAd("b", "", ""), textAd("c", "", "")};
  struct Case {
    QString last;
    int start;
  };
  const Case cases[] = {{"", 0}, {"a", 1}, {"b", 2}, {"c", 0}, {"gone", 0}};
  for (const Case& c : cases) EXPECT_EQ(AdBannerRotation::startIndex(ads, c.last), c.start) << c.last.toStdString();
}

// From the start, wrapping round, the first ad whose id is not touched and whose urlScheme is not
// installed wins; -1 when every ad is skipped.
TEST(AdBannerRotationTest, ChoosesTheFirstAdNeitherInstalledNorTouched) {
  const QJsonArray ads = {textAd("a", "", "", "selvik"), textAd("b", "", ""), textAd("c", "", "", "zorvan")};
  // Turns a list of schemes into the installed-test that choose() takes, matching on each ad's
  // "urlScheme".
  const auto installed = [](const QStringList& schemes) {
    return [schemes](const QJsonObject& ad) { return schemes.contains(ad.value("urlScheme").toString()); };
  };
  struct Case {
    int start;
    QStringList touched;
    QStringList installedSchemes;
    int chosen;
  };
  const Case cases[] = {
      {0, {}, {}, 0},
      {0, {}, {"selvik"}, 1},
      {2, {}, {"zorvan"}, 0},  // wraps from the last to the first
      {1, {"b"}, {}, 2},
      {0, {"b"}, {"selvik", "zorvan"}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdBannerRotation::choose(ads, c.start, c.touched, installed(c.installedSchemes)), c.chosen)
        << "start " << c.start;
  }
  EXPECT_EQ(AdBannerRotation::choose(QJsonArray(), 0, {}, installed({})), -1);
}

TEST(AdBannerRotationTest, TheFrequencyCycleShowsOncePerCycleAtItsPosition) {
  struct Case {
    int frequency, position;
    QList<int> counters;  // after each check, from 0
    QList<bool> shows;
  };
  // With frequency 3 the counter runs 1, 2, 0, 1. Position 0 shows at counter 0, and position 5,
  // past the cycle, shows at counter 2. Frequency 0 or 1 keeps the counter at 0, so only position
  // 0 ever shows.
  const Case cases[] = {
      {3, 0, {1, 2, 0, 1}, {false, false, true, false}},
      {3, 5, {1, 2, 0, 1}, {false, true, false, false}},  // beyond the cycle: at its last position
      {1, 0, {0, 0}, {true, true}},
      {0, 0, {0, 0}, {true, true}},
      {0, 1, {0, 0}, {false, false}},
  };
  for (const Case& c : cases) {
    int counter = 0;
    for (int i = 0; i < c.counters.size(); ++i) {
      counter = AdBannerRotation::nextCounter(counter, c.frequency);
      EXPECT_EQ(counter, c.counters[i]) << c.frequency << "/" << c.position << " check " << i;
      EXPECT_EQ(AdBannerRotation::showsAt(counter, c.frequency, c.position), c.shows[i])
          << c.frequency << "/" << c.position << " check " << i;
    }
  }
}

// Thirty touches fill the history; the thirty-first pushes out the oldest, so "ad1" is no longer
// treated as touched and choose() returns index 0.
TEST_F(AdBannerTest, TheTouchHistoryKeepsTheLastThirtyIds) {
  AdBannerRotation history = rotation();
  for (int i = 1; i <= 30; ++i) history.addTouch(QString("ad%1").arg(i));
  EXPECT_EQ(history.touchHistory().first(), "ad1");
  history.addTouch("ad31");
  const QStringList kept = history.touchHistory();
  EXPECT_EQ(kept.size(), 30);
  EXPECT_EQ(kept.first(), "ad2");
  EXPECT_EQ(kept.last(), "ad31");
  // The oldest may be shown again.
  const QJsonArray ads = {textAd("ad1", "", ""), textAd("ad2", "", "")};
  EXPECT_EQ(AdBannerRotation::choose(ads, 0, kept, [](const QJsonObject&) { return false; }), 0);
}

TEST_F(AdBannerTest, AScriptedRunOfDaysFollowsTheRotationAndTheCycle) {
  // Frequency 2 at position 1: the counter alternates 1, 0 and only the checks landing on 1 show
  // an ad.
  maker_.setAdBanner(document({textAd("a", "Age yourself", "Selvik"), textAd("b", "Grow a moustache", "Fenwix", "fenwix"),
                               textAd("c", "Get ugly", "Zorvan")},
                              2, 1));
  AdBannerView& home = banner();
  struct Check {
    const char* shown;
    int counter;
  };
  // Day 1: every second check shows, in turn; a touched ad drops out.
  const Check day1[] = {{"a", 1}, {"-", 0}, {"b", 1}};
  for (const Check& c : day1) {
    EXPECT_EQ(checkAndSettle(home), c.shown);
    EXPECT_EQ(rotation().requestCounter(), c.counter);
  }
  // Two shows, two "available"; the check that showed nothing told the delegate nothing.
  EXPECT_EQ(listener_.take(), (QStringList{"available", "available"}));
  click(home.touchButton());
  settle();
  EXPECT_EQ(listener_.take(), QStringList{"touch"});
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("https://apps.tarvek.example/b")});
  EXPECT_EQ(rotation().touchHistory(), QStringList{"b"});
  // "b" is now skipped as touched, so the turn goes c, a, c. All of this comes from the one
  // document downloaded that day.
  const Check moreDay1[] = {{"-", 0}, {"c", 1}, {"-", 0}, {"a", 1}, {"-", 0}, {"c", 1}};
  for (const Check& c : moreDay1) EXPECT_EQ(checkAndSettle(home), c.shown);
  EXPECT_EQ(maker_.downloads(FakeMaker::kAdBannerPath), 1);

  // Day 2: a new document, every check shows; an installed product's ad is skipped.
  maker_.setAdBanner(document({textAd("a", "", ""), textAd("b", "", ""), textAd("c", "", ""),
                               textAd("d", "Blend faces", "Kaplin", "kaplin")}));
  desktop_.install("kaplin");
  // Just over a day passes, so the next check downloads the new document.
  passTime(86401);
  // After "c" comes "d", installed, then "a"; "b" stays touched.
  EXPECT_EQ(checkAndSettle(home), "a");
  EXPECT_EQ(maker_.downloads(FakeMaker::kAdBannerPath), 2);
  EXPECT_EQ(checkAndSettle(home), "c");
  EXPECT_EQ(checkAndSettle(home), "a");

  // Everything installed or touched: nothing, and the cycle does not move.
  desktop_.install("fenwix");
  // Only "b" (touched) and "d" (kaplin installed) are left.
  maker_.setAdBanner(document({textAd("b", "", ""), textAd("d", "", "", "kaplin")}, 3, 0));
  passTime(86401);
  const int before = rotation().requestCounter();
  EXPECT_EQ(checkAndSettle(home), "-");
  EXPECT_EQ(home.currentBannerIndex(), -1);
  // Choosing nothing leaves the counter where it was and sets no current index.
  EXPECT_EQ(rotation().requestCounter(), before);
}

TEST_F(AdBannerTest, TheBannerShowsWhatTheDocumentAndTheAdNetworkSay) {
  using Kind = AdNetwork::Kind;
  struct Case {
    const char* name;
    const char* type;
    QJsonObject changes;  // over a document that shows house ads at every check
    bool external;
    QList<Kind> fills;
    QString shown;  // house ad id, "-" or "network"
    bool available, adMob, iad;
    int bannerRequests, systemRequests;
  };
  // Each case changes the base document. "network not allowed" turns on use-admob without external
  // ads and still gets the house ad. "system banner falls back" asks for a system banner, gets
  // none, and then asks for an ordinary banner.
  const Case cases[] = {
      {"disabled", "result", {{"enabled-result", false}}, true, {}, "-", false, false, false, 0, 0},
      {"house ad", "result", {}, true, {}, "a", true, false, false, 0, 0},
      {"network with an ad", "result", {{"use-admob", true}}, true, {Kind::Banner}, "network", true, true, false, 1, 0},
      {"network without an ad", "result", {{"use-admob", true}}, true, {}, "network", false, true, false, 1, 0},
      {"network not allowed", "result", {{"use-admob", true}}, false, {Kind::Banner}, "a", true, false, false, 0, 0},
      {"system banner", "result", {{"use-iad-banner", true}}, true, {Kind::SystemBanner}, "network", true, false, true,
       0, 1},
      {"system banner falls back", "result", {{"use-iad-banner", true}}, true, {Kind::Banner}, "network", true, true,
       true, 1, 1},
      {"home ignores the networks", "home",
       {{"use-admob", true}, {"use-iad-banner", true}, {"use-iad-interstitial", true},
        {"countries-filter-result", QJsonArray{QLocale().name()}}},
       true, {Kind::Banner}, "a", true, false, false, 0, 0},
      {"listed country", "result",
       {{"enabled-result", false}, {"countries-filter-result", QJsonArray{"xx_XX", QLocale().name()}}}, false,
       {Kind::Banner}, "network", true, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonObject doc = document({textAd("a", "Age yourself", "Selvik")});
    for (auto it = c.changes.begin(); it != c.changes.end(); ++it) doc[it.key()] = it.value();
    maker_.setAdBanner(doc);
    // With no upload time stored, each case's check downloads its own document instead of reusing
    // an earlier case's.
    defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
    network_.requests.clear();
    network_.fills.clear();
    for (Kind k : c.fills) network_.fills[k] = true;
    banner_.clear();
    AdBannerView& b = banner(c.type);
    b.setCanUseExternalAds(c.external);
    LogCapture log;
    const QString shown = checkAndSettle(b);
    // For network cases the house-ad id is not compared; a network view must exist instead.
    EXPECT_EQ(c.shown == "network" ? (b.admobBanner() || b.adView() ? "network" : "?") : shown, c.shown);
    EXPECT_EQ(listener_.take().contains("available"), c.available);
    EXPECT_EQ(b.isAdMob(), c.adMob);
    EXPECT_EQ(b.isIAD(), c.iad);
    EXPECT_EQ(network_.count(Kind::Banner), c.bannerRequests);
    EXPECT_EQ(network_.count(Kind::SystemBanner), c.systemRequests);
    // A network request left unfilled is only logged, and no delegate event follows.
    if (c.bannerRequests > 0 && !c.available) {
      EXPECT_TRUE(log.contains("adMob error"));
    }
    if (c.available && c.shown == "network") {
      // A network banner takes the banner's width at the network's height, on black.
      EXPECT_EQ(b.frame().height(), 50.0f);
      EXPECT_EQ(b.backgroundColor(), QColor(Qt::black));
    }
    window_.reset();
  }
}

// With no shared network set, the platform's own network is the one used.
TEST_F(AdBannerTest, TheDesktopsAdNetworkReportsNoAdOnTheNextTurn) {
  AdNetwork::setShared(nullptr);
  QList<AdNetwork::Answer> answers;
  AdNetwork::shared().load(AdNetwork::Request{AdNetwork::Kind::Banner, "unit", {}},
                           [&](const AdNetwork::Answer& a) { answers.append(a); });
  // The answer does not come within the call; it arrives on the next event-loop turn, with nothing
  // received and the kNoAd error.
  EXPECT_TRUE(answers.isEmpty());
  QCoreApplication::processEvents();
  ASSERT_EQ(answers.size(), 1);
  EXPECT_FALSE(answers[0].received);
  EXPECT_EQ(answers[0].error, AdNetwork::kNoAd);

  // So a network slot stays empty: the banner logs the answer and tells nobody.
  maker_.setAdBanner(QJsonObject{{"enabled-result", true}, {"use-admob", true}});
  AdBannerView& b = banner("result");
  b.setCanUseExternalAds(true);
  LogCapture log;
  checkAndSettle(b);
  EXPECT_TRUE(b.isAdMob());
  EXPECT_TRUE(log.contains("adMob error no ad available"));
  // The banner is AdMob-typed, yet with no ad it sends no "available".
  EXPECT_TRUE(listener_.events.isEmpty());
}

TEST_F(AdBannerTest, TheResultBannerTellsOfTheSystemInterstitialOnlyWithExternalAds) {
  maker_.setAdBanner(QJsonObject{{"enabled-result", true}, {"use-iad-interstitial", true}});
  // Each pass builds a new banner on a new window, so the first pass's events and state cannot
  // reach the second.
  for (bool external : {false, true}) {
    banner_.clear();
    window_.reset();
    AdBannerView& b = banner("result");
    b.setCanUseExternalAds(external);
    checkAndSettle(b);
    EXPECT_EQ(listener_.take().contains("interstitial"), external);
  }
}

TEST_F(AdBannerTest, ACollectionOnlyBannerShowsTheProductsNotInstalledOncePerCycle) {
  // The product list is fetched and cached by MoreAppsChecker first; the collection draws from
  // that cache.
  maker_.setAppList(FakeMaker::appList({FakeMaker::app("selvik"), FakeMaker::app("zorvan", true)}));
  MoreAppsChecker list;
  list.check();
  ASSERT_TRUE(waitUntil([&] { return !list.isLoading(); }));
  // Frequency 2 at position 0: the first check lands on counter 1 and shows nothing, the second on
  // 0 and shows the collection.
  QJsonObject doc = document({textAd("a", "", "")}, 2, 0);
  doc["use-collection-ad-only-home"] = true;
  maker_.setAdBanner(doc);
  AdBannerView& home = banner();
  EXPECT_EQ(checkAndSettle(home), "-");
  EXPECT_EQ(checkAndSettle(home), "collection");
  EXPECT_TRUE(home.isLoaded());
  EXPECT_EQ(listener_.take(), QStringList{"available"});
  // Every product installed: loaded, but nothing to tell.
  desktop_.install("selvik");
  desktop_.install("zorvan");
  // This check lands off the show position; the next one lands on it.
  checkAndSettle(home);
  EXPECT_EQ(checkAndSettle(home), "-");
  EXPECT_TRUE(home.isLoaded());
  EXPECT_TRUE(listener_.take().isEmpty());
}

TEST_F(AdBannerTest, ACheckRacingARunningDownloadDecidesOnceAndTheTouchKeepsToTheDrawnAd) {
  // Yesterday's document is cached.
  maker_.setAdBanner(document({textAd("old", "", "", "", "https://apps.tarvek.example/old")}));
  AdBannerView& home = banner();
  EXPECT_EQ(checkAndSettle(home), "old");
  listener_.take();
  // Today's is slow to come; a second check the same day decides from the cache.
  passTime(86401);
  server_.route(FakeMaker::kAdBannerPath, [](const FakeHttpServer::Request&) {
    FakeHttpServer::Response slow = FakeHttpServer::Response::json(
        FakeMaker::json(document({textAd("new", "", "", "", "https://apps.tarvek.example/new")})));
    slow.delaySeconds = 0.3;
    return slow;
  });
  // The first check starts the slow download; the second comes while it runs.
  home.check();
  home.check();
  waitUntil(networkIdle);
  settle();
  // One decision, one drawing: the second check's, from the cache it found.
  EXPECT_EQ(listener_.take(), QStringList{"available"});
  // A single image view as a direct child means the banner was drawn once, not once per check.
  EXPECT_EQ(home.findChildren<ImageView*>(Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(home.ads()[home.currentBannerIndex()].toObject().value("id").toString(), "old");
  // The late answer refreshed the cache for the next check.
  QFile cache(home.getJsonUrl());
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  EXPECT_TRUE(cache.readAll().contains("\"new\""));
  // A touch acts on the ad on screen.
  click(home.touchButton());
  settle();
  EXPECT_EQ(desktop_.opened, QList<QUrl>{QUrl("https://apps.tarvek.example/old")});
  EXPECT_EQ(rotation().touchHistory(), QStringList{"old"});
  // The next check reads the refreshed cache.
  EXPECT_EQ(checkAndSettle(home), "new");
}

TEST_F(AdBannerTest, AnEmptyListShowsNothingAndTheAdShownIsKeptAtOnce) {
  maker_.setAdBanner(document({}));
  AdBannerView& home = banner();
  EXPECT_EQ(checkAndSettle(home), "-");
  // An empty list moves neither the cycle nor the delegate.
  EXPECT_EQ(rotation().requestCounter(), 0);
  EXPECT_TRUE(listener_.take().isEmpty());

  maker_.setAdBanner(document({textAd("a", "", ""), textAd("b", "", "")}));
  passTime(86401);
  EXPECT_EQ(checkAndSettle(home), "a");
  // On disk already, as a crash right now would find it.
  QSettings onDisk(defaults().filePath(), QSettings::IniFormat);
  EXPECT_EQ(onDisk.value("adBannerLastAdDisplayed-home").toString(), "a");
}

TEST_F(AdBannerTest, AnUnreadableDocumentShowsNothingButTheNetworkBannerInChina) {
  // A truncated object, an array instead of an object, and an empty body.
  const QByteArray damaged[] = {"{\"enabled-home\": tru", "[1, 2]", ""};
  for (const QByteArray& text : damaged) {
    SCOPED_TRACE(text.toStdString());
    // The cached document is removed so only the damaged download could produce one; it must not
    // be written either.
    QFile::remove(banner().getJsonUrl());
    maker_.setAdBannerText(text);
    defaults().removeObjectForKey(AdBannerView::kLastAdBannerUpload);
    LogCapture log;
    EXPECT_EQ(checkAndSettle(banner()), "-");
    EXPECT_TRUE(log.contains("(ad banner)"));
    EXPECT_FALSE(QFile::exists(banner().getJsonUrl()));
  }
  const QLocale saved;
  // The locale changes only for this check and is restored straight after it. The server still
  // serves the last damaged text.
  QLocale::setDefault(QLocale("zh_CN"));
  banner_.clear();
  window_.reset();
  AdBannerView& result = banner("result");
  checkAndSettle(result);
  QLocale::setDefault(saved);
  EXPECT_TRUE(result.isAdMob());
  EXPECT_EQ(network_.count(AdNetwork::Kind::Banner), 1);
}

TEST_F(AdBannerTest, ADocumentOfAnotherShapeKeepsTheCache) {
  maker_.setAdBanner(document({textAd("a", "", "")}));
  AdBannerView& home = banner();
  ASSERT_EQ(checkAndSettle(home), "a");
  QFile cache(home.getJsonUrl());
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  const QByteArray kept = cache.readAll();
  cache.close();
  // Ads that are no list, the smallest int as frequency, and a numeric action. Each is logged, and
  // the earlier cached document stays byte for byte.
  const QByteArray shapes[] = {
      R"({"enabled-home": true, "ads-home": "notalist", "frequency-home": 1})",
      R"({"enabled-home": true, "ads-home": [{"id": "b", "type": "text"}], "frequency-home": -2147483648})",
      R"({"enabled-home": true, "ads-home": [{"id": "b", "type": "text", "action": 5}], "frequency-home": 1})",
  };
  for (const QByteArray& text : shapes) {
    SCOPED_TRACE(text.toStdString());
    maker_.setAdBannerText(text);
    passTime(86401);
    LogCapture log;
    EXPECT_EQ(checkAndSettle(home), "a");
    EXPECT_TRUE(log.contains("Error the document's") && log.contains("(ad banner)")) << log.lines().join("|").toStdString();
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), kept);
    cache.close();
  }
}

// A rotation of a hundred image ads fetches the pictures of the ads read only.
TEST_F(AdBannerTest, ALongRotationFetchesThePicturesOfTheAdsReadOnly) {
  QJsonArray ads;
  for (int i = 0; i < 100; ++i) ads.append(FakeMaker::imageAd(QStringLiteral("ad%1").arg(i), server_.baseUrl()));
  maker_.setAdBanner(document(ads));
  AdBannerView& home = banner();
  checkAndSettle(home);
  ASSERT_TRUE(waitUntil(networkIdle));
  // The banner keeps at most kMaxAds of the hundred ads.
  EXPECT_EQ(home.ads().size(), AdBannerView::kMaxAds);
  int pictures = 0;
  // Picture downloads are counted by the "/ads/" path prefix.
  for (const FakeHttpServer::Request& r : server_.requests()) pictures += r.path.startsWith("/ads/") ? 1 : 0;
  // Each ad's picture once, and the drawn ads' again when one cannot be had.
  EXPECT_LE(pictures, 2 * AdBannerView::kMaxAds);
  EXPECT_GE(pictures, AdBannerView::kMaxAds);
}

TEST_F(AdBannerTest, AFailedDownloadKeepsTheCacheAndWaitsADay) {
  maker_.setAdBanner(document({textAd("a", "", "")}));
  AdBannerView& home = banner();
  EXPECT_EQ(checkAndSettle(home), "a");
  // A server error after a day still leaves the cached ad shown.
  server_.serve(FakeMaker::kAdBannerPath, FakeHttpServer::Response::withStatus(500, "oops"));
  passTime(86401);
  EXPECT_EQ(checkAndSettle(home), "a");
  server_.unroute(FakeMaker::kAdBannerPath);
  // The maker server now points at a local port the test expects no answer from, so the request
  // itself fails and the error is logged.
  ServiceSettings::setOverride(ServiceSettings::kMakerServer, "http://127.0.0.1:1");
  passTime(86401);
  LogCapture log;
  EXPECT_EQ(checkAndSettle(home), "a");
  EXPECT_TRUE(log.contains("request error"));
  EXPECT_TRUE(log.contains("(ad banner)"));
}

}  // namespace

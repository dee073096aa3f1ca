// The product list against a fake maker's server: one download a day, what a
// failed, damaged, oversize or slow download leaves in place, the escaped request,
// the icons it prefetches, and the answers it gives for a document.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "PromoTestSupport.h"
#include "core/promo/MoreAppsChecker.h"
#include "platform/DeviceModel.h"
#include "platform/Log.h"

namespace {

using Answer = FakeHttpServer::Response;

// Path the checker asks for on the maker's server; the request counts and query checks below are
// keyed on it.
const char* const kListPath = "/data/appList-v2.php";

// Four products: two new, one of them also free. The fourth repeats the "selvik" scheme, so
// lookups show which of two matching entries wins, and its icon "dunmir" has no extension. The
// colour arrays and opacities feed the colour getters checked later.
const QByteArray kDocument = R"({
  "enabled": true,
  "apps": [
    {"icon": "selvik.png", "urlScheme": "selvik", "name": "Selvik", "itunesLink": "https://apps.tarvek.example/selvik", "new": false, "free": false},
    {"icon": "zorvan.png", "urlScheme": "zorvan", "name": "Zorvan", "itunesLink": "https://apps.tarvek.example/zorvan", "new": true, "free": false},
    {"icon": "kaplin.png", "urlScheme": "kaplin", "name": "Kaplin", "itunesLink": "https://apps.tarvek.example/kaplin", "new": true, "free": true},
    {"icon": "dunmir", "urlScheme": "selvik", "name": "Second Selvik", "itunesLink": "https://x.example/", "new": false, "free": false}
  ],
  "newColorStart": [200, 40, 30], "newColorEnd": [120, 20, 10], "newTextColor": [255, 255, 255],
  "newShadowOpacity": 0.4,
  "freeColorStart": [30, 160, 60], "freeColorEnd": [10, 90, 30], "freeTextColor": [250, 250, 210],
  "freeShadowOpacity": 0.6
})";

// Records each delegate callback in the order it came, so a test can tell "finish" from "stop" and
// see that only one report arrived.
class Listener : public MoreAppsCheckerDelegate {
 public:
  void moreAppsCheckerDidFinish(MoreAppsChecker*) override { events.append("finish"); }
  void moreAppsCheckerDidStop(MoreAppsChecker*) override { events.append("stop"); }
  QStringList events;
};

class MoreAppsCheckerTest : public PromoTest {
 protected:
  void SetUp() override {
    PromoTest::SetUp();
    // Every test starts with the full document served; a test that needs another answer serves
    // again at the same path, and later checks get the new answer.
    server_.serve(kListPath, Answer::json(kDocument));
    // The delegate is set before any check, so no report can arrive unheard.
    checker_.setDelegate(&listener_);
  }
  // Runs a check and waits until the checker has reported.
  void checkAndWait() {
    // Clearing first makes the wait below end on this check's report, not on one left from an
    // earlier check.
    listener_.events.clear();
    checker_.check();
    ASSERT_TRUE(waitUntil([&] { return !listener_.events.isEmpty(); }));
  }
  QByteArray cacheFile() {
    // Reads the cache at the path getJsonUrl returns; a missing or unreadable file yields an empty
    // array, which then fails any comparison with document text.
    QFile file(checker_.getJsonUrl());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  Listener listener_;
  MoreAppsChecker checker_;
};

TEST_F(MoreAppsCheckerTest, DownloadsOnceADayCountedFromTheStartOfTheLastDownload) {
  // check returns before the download ends: loading is already true and no report has come, so the
  // report arrives asynchronously.
  checker_.check();
  EXPECT_TRUE(checker_.isLoading());
  EXPECT_TRUE(listener_.events.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !listener_.events.isEmpty(); }));
  EXPECT_EQ(listener_.events, QStringList{"finish"});
  EXPECT_FALSE(checker_.isLoading());
  EXPECT_TRUE(checker_.isLoaded());
  EXPECT_EQ(server_.requestCount(kListPath), 1);
  EXPECT_EQ(cacheFile(), kDocument);
  // The first successful download sets the not-first flag and stores the clock's time at the start
  // of that download, kStartDate.
  EXPECT_TRUE(defaults().boolForKey(MoreAppsChecker::kNotFirstMoreAppsLoad));
  EXPECT_EQ(defaults().doubleForKey(MoreAppsChecker::kLastAppListUpload), kStartDate);

  // "after" is seconds added to the clock; "downloads" is the total list requests expected after
  // that step's check.
  struct Step {
    double after;
    int downloads;
  };
  // A day exactly does not refresh; one second more does, and the count restarts.
  const Step steps[] = {{3600.0, 1}, {86400.0 - 3600.0, 1}, {1.0, 2}, {86400.0, 2}, {1.0, 3}};
  // Trace of the steps: 3600 s after the download, then 82800 more, makes exactly 86400 and no
  // download. One more second makes 86401 and the second download, which restarts the count.
  // Another exact 86400 gives none, and one more second gives the third.
  for (const Step& step : steps) {
    passTime(step.after);
    checkAndWait();
    EXPECT_EQ(listener_.events, QStringList{"finish"});
    EXPECT_EQ(server_.requestCount(kListPath), step.downloads) << "after " << step.after;
  }
  // Later downloads say the list was loaded before.
  QStringList firstLoads;
  // The "f" query value is "0" on the first download and "1" once the not-first flag is set.
  for (const FakeHttpServer::Request& r : server_.requests())
    if (r.path == kListPath) firstLoads.append(r.query.queryItemValue("f"));
  EXPECT_EQ(firstLoads, (QStringList{"0", "1", "1"}));
}

TEST_F(MoreAppsCheckerTest, ADateInTheFutureCountsAsOldAndANewDateIsStored) {
  // A stored time five days ahead of the clock must not hold off downloads. The check downloads at
  // once and overwrites it with the current time, so a check a minute later stays within the day.
  defaults().setDouble(kStartDate + 5 * 86400.0, MoreAppsChecker::kLastAppListUpload);
  checkAndWait();
  EXPECT_EQ(server_.requestCount(kListPath), 1);
  EXPECT_EQ(defaults().doubleForKey(MoreAppsChecker::kLastAppListUpload), kStartDate);
  passTime(60.0);
  checkAndWait();
  EXPECT_EQ(server_.requestCount(kListPath), 1);
}

TEST_F(MoreAppsCheckerTest, ACheckDuringADownloadParsesTheCacheInstead) {
  // The slow answer keeps the first download running when the second check comes.
  server_.serve(kListPath, Answer::slow(0.2, kDocument));
  checker_.check();
  ASSERT_TRUE(checker_.isLoading());
  // Zeroing the stored time makes a download due, so the second check holds back only because one
  // is already running.
  defaults().setDouble(0.0, MoreAppsChecker::kLastAppListUpload);  // due again, but one runs
  LogCapture log;
  // The second check parses the cache instead. Nothing is cached yet, so it reports stop and logs.
  // The running download later reports finish, and the server still saw one request.
  checker_.check();
  EXPECT_EQ(listener_.events, QStringList{"stop"});  // no cache yet
  EXPECT_TRUE(log.contains("(more apps)"));
  ASSERT_TRUE(waitUntil([&] { return listener_.events.contains("finish"); }));
  EXPECT_EQ(server_.requestCount(kListPath), 1);
}

TEST_F(MoreAppsCheckerTest, AFailedDownloadKeepsTheCachedList) {
  checkAndWait();
  ASSERT_EQ(cacheFile(), kDocument);
  struct Failure {
    const char* what;
    Answer answer;
    const char* logged;
  };
  // Each case gives an answer that must not replace the cache, and the text the log must hold
  // beside "(more apps)".
  const Failure failures[] = {
      {"status 404", Answer::withStatus(404, "no list here"), "request error status 404"},
      {"status 500", Answer::withStatus(500, "{\"enabled\": false}"), "request error status 500"},
      {"malformed JSON", Answer::json("{\"enabled\": tru"), "Error "},
      {"not an object", Answer::json("[1, 2]"), "Error "},
      {"apps not a list", Answer::json("{\"enabled\": true, \"apps\": \"notalist\"}"), "Error "},
      {"a switch that is text", Answer::json("{\"enabled\": \"yes\", \"apps\": []}"), "Error "},
      {"oversize", Answer::oversize(HttpRequest::kDocumentMaxBytes + 10, true), "request error "},
      {"slow", Answer::slow(20.0), "request error "},
      {"cut off", Answer::cutOffAnswer(kDocument), "request error "},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    // Only the slow answer meets a short time limit; it comes far later than the
    // limit, so a loaded machine reaches the limit first all the same.
    HttpClient::shared().setMaxTimeoutMs(f.answer.delaySeconds > 0 ? 300 : 0);
    // Serving again replaces the previous case's answer at the same path.
    server_.serve(kListPath, f.answer);
    // 86401 seconds is more than a day past any time stored earlier, so every case triggers a new
    // download.
    passTime(86401.0);
    LogCapture log;
    checkAndWait();
    // A failed download still reports finish, because the cached document from the first check is
    // parsed and stays untouched.
    EXPECT_EQ(listener_.events, QStringList{"finish"});  // the previous list is in use
    EXPECT_TRUE(checker_.isLoaded());
    EXPECT_EQ(cacheFile(), kDocument);
    if (f.logged) {
      EXPECT_TRUE(log.contains(f.logged) && log.contains("(more apps)")) << log.lines().join("|").toStdString();
    }
  }
  // And no server at all: the next day too.
  server_.unroute(kListPath);
  // With the route removed and the server pointed at port 1 on the local host, the request fails
  // at connection. The cached list still makes the report a finish.
  ServiceSettings::setOverride(ServiceSettings::kMakerServer, "http://127.0.0.1:1");
  passTime(86401.0);
  LogCapture log;
  checkAndWait();
  EXPECT_EQ(listener_.events, QStringList{"finish"});
  EXPECT_TRUE(log.contains("request error")) << log.lines().join("|").toStdString();
}

TEST_F(MoreAppsCheckerTest, WithoutAnyListTheCheckerStopsAndAnswersEmpty) {
  // With no reachable server and nothing cached, the check reports stop. Every getter then answers
  // its empty value: empty lists and maps, false, an invalid colour and zero opacity.
  ServiceSettings::setOverride(ServiceSettings::kMakerServer, "http://127.0.0.1:1");
  LogCapture log;
  checkAndWait();
  EXPECT_EQ(listener_.events, QStringList{"stop"});
  EXPECT_TRUE(log.contains("Error ") && log.contains("(more apps)")) << log.lines().join("|").toStdString();
  EXPECT_FALSE(checker_.isLoaded());
  EXPECT_TRUE(checker_.getInstalledApps().isEmpty());
  EXPECT_TRUE(checker_.getNotInstalledApps().isEmpty());
  EXPECT_TRUE(checker_.getAppForUrlScheme("selvik").isEmpty());
  EXPECT_FALSE(checker_.haveNewApp());
  EXPECT_FALSE(checker_.isEnabled());
  EXPECT_FALSE(checker_.getNewColorStart().isValid());
  EXPECT_EQ(checker_.getFreeShadowOpacity(), 0.0f);
}

TEST_F(MoreAppsCheckerTest, TheRequestCarriesItsValuesEscapedInOrder) {
  // Spaces, "&", "#", "%" and "+" in the values show that each one is percent-encoded, so it
  // decodes back unchanged and never splits the query.
  DeviceModel::setForTesting("Think & Pad #7 100%", "12 beta+1");
  QCoreApplication::setApplicationVersion("2.1 b");
  useProfile("tablet");
  checkAndWait();
  // Reset straight after the check, so later tests see the defaults; the request is already
  // recorded by then.
  DeviceModel::setForTesting(QString(), QString());
  QCoreApplication::setApplicationVersion(QString());
  ASSERT_EQ(server_.requests().size() >= 1, true);
  const FakeHttpServer::Request request = server_.requests().first();
  EXPECT_EQ(request.path, kListPath);
  QStringList names;
  for (const auto& [name, value] : request.query.queryItems()) names.append(name);
  // The query items must come in exactly this order, not just all be present.
  EXPECT_EQ(names, (QStringList{"app", "lang", "f", "v", "p", "pv", "d", "i"}));
  EXPECT_EQ(request.query.queryItemValue("app"), "Tarvek");
  EXPECT_EQ(request.query.queryItemValue("d", QUrl::FullyDecoded), "Think & Pad #7 100%");
  EXPECT_EQ(request.query.queryItemValue("pv", QUrl::FullyDecoded), "12 beta+1");
  EXPECT_EQ(request.query.queryItemValue("v", QUrl::FullyDecoded), "2.1 b");
  EXPECT_EQ(request.query.queryItemValue("p"), "ios");
  EXPECT_EQ(request.query.queryItemValue("i"), "1");
  // A "+" stays a plus for servers that read "+" as a space.
  EXPECT_TRUE(request.rawQuery.contains("pv=12%20beta%2B1")) << request.rawQuery.toStdString();
}

TEST_F(MoreAppsCheckerTest, IconsArePrefetchedUnderTheirNameForTheScreen) {
  // Five icon cases: plain, no extension, a name climbing with "../", an empty name and no icon at
  // all. Only the first three lead to a request, so the wait below is for the list plus three
  // icons.
  const QByteArray icons = R"({"enabled": true, "apps": [
      {"icon": "selvik.png", "urlScheme": "selvik"}, {"icon": "dunmir", "urlScheme": "dunmir"},
      {"icon": "../../secret.png", "urlScheme": "x"}, {"icon": "", "urlScheme": "y"}, {"urlScheme": "z"}]})";
  server_.serve(kListPath, Answer::json(icons));
  struct Case {
    const char* profile;
    QStringList paths;
  };
  const Case cases[] = {
      {"phone", {"/data/icons/selvik@2x.png", "/data/icons/dunmir@2x.", "/data/icons/../../secret@2x.png"}},
      {"phone-1x", {"/data/icons/selvik.png", "/data/icons/dunmir", "/data/icons/../../secret.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    useProfile(c.profile);
    // clearLog drops the last profile's requests, and the day that passes forces a new download,
    // so icons are fetched again under the new profile.
    server_.clearLog();
    passTime(86401.0);
    checkAndWait();
    // Icon requests can still be arriving after the finish report, so this waits for all four
    // requests.
    ASSERT_TRUE(waitUntil([&] { return server_.requests().size() >= 4; }));
    QStringList asked;
    for (const FakeHttpServer::Request& r : server_.requests())
      if (r.path != kListPath) asked.append(r.path);
    // Icon downloads may complete in any order, so both lists are sorted before comparing.
    asked.sort();
    QStringList expected = c.paths;
    expected.sort();
    EXPECT_EQ(asked, expected);
  }
  // The odd name stayed one segment inside the icons folder.
  EXPECT_EQ(MoreAppsChecker::iconUrl({{"icon", "../../secret.png"}}).path(QUrl::FullyEncoded),
            "/data/icons/..%2F..%2Fsecret.png");
}

TEST_F(MoreAppsCheckerTest, AnswersFollowTheDocumentAndTheDesktop) {
  checkAndWait();
  const auto names = [](const QVariantList& apps) {
    QStringList out;
    for (const QVariant& app : apps) out.append(app.toMap().value("name").toString());
    return out;
  };
  // Installed status is read from desktop_ on each call. Adding schemes after the check changes
  // the answers without a new check.
  EXPECT_EQ(names(checker_.getInstalledApps()), QStringList{});
  EXPECT_EQ(names(checker_.getNotInstalledApps()), (QStringList{"Selvik", "Zorvan", "Kaplin", "Second Selvik"}));
  EXPECT_TRUE(checker_.haveNewApp());

  desktop_.installed << "selvik" << "zorvan";
  // "Second Selvik" counts as installed because it shares the "selvik" scheme.
  EXPECT_EQ(names(checker_.getInstalledApps()), (QStringList{"Selvik", "Zorvan", "Second Selvik"}));
  EXPECT_EQ(names(checker_.getNotInstalledApps()), QStringList{"Kaplin"});
  // Kaplin is new and not yet installed, so a new product still waits.
  EXPECT_TRUE(checker_.haveNewApp());
  desktop_.installed << "kaplin";
  EXPECT_FALSE(checker_.haveNewApp());  // every new product is installed

  EXPECT_EQ(checker_.getAppForUrlScheme("selvik").value("name"), "Selvik");  // the first of two
  // Scheme lookup is case-sensitive, and an empty scheme matches nothing.
  EXPECT_TRUE(checker_.getAppForUrlScheme("Selvik").isEmpty());
  EXPECT_TRUE(checker_.getAppForUrlScheme(QString()).isEmpty());
  EXPECT_EQ(checker_.getNewColorStart(), QColor(200, 40, 30));
  EXPECT_EQ(checker_.getFreeTextColor(), QColor(250, 250, 210));
  EXPECT_FLOAT_EQ(checker_.getNewShadowOpacity(), 0.4f);
  EXPECT_FLOAT_EQ(checker_.getFreeShadowOpacity(), 0.6f);
}

TEST_F(MoreAppsCheckerTest, ColoursNeedThreeNumbers) {
  struct Case {
    const char* json;
    QColor expected;
  };
  // Exactly three numbers make a colour, and fractions are kept: 127.5 / 255 = 0.5. Four numbers,
  // two, a text element, a string or null all give an invalid QColor.
  const Case cases[] = {
      {"[255, 0, 0]", QColor(255, 0, 0)},
      {"[0, 127.5, 255]", QColor::fromRgbF(0.0, 0.5, 1.0)},
      {"[255, 0, 0, 1]", QColor()},
      {"[255, 0]", QColor()},
      {"[\"255\", 0, 0]", QColor()},
      {"\"red\"", QColor()},
      {"null", QColor()},
  };
  for (const Case& c : cases) {
    // Each case is wrapped as the value of "c", so non-array JSON such as a string or null still
    // parses as a document.
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray("{\"c\": ") + c.json + "}").object();
    EXPECT_EQ(MoreAppsChecker::getColorFromArray(doc.value("c")), c.expected) << c.json;
  }
}

TEST_F(MoreAppsCheckerTest, ADisabledListStillLoadsButStopsTheButton) {
  // A disabled list is still cached and read, and its products answer lookups; only the report
  // turns to stop.
  server_.serve(kListPath, Answer::json(R"({"enabled": false, "apps": [{"urlScheme": "selvik", "free": true}]})"));
  checkAndWait();
  EXPECT_EQ(listener_.events, QStringList{"stop"});
  EXPECT_TRUE(checker_.isLoaded());
  EXPECT_FALSE(checker_.isEnabled());
  EXPECT_TRUE(checker_.getAppForUrlScheme("selvik").value("free").toBool());
  // settle lets queued work run; the events stay a single "stop", so no late finish follows.
  settle();
  EXPECT_EQ(listener_.events, QStringList{"stop"});
}

// A list the maker switched off by leaving "enabled" out is read, and stops the
// button; truth values written as numbers are read as truth values.
TEST_F(MoreAppsCheckerTest, AListIsReadAsItStandsWithoutItsSwitchOrWithNumbersForTruth) {
  // A loaded list first, so each case replaces an enabled, loaded state.
  checkAndWait();
  ASSERT_EQ(listener_.events, QStringList{"finish"});
  struct Case {
    const char* what;
    QByteArray text;
    const char* event;
    bool enabled;
    bool newApp;
  };
  // A missing "enabled" reads as off, and 1 and 0 read as true and false for both "enabled" and
  // "new". Each text is cached as served, with no error logged.
  const Case cases[] = {
      {"no switch", R"({"apps": [{"urlScheme": "zorvan", "new": true}]})", "stop", false, true},
      {"numbers", R"({"enabled": 1, "apps": [{"urlScheme": "zorvan", "new": 1}]})", "finish", true, true},
      {"zeros", R"({"enabled": 0, "apps": [{"urlScheme": "zorvan", "new": 0}]})", "stop", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.serve(kListPath, Answer::json(c.text));
    passTime(86401.0);
    LogCapture log;
    checkAndWait();
    EXPECT_EQ(listener_.events, QStringList{c.event});
    EXPECT_FALSE(log.contains("Error ")) << log.lines().join("|").toStdString();
    EXPECT_EQ(cacheFile(), c.text);
    EXPECT_TRUE(checker_.isLoaded());
    EXPECT_EQ(checker_.isEnabled(), c.enabled);
    EXPECT_EQ(checker_.haveNewApp(), c.newApp);
  }
}

// A list of thousands of products starts no more downloads than the panel has room
// for: the first products are read, the rest left out.
TEST_F(MoreAppsCheckerTest, ALongListIsReadOnlyAsFarAsThePanelGoes) {
  QJsonArray apps;
  // 500 products, far more than kMaxApps.
  for (int i = 0; i < 500; ++i)
    apps.append(QJsonObject{{"icon", QStringLiteral("p%1.png").arg(i)}, {"urlScheme", QStringLiteral("p%1").arg(i)}});
  server_.serve(kListPath, Answer::json(QJsonDocument(QJsonObject{{"enabled", true}, {"apps", apps}}).toJson()));
  LogCapture log;
  checkAndWait();
  // Waiting for the network to go idle counts every icon download the list started, not just those
  // done by the report.
  ASSERT_TRUE(waitUntil(networkIdle));
  EXPECT_EQ(listener_.events, QStringList{"finish"});
  const QVariantList read = checker_.getNotInstalledApps();
  // Only the first kMaxApps entries are kept, in document order, so the last kept scheme is
  // p(kMaxApps − 1). Exactly that many icon requests go out, and the log names the full 500.
  ASSERT_EQ(read.size(), MoreAppsChecker::kMaxApps);
  EXPECT_EQ(read.last().toMap().value("urlScheme"), QStringLiteral("p%1").arg(MoreAppsChecker::kMaxApps - 1));
  int icons = 0;
  for (const FakeHttpServer::Request& r : server_.requests()) icons += r.path.startsWith("/data/icons/") ? 1 : 0;
  EXPECT_EQ(icons, MoreAppsChecker::kMaxApps);
  EXPECT_TRUE(log.contains("holds 500 items") && log.contains("(more apps)")) << log.lines().join("|").toStdString();
}

TEST_F(MoreAppsCheckerTest, AFinishQueuedForAGoneCheckerIsDropped) {
  server_.serve(kListPath, Answer::json(kDocument));
  checkAndWait();
  auto other = std::make_unique<MoreAppsChecker>();
  Listener listener;
  other->setDelegate(&listener);
  // parse on the second checker leaves its report to be delivered later. The listener stays empty
  // because the report is dropped once the checker is deleted before settle runs.
  other->parse();
  other.reset();
  settle();
  EXPECT_TRUE(listener.events.isEmpty());
}

}  // namespace

// The review, what's-new and update prompts as the user sees them: alerts at the
// photo counts, versions and days the rules name, answered with real clicks on
// their buttons; the update notice from a fake maker's server.
// Set TARVEK_RENDER_DIR to also save the three alerts as PNG on phone and tablet.
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "PromoTestSupport.h"
#include "platform/ui/DrawingChecks.h"
#include "core/engine/ChoicesManager.h"
#include "core/promo/PromotionPieces.h"
#include "core/promo/ReviewRequest.h"
#include "core/screens/KelvoFiltersView.h"
#include "core/screens/KelvoHomeViewController.h"
#include "core/screens/KelvoInfosViewController.h"
#include "core/promo/UpdateAlert.h"
#include "core/promo/WhatsNew.h"
#include "platform/LocalizedTexts.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/RealInput.h"
#include "TarvekResourcesDir.h"

namespace {

using Answer = FakeHttpServer::Response;

const char* const kUpdatePath = "/data/update_alert/iphone/tarvek.json";

class PromptsTest : public PromoTest {
 protected:
  void SetUp() override {
    PromoTest::SetUp();
    savedVersion_ = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("2.0");
    showStack(screen("home"));
  }
  void TearDown() override {
    KelvoHomeViewController::setExtras({});
    KelvoInfosViewController::setMoreAppsButtonMaker({});
    KelvoFiltersView::setBadgeSourceMaker({});
    ChoicesManager::sharedManager().setFirstScreenDidAppear(false);
    ChoicesManager::sharedManager().setShouldAskForReview(false);
    ChoicesManager::sharedManager().setRollHasNewPhoto(false);
    QCoreApplication::setApplicationVersion(savedVersion_);
    LocalizedTexts::reset();
    PromoTest::TearDown();
  }
  // A texts table with these texts changed.
  void useTexts(const QMap<QString, QString>& changes) {
    QFile real(QStringLiteral(TARVEK_RESOURCES_DIR "/texts/en.json"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    QJsonObject table = QJsonDocument::fromJson(real.readAll()).object();
    for (auto it = changes.begin(); it != changes.end(); ++it) table.insert(it.key(), it.value());
    QFile file(dir_.filePath("texts.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(table).toJson());
    file.close();
    ASSERT_TRUE(LocalizedTexts::loadFile(file.fileName()));
  }
  // Counts one photo as the result screen does, then asks as the home screen does.
  bool photo() {
    const bool ask = ReviewRequest().shouldAskForReview();
    if (ask) std::make_shared<ReviewRequest>()->askForReview();
    return ask;
  }
  // The photo numbers, from 1 to `last`, at which the request asked.
  QList<int> asksUpTo(int last, int& taken, int answerWith) {
    QList<int> asked;
    while (taken < last) {
      ++taken;
      if (photo()) {
        asked.append(taken);
        answer(answerWith);
      }
    }
    return asked;
  }

  QString savedVersion_;
};

TEST_F(PromptsTest, TheReviewRequestAsksAtTheTenthPhotoAndTenAfterEachRemindMe) {
  int taken = 0;
  EXPECT_EQ(asksUpTo(35, taken, ReviewRequest::RemindMe), (QList<int>{10, 20, 30}));
  EXPECT_EQ(defaults().integerForKey(ReviewRequest::kNextCountToAsk), 40);
}

TEST_F(PromptsTest, RateItStopsTheRequestForThisVersionOnlyAndOpensTheReviewPage) {
  int taken = 0;
  EXPECT_EQ(asksUpTo(10, taken, ReviewRequest::RateIt), QList<int>{10});
  ASSERT_EQ(desktop_.opened.size(), 1);
  const QUrl page = desktop_.opened.first();
  EXPECT_EQ(page.scheme(), "https");
  EXPECT_EQ(page.host(), ServiceSettings::value(ServiceSettings::kAppStoreHost));
  EXPECT_EQ(page.path(), "/WebObjects/MZStore.woa/wa/viewContentsUserReviews");
  EXPECT_EQ(page.query(), "type=Purple+Software&id=" + ServiceSettings::value(ServiceSettings::kAppStoreId));
  EXPECT_EQ(asksUpTo(25, taken, ReviewRequest::RateIt), QList<int>{});
  // After an update the count has long passed the threshold: the next photo asks.
  QCoreApplication::setApplicationVersion("2.1");
  EXPECT_EQ(asksUpTo(26, taken, ReviewRequest::DontAsk), QList<int>{26});
  QCoreApplication::setApplicationVersion("2.2");
  EXPECT_EQ(asksUpTo(60, taken, ReviewRequest::DontAsk), QList<int>{});
}

TEST_F(PromptsTest, AnEmptyTitleSwitchesTheReviewRequestOff) {
  useTexts({{"review request title", ""}});
  int taken = 0;
  EXPECT_EQ(asksUpTo(30, taken, ReviewRequest::RemindMe), QList<int>{});
  EXPECT_FALSE(defaults().objectForKey(ReviewRequest::kNextCountToAsk).isValid());
}

TEST_F(PromptsTest, WhatsNewShowsOncePerVersionItSpeaksOf) {
  useTexts({{"what's new for app version", "2.0"}, {"what's new title", "New in 2.0"}});
  WhatsNew().check();
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "New in 2.0");
  EXPECT_EQ(alert()->numberOfButtons(), 1);
  answer(0);
  WhatsNew().check();
  EXPECT_EQ(alert(), nullptr);
  // Another version that the texts do not speak of: nothing.
  QCoreApplication::setApplicationVersion("2.1");
  WhatsNew().check();
  EXPECT_EQ(alert(), nullptr);
  EXPECT_EQ(defaults().stringForKey(WhatsNew::kLastWhatsNewShown), "2.0");
}

TEST_F(PromptsTest, TheHomeScreenAsksAfterANewPhotoAndLooksForUpdatesOnEachAppearance) {
  server_.serve("/data/update_alert/iphone/tarvek.json",
                Answer::json(R"({"enabled": true, "lastVersion": "2.0", "en": {}})"));
  PromotionPieces::install();
  ChoicesManager& choices = ChoicesManager::sharedManager();
  choices.setFirstScreenDidAppear(true);
  auto home = std::make_shared<KelvoHomeViewController>();
  NavigationController* nav = showStack(home);
  clock_.advance(0.1);
  EXPECT_EQ(alert(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return server_.requestCount(kUpdatePath) == 1; }));

  // A new photo whose count says "ask": back on the home screen the request shows.
  nav->pushViewController(screen("result"), false);
  clock_.advance(1.0);
  choices.setRollHasNewPhoto(true);
  choices.setShouldAskForReview(true);
  nav->popViewControllerAnimated(false);
  clock_.advance(0.1);
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), LocalizedTexts::text("review request title"));
  answer(ReviewRequest::DontAsk);
  EXPECT_TRUE(defaults().boolForKey(ReviewRequest::kDontAsk));
  // The update notice was looked at once that day only.
  EXPECT_EQ(server_.requestCount(kUpdatePath), 1);
}

class UpdateAlertTest : public PromptsTest {
 protected:
  void serveNotice(const QString& lastVersion, bool enabled = true) {
    server_.serve(kUpdatePath, Answer::json(QStringLiteral(R"json({"enabled": %1, "lastVersion": "%2",
        "en": {"messageTitle": "Tarvek %2", "message": "A new version is out.", "buttonTitle": "Get it",
               "buttonURL": "https://apps.tarvek.example/tarvek"},
        "xx": {"messageTitle": "Xx"}})json")
                                                  .arg(enabled ? "true" : "false", lastVersion)
                                                  .toUtf8()));
  }
  // Checks as the home screen does on each appearance and waits for the answer.
  void checkOnce() {
    std::make_shared<UpdateAlert>()->check();
    // A download, when one started, is under way now.
    EXPECT_TRUE(waitUntil([&] { return HttpClient::shared().pendingCount() == 0; }));
    settle();
  }
};

TEST_F(UpdateAlertTest, AnnouncesAnotherVersionOnceAndOpensItsLink) {
  struct Step {
    const char* what;
    const char* lastVersion;
    double after;
    bool alerts;
    int downloads;
  };
  const Step steps[] = {
      {"the installed version", "2.0", 0, false, 1},
      {"a newer one the same day", "2.5", 3600, false, 1},  // no second download that day
      {"the next day", "2.5", 86400, true, 2},
      {"the same one a day later", "2.5", 86401, false, 3},
      {"an older one", "1.9", 86401, true, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    serveNotice(step.lastVersion);
    passTime(step.after);
    checkOnce();
    EXPECT_EQ(server_.requestCount(kUpdatePath), step.downloads);
    ASSERT_EQ(alert() != nullptr, step.alerts);
    if (step.alerts) {
      EXPECT_EQ(alert()->title(), QStringLiteral("Tarvek ") + step.lastVersion);
      EXPECT_EQ(alert()->buttonTitleAtIndex(0), LocalizedTexts::text("cancel"));
      EXPECT_EQ(alert()->buttonTitleAtIndex(1), "Get it");
      answer(1);
      EXPECT_EQ(desktop_.opened.last(), QUrl("https://apps.tarvek.example/tarvek"));
    }
  }
  EXPECT_EQ(desktop_.opened.size(), 2);
}

// A server that writes its truth values as 1 and 0 switches the notice on with 1.
TEST_F(UpdateAlertTest, ASwitchWrittenAsOneAnnounces) {
  server_.serve(kUpdatePath, Answer::json(R"({"enabled": 1, "lastVersion": "3.0", "en": {"messageTitle": "Tarvek 3.0"}})"));
  checkOnce();
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), "Tarvek 3.0");
}

TEST_F(UpdateAlertTest, ADisabledDamagedOrUnreachableNoticeShowsNothing) {
  struct Case {
    const char* what;
    Answer answer;
    const char* logged;
  };
  const Case cases[] = {
      {"disabled", Answer::json(R"({"enabled": false, "lastVersion": "3.0", "en": {}})"), nullptr},
      {"switched off as 0", Answer::json(R"({"enabled": 0, "lastVersion": "3.0", "en": {}})"), nullptr},
      {"no switch", Answer::json(R"({"lastVersion": "3.0", "en": {}})"), nullptr},
      {"no version", Answer::json(R"({"enabled": true, "en": {}})"), nullptr},
      {"damaged", Answer::json(R"({"enabled": true, "lastVersion": )"), "Error "},
      {"switch not a boolean", Answer::json(R"({"enabled": "yes", "lastVersion": "3.0", "en": {}})"), "Error "},
      {"version not a string", Answer::json(R"({"enabled": true, "lastVersion": 3, "en": {}})"), "Error "},
      {"status 500", Answer::withStatus(500, R"({"enabled": true, "lastVersion": "3.0"})"), "request error status 500"},
      {"slow", Answer::slow(20.0), "request error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the slow answer meets a short time limit; it comes far later than the
    // limit, so a loaded machine reaches the limit first all the same.
    HttpClient::shared().setMaxTimeoutMs(c.answer.delaySeconds > 0 ? 300 : 0);
    server_.serve(kUpdatePath, c.answer);
    passTime(86401);
    LogCapture log;
    checkOnce();
    EXPECT_EQ(alert(), nullptr);
    if (c.logged) {
      EXPECT_TRUE(log.contains(c.logged) && log.contains("(update alert)")) << log.lines().join("|").toStdString();
    }
  }
  // A failed download waits a day all the same.
  const int downloads = server_.requestCount(kUpdatePath);
  passTime(3600);
  checkOnce();
  EXPECT_EQ(server_.requestCount(kUpdatePath), downloads);
}

TEST_F(UpdateAlertTest, TextsComeInTheUsersLanguageElseEnglish) {
  const QJsonObject doc = QJsonDocument::fromJson(R"({"en": {"message": "english"}, "fr": {"message": "français"}})").object();
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  const QString language = QLocale::system().uiLanguages().value(0).left(2);
  QLocale::setDefault(saved);
  // The system language decides; whichever it is, a language without texts gets English.
  const QString expected = language == "fr" ? "français" : "english";
  EXPECT_EQ(UpdateAlert::textsFor(doc).value("message").toString(), expected);
  const QJsonObject onlyOthers = QJsonDocument::fromJson(R"({"en": {"message": "english"}, "zz": {}})").object();
  EXPECT_EQ(UpdateAlert::textsFor(onlyOthers).value("message").toString(), "english");
}

TEST_F(UpdateAlertTest, ALinkThatIsNoWebPageIsNotOpened) {
  server_.serve(kUpdatePath, Answer::json(R"json({"enabled": true, "lastVersion": "9.0",
      "en": {"messageTitle": "T", "buttonTitle": "Go", "buttonURL": "file:///etc/passwd"}})json"));
  checkOnce();
  ASSERT_NE(alert(), nullptr);
  LogCapture log;
  answer(1);
  EXPECT_TRUE(desktop_.opened.isEmpty());
  EXPECT_TRUE(log.contains("refused link"));
  // The person who pressed the button is told why nothing opens.
  clock_.advance(1.0);
  ASSERT_NE(alert(), nullptr);
  EXPECT_EQ(alert()->title(), LocalizedTexts::text("link not available title"));
  EXPECT_EQ(alert()->message(), LocalizedTexts::text("link refused text"));
}

// A notice longer than the window scrolls with the keys a person reaches for: Page
// Down and Page Up a page at a time, the arrows a step, End and Home to the ends.
TEST_F(UpdateAlertTest, ALongNoticeScrollsWithThePageKeysAndTheArrows) {
  QString lines;
  for (int i = 1; i <= 60; ++i) lines += QStringLiteral("Line %1 of what this version brings. ").arg(i);
  struct Case {
    const char* notice;
    std::function<void()> show;
  };
  const Case cases[] = {
      {"update notice",
       [&] {
         server_.serve(kUpdatePath, Answer::json(QJsonDocument(QJsonObject{
                                                     {"enabled", true},
                                                     {"lastVersion", "3.0"},
                                                     {"en", QJsonObject{{"messageTitle", "Tarvek 3.0"}, {"message", lines}}}})
                                                     .toJson()));
         checkOnce();
       }},
      {"what's new", [&] {
         useTexts({{"what's new for app version", "2.0"}, {"what's new message", lines}});
         WhatsNew().check();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    c.show();
    clock_.advance(1.0);
    ASSERT_NE(alert(), nullptr);
    QScrollBar* bar = alert()->textsArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), bar->singleStep()) << "the notice fits: nothing to scroll";
    struct Step {
      Qt::Key key;
      int value;
    };
    const Step steps[] = {{Qt::Key_Down, bar->singleStep()},
                          {Qt::Key_Up, 0},
                          {Qt::Key_PageDown, std::min(bar->pageStep(), bar->maximum())},
                          {Qt::Key_PageUp, 0},
                          {Qt::Key_End, bar->maximum()},
                          {Qt::Key_Home, 0}};
    for (const Step& step : steps) {
      RealInput::key(window_.get(), step.key);
      EXPECT_EQ(bar->value(), step.value) << QKeySequence(step.key).toString().toStdString();
    }
    ASSERT_NE(alert(), nullptr) << "a key meant to scroll closed the notice";
    answer(0);
  }
}

// A long title of the notice's button shows whole, in reach of the click that opens
// the link; the cancel button stays in reach beside it.
TEST_F(UpdateAlertTest, ALongButtonTitleShowsWhole) {
  const QString title = QStringLiteral("Download Tarvek 3.0 from the web");
  ASSERT_EQ(title.size(), 32);
  server_.serve(kUpdatePath,
                Answer::json(QJsonDocument(QJsonObject{{"enabled", true},
                                                       {"lastVersion", "3.0"},
                                                       {"en", QJsonObject{{"messageTitle", "Tarvek 3.0"},
                                                                          {"buttonTitle", title},
                                                                          {"buttonURL", "https://apps.tarvek.example/3"}}}})
                                 .toJson()));
  for (const char* profile : {"phone", "tablet"}) {
    SCOPED_TRACE(profile);
    useProfile(profile);
    showStack(screen("home"));
    defaults().removeObjectForKey(UpdateAlert::kLastUpdateAlertShown);
    passTime(86401);
    checkOnce();
    clock_.advance(1.0);
    ASSERT_NE(alert(), nullptr);
    ImageButton* link = alert()->buttonAtIndex(1);
    // The lines the title takes where the button draws it, against the button's height.
    const QRect lines = QFontMetrics(link->font()).boundingRect(QRect(0, 0, link->width() - 12, 1000),
                                                                Qt::AlignCenter | Qt::TextWordWrap, title);
    EXPECT_LE(lines.height(), link->height()) << "the title is cut: " << lines.height() << " in " << link->height();
    EXPECT_TRUE(RealInput::wholeWithinReach(link));
    EXPECT_TRUE(RealInput::wholeWithinReach(alert()->buttonAtIndex(0)));
    answer(1);
    EXPECT_EQ(desktop_.opened.last(), QUrl("https://apps.tarvek.example/3"));
  }
}

// The three prompts as they draw on phone and tablet: the panel inside the window,
// its title, message and each button whole, the lines of the texts inside their
// boxes, nothing drawn over anything else, and each text showing in the window's
// picture, the buttons' titles in the buttons' blue. With TARVEK_RENDER_DIR set, the
// pictures are also saved there.
TEST_F(UpdateAlertTest, ThePromptsDrawTheirTextsAndButtonsWhole) {
  const QString dir = qEnvironmentVariable("TARVEK_RENDER_DIR");
  const QColor buttonBlue(40, 96, 170);
  serveNotice("2.5");
  struct Prompt {
    const char* name;
    std::function<void()> show;
  };
  const Prompt prompts[] = {
      {"review", [] { std::make_shared<ReviewRequest>()->askForReview(); }},
      {"whatsnew", [] { WhatsNew().showMessage(); }},
      {"update",
       [this] {
         defaults().removeObjectForKey(UpdateAlert::kUpdateAlertLastRefresh);
         defaults().removeObjectForKey(UpdateAlert::kLastUpdateAlertShown);
         checkOnce();
       }},
  };
  for (const char* profile : {"phone", "tablet"}) {
    useProfile(profile);
    showStack(screen("home"));
    const float scale = DeviceProfile::current().scale;
    for (const Prompt& prompt : prompts) {
      SCOPED_TRACE(QStringLiteral("%1 on %2").arg(prompt.name, profile).toStdString());
      prompt.show();
      clock_.advance(1.0);
      AlertView* shown = alert();
      ASSERT_NE(shown, nullptr);
      QList<QWidget*> parts;
      for (QLabel* text : shown->textsArea()->widget()->findChildren<QLabel*>()) parts << text;
      ASSERT_EQ(parts.size(), 2) << "a title and a message";
      for (int i = 0; i < shown->numberOfButtons(); ++i) parts << shown->buttonAtIndex(i);
      EXPECT_TRUE(DrawingChecks::shownWhole(shown->buttonAtIndex(0)->parentWidget()));
      // Two short titles share one row.
      if (shown->numberOfButtons() == 2)
        EXPECT_EQ(shown->buttonAtIndex(0)->y(), shown->buttonAtIndex(1)->y()) << "the buttons are one above the other";
      EXPECT_TRUE(DrawingChecks::apart(parts));
      const QImage picture = window_->renderImage();
      for (QWidget* part : parts) {
        EXPECT_TRUE(DrawingChecks::shownWhole(part));
        EXPECT_TRUE(DrawingChecks::textFits(part));
        EXPECT_TRUE(DrawingChecks::showsIn(window_.get(), part, scale));
        if (dynamic_cast<ImageButton*>(part))
          EXPECT_GT(DrawingChecks::pixelsWhere(picture, DrawingChecks::drawnInWindow(part), scale,
                                               DrawingChecks::near(buttonBlue)),
                    0)
              << DrawingChecks::nameOf(part) << " is not drawn in blue";
      }
      if (!dir.isEmpty())
        EXPECT_TRUE(picture.save(QStringLiteral("%1/prompt-%2-%3.png").arg(dir, prompt.name, profile)));
      answer(shown->cancelButtonIndex() >= 0 ? shown->cancelButtonIndex() : 0);
    }
  }
}

}  // namespace

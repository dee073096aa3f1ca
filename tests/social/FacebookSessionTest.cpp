// The Facebook login on a desktop: the device flow against the fake Graph server on
// virtual time (the code shown, the page opened, polls at Facebook's interval, the
// token kept in its own 0600 file), how it ends otherwise, asking for more
// permissions, and the stored login at the next start.
#include <QFileInfo>
#include <sys/stat.h>

#include "FacebookTestSupport.h"
#include "platform/LocalizedTexts.h"
#include "platform/facebook/FacebookLoginPanel.h"
#include "platform/ui/RealInput.h"

namespace {

using State = FacebookSession::State;

class SessionTest : public FacebookTest {
 protected:
  void SetUp() override {
    FacebookTest::SetUp();
    showStack(screen("home"));
  }
  struct Outcome {
    bool called = false;
    State state = State::Created;
    std::optional<FacebookError> error;
  };
  // Starts opening the session; the outcome fills in when the handler runs.
  std::shared_ptr<Outcome> open(const QStringList& permissions) {
    auto outcome = std::make_shared<Outcome>();
    session().openWithReadPermissions(permissions, true,
                                      [outcome](FacebookSession*, State state, const std::optional<FacebookError>& e) {
                                        outcome->called = true;
                                        outcome->state = state;
                                        outcome->error = e;
                                      });
    settle();
    return outcome;
  }
  static unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
  }
};

TEST_F(SessionTest, TheDeviceLoginShowsTheCodeOpensThePageAndPollsUntilGranted) {
  LogCapture log;
  std::shared_ptr<Outcome> outcome = open({"user_photos"});
  EXPECT_EQ(session().state(), State::Opening);
  FacebookLoginPanel* panel = session().loginPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->codeLabel()->text(), FakeGraphServer::kUserCode);
  ASSERT_EQ(desktop_.opened.size(), 1);
  EXPECT_EQ(desktop_.opened.first(), QUrl(graph_.http().baseUrl() + "/device"));
  EXPECT_EQ(graph_.requestedScope(), "user_photos");

  // Facebook asked for one poll each 5 s: none comes sooner.
  advance(FakeGraphServer::kInterval - 0.5);
  EXPECT_EQ(graph_.polls(), 0);
  advance(1.0);
  EXPECT_EQ(graph_.polls(), 1);
  EXPECT_FALSE(outcome->called);
  // The page again, from the panel.
  RealInput::click(panel->openPageButton());
  EXPECT_EQ(desktop_.opened.size(), 2);

  passLoginPolls(2);
  ASSERT_TRUE(outcome->called);
  EXPECT_EQ(outcome->state, State::Open);
  EXPECT_FALSE(outcome->error.has_value());
  EXPECT_TRUE(session().isOpen());
  EXPECT_TRUE(session().permissions().contains("user_photos"));
  EXPECT_EQ(session().loginPanel(), nullptr);

  // The token: in its own file, readable by the user alone; nowhere else.
  ASSERT_EQ(graph_.tokens().size(), 1);
  const QString token = graph_.tokens().first();
  ASSERT_TRUE(QFile::exists(tokenFile()));
  EXPECT_EQ(modeOf(tokenFile()), 0600u);
  QFile file(tokenFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(token.toUtf8()));
  EXPECT_TRUE(filesHolding(token).isEmpty()) << filesHolding(token).join(", ").toStdString();
  EXPECT_FALSE(log.lines().join('\n').contains(token));
  EXPECT_FALSE(log.lines().join('\n').contains(FakeGraphServer::kClientToken));
  for (const FakeHttpServer::Request& r : graph_.http().requests()) {
    EXPECT_FALSE(r.rawQuery.contains(token) || r.path.contains(token)) << r.path.toStdString();
    EXPECT_FALSE(r.rawQuery.contains(FakeGraphServer::kClientToken)) << r.path.toStdString();
  }

  // The next start opens from the file, without a new login.
  FacebookSession::resetActiveSession();
  EXPECT_EQ(session().state(), State::CreatedTokenLoaded);
  std::shared_ptr<Outcome> again = open({"user_photos"});
  EXPECT_EQ(again->state, State::Open);
  EXPECT_EQ(graph_.graphRequestCount("device/login"), 1);

  // Logging out forgets it, on disk too.
  session().closeAndClearTokenInformation();
  EXPECT_FALSE(session().isOpen());
  EXPECT_FALSE(QFile::exists(tokenFile()));
}

TEST_F(SessionTest, ALoginThatEndsWithoutATokenFailsAndKeepsNothing) {
  struct Case {
    const char* name;
    std::function<void(FakeGraphServer&)> script;
    int polls;                 // polls to let run
    bool clickCancel;          // the user closes the panel
    std::optional<FacebookError::Kind> kind;  // nothing: cancelled, no error to show
  };
  const Case cases[] = {
      {"refused", [](FakeGraphServer& g) { g.setLoginEnd(FakeGraphServer::LoginEnd::Refused); }, 3, false,
       FacebookError::Kind::LoginRefused},
      {"code expired", [](FakeGraphServer& g) { g.setLoginEnd(FakeGraphServer::LoginEnd::CodeExpired); }, 3, false,
       FacebookError::Kind::LoginRefused},
      {"closed by the user", [](FakeGraphServer&) {}, 1, true, std::nullopt},
      {"no code in the answer",
       [](FakeGraphServer& g) { g.fail("device/login", FakeHttpServer::Response::json("{\"interval\": 5}")); }, 0,
       false, FacebookError::Kind::Malformed},
      {"not set up", [](FakeGraphServer&) { ServiceSettings::setOverride("facebook client token", QString()); }, 0, false,
       FacebookError::Kind::NotConfigured},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FacebookSession::resetActiveSession();
    graph_.install();
    graph_.clearFailures();
    graph_.setLoginEnd(FakeGraphServer::LoginEnd::Granted);
    c.script(graph_);
    std::shared_ptr<Outcome> outcome = open({"user_photos"});
    if (c.clickCancel) {
      ASSERT_NE(session().loginPanel(), nullptr);
      RealInput::click(session().loginPanel()->cancelButton());
      settle();
    }
    passLoginPolls(c.polls);
    ASSERT_TRUE(outcome->called);
    EXPECT_EQ(outcome->state, State::ClosedLoginFailed);
    EXPECT_EQ(outcome->error.has_value(), c.kind.has_value());
    if (outcome->error && c.kind) {
      EXPECT_EQ(outcome->error->kind, *c.kind);
      EXPECT_FALSE(outcome->error->localizedDescription.isEmpty());
    }
    EXPECT_FALSE(session().isOpen());
    EXPECT_EQ(session().loginPanel(), nullptr);
    EXPECT_FALSE(QFile::exists(tokenFile()));
  }
}

// A poll or the permissions' read that meets trouble on the way (an error page, a
// dropped connection) is asked again, each time after a longer wait, while the code
// stands: the person typing the code never has to start over for it.
TEST_F(SessionTest, TroubleOnTheWayIsAskedAgainUntilTheCodeEnds) {
  using R = FakeHttpServer::Response;
  const QString retrying = LocalizedTexts::text("facebook login retrying");
  const QString waiting = LocalizedTexts::text("facebook login waiting");
  struct Case {
    const char* name;
    const char* path;
    QList<R> answers;           // the path's next answers, before its usual ones
    QList<double> pollsAt;      // seconds after the code came when the polls go out
  };
  const R down = R::withStatus(503, "<html>down</html>");
  const R dropped = R::cutOffAnswer("{\"error\": {\"code\": 31, \"error_subcode\": 1349174");
  const Case cases[] = {
      // Pending twice, then granted: the trouble only delays the polls.
      {"a 503 once", "device/login_status", {down}, {5, 15, 20, 25}},
      {"a dropped connection once", "device/login_status", {dropped}, {5, 15, 20, 25}},
      // The wait doubles after each trouble in a row, at most a minute.
      {"trouble four times", "device/login_status", {down, dropped, down, down}, {5, 15, 35, 75, 135, 140, 145}},
      {"the permissions' read dropped", "me/permissions", {dropped, down}, {5, 10, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(tokenFile());
    FacebookSession::resetActiveSession();
    graph_.clearFailures();
    graph_.failNext(c.path, c.answers);
    const int before = graph_.http().requestCount(graph_.path("device/login_status"));
    std::shared_ptr<Outcome> outcome = open({"user_photos"});
    ASSERT_NE(session().loginPanel(), nullptr);
    QPointer<FacebookLoginPanel> panel = session().loginPanel();
    const auto polls = [&] { return graph_.http().requestCount(graph_.path("device/login_status")) - before; };
    double at = 0.0;
    bool troubleShown = false;
    for (int i = 0; i < c.pollsAt.size(); ++i) {
      // Not a moment before its time, then at once.
      advance(c.pollsAt[i] - at - 0.5);
      EXPECT_EQ(polls(), i) << "a poll before " << c.pollsAt[i] << " s";
      advance(1.0);
      at = c.pollsAt[i] + 0.5;
      if (panel && panel->waitingLabel()->text() == retrying) troubleShown = true;
    }
    advance(60.0);
    EXPECT_EQ(polls(), c.pollsAt.size());
    EXPECT_TRUE(troubleShown) << "the panel never said that Facebook was out of reach";
    ASSERT_TRUE(outcome->called);
    EXPECT_EQ(outcome->state, State::Open);
    EXPECT_FALSE(outcome->error.has_value());
    EXPECT_TRUE(session().permissions().contains("user_photos"));
  }

  // A Facebook that stays out of reach ends the login with that reason once the
  // code is over, not before.
  QFile::remove(tokenFile());
  FacebookSession::resetActiveSession();
  graph_.clearFailures();
  graph_.fail("device/login_status", down);
  std::shared_ptr<Outcome> outcome = open({"user_photos"});
  ASSERT_NE(session().loginPanel(), nullptr);
  advance(60.0);
  ASSERT_NE(session().loginPanel(), nullptr);
  EXPECT_EQ(session().loginPanel()->waitingLabel()->text(), retrying);
  render(QStringLiteral("facebook-login-retrying-phone"));
  // The code lasts 420 s; the poll after its end (at 435 s) ends the login.
  advance(360.0);
  EXPECT_FALSE(outcome->called);
  advance(20.0);
  ASSERT_TRUE(outcome->called);
  EXPECT_EQ(outcome->state, State::ClosedLoginFailed);
  ASSERT_TRUE(outcome->error.has_value());
  EXPECT_EQ(outcome->error->kind, FacebookError::Kind::Server);
  EXPECT_EQ(outcome->error->localizedDescription, LocalizedTexts::text("facebook error server").arg(503));

  // Back in reach, the line says it waits for the person again.
  QFile::remove(tokenFile());
  FacebookSession::resetActiveSession();
  graph_.clearFailures();
  graph_.setPendingPolls(3);
  graph_.failNext("device/login_status", {down});
  open({"user_photos"});
  advance(5.5);
  ASSERT_NE(session().loginPanel(), nullptr);
  EXPECT_EQ(session().loginPanel()->waitingLabel()->text(), retrying);
  advance(10.0);
  ASSERT_NE(session().loginPanel(), nullptr);
  EXPECT_EQ(session().loginPanel()->waitingLabel()->text(), waiting);
}

TEST_F(SessionTest, ATokenLifetimeBeyondAnyDateLeavesItsEndOpen) {
  using R = FakeHttpServer::Response;
  struct Case {
    const char* lifetime;
    bool logged;
    bool hasEnd;
  };
  const Case cases[] = {
      {"1e300", true, false}, {"-5", true, false}, {"\"5183944\"", true, false}, {"5183944", false, true}, {"0", false, false},
  };
  graph_.acceptToken("EAAFarFuture", {"user_photos"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lifetime);
    FacebookSession::resetActiveSession();
    QFile::remove(tokenFile());
    graph_.fail("device/login_status",
                R::json(QStringLiteral(R"j({"access_token": "EAAFarFuture", "expires_in": %1})j").arg(c.lifetime).toUtf8()));
    LogCapture log;
    std::shared_ptr<Outcome> outcome = open({"user_photos"});
    passLoginPolls(1);
    ASSERT_TRUE(outcome->called);
    EXPECT_EQ(outcome->state, State::Open);
    EXPECT_EQ(log.contains("the token's lifetime is no number of seconds we can use"), c.logged);
    QFile file(tokenFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().contains("\"expires\""), c.hasEnd);
  }
}

TEST_F(SessionTest, SlowDownWidensThePollInterval) {
  graph_.fail("device/login_status",
              FakeHttpServer::Response::json(FakeGraphServer::graphError(17, 1349172, "Slow down"), 400));
  std::shared_ptr<Outcome> outcome = open({"user_photos"});
  advance(FakeGraphServer::kInterval + 0.5);
  const int first = graph_.http().requestCount(graph_.path("device/login_status"));
  EXPECT_EQ(first, 1);
  graph_.clearFailures();
  advance(FakeGraphServer::kInterval + 0.5);
  EXPECT_EQ(graph_.http().requestCount(graph_.path("device/login_status")), first) << "polled at the old interval";
  advance(5.0);
  EXPECT_EQ(graph_.http().requestCount(graph_.path("device/login_status")), first + 1);
}

TEST_F(SessionTest, AVerificationAddressThatIsNoWebPageIsNeverOpened) {
  graph_.fail("device/login", FakeHttpServer::Response::json(
                                  R"j({"code":"d3v1c3c0d3","user_code":"TRVK-4821","verification_uri":"javascript:alert(1)",)j"
                                  R"j("expires_in":420,"interval":5})j"));
  open({"user_photos"});
  ASSERT_NE(session().loginPanel(), nullptr);
  EXPECT_EQ(session().loginPanel()->codeLabel()->text(), FakeGraphServer::kUserCode);
  EXPECT_EQ(session().loginPanel()->openPageButton(), nullptr);
  EXPECT_TRUE(desktop_.opened.isEmpty());
}

TEST_F(SessionTest, MorePermissionsReplaceTheLoginAndARefusalKeepsIt) {
  graph_.setPendingPolls(0);
  std::shared_ptr<Outcome> outcome = open({"user_photos"});
  passLoginPolls(1);
  ASSERT_TRUE(session().isOpen());
  ASSERT_FALSE(session().permissions().contains("publish_actions"));

  // Refused: the login stays as it was.
  graph_.setLoginEnd(FakeGraphServer::LoginEnd::Refused);
  std::optional<std::optional<FacebookError>> refused;
  session().reauthorizeWithPublishPermissions({"publish_actions"}, [&](FacebookSession*, const std::optional<FacebookError>& e) {
    refused = e;
  });
  settle();
  passLoginPolls(1);
  ASSERT_TRUE(refused.has_value());
  ASSERT_TRUE(refused->has_value());
  EXPECT_TRUE(session().isOpen());
  EXPECT_FALSE(session().permissions().contains("publish_actions"));
  QFile kept(tokenFile());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll().contains(graph_.tokens().first().toUtf8()));
  kept.close();

  // Granted: the new token, with both permissions, replaces the old one on disk.
  graph_.setLoginEnd(FakeGraphServer::LoginEnd::Granted);
  std::optional<std::optional<FacebookError>> granted;
  session().reauthorizeWithPublishPermissions({"publish_actions"}, [&](FacebookSession*, const std::optional<FacebookError>& e) {
    granted = e;
  });
  settle();
  passLoginPolls(1);
  ASSERT_TRUE(granted.has_value());
  EXPECT_FALSE(granted->has_value());
  EXPECT_TRUE(session().permissions().contains("publish_actions"));
  EXPECT_TRUE(session().permissions().contains("user_photos"));
  const QStringList scope = graph_.requestedScope().split(',');
  EXPECT_TRUE(scope.contains("publish_actions") && scope.contains("user_photos")) << scope.join(',').toStdString();
  QFile replaced(tokenFile());
  ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
  const QByteArray stored = replaced.readAll();
  EXPECT_TRUE(stored.contains(graph_.tokens().last().toUtf8()));
  EXPECT_FALSE(stored.contains(graph_.tokens().first().toUtf8()));
  EXPECT_EQ(modeOf(tokenFile()), 0600u);
}

TEST_F(SessionTest, AStoredLoginThatIsDamagedALinkOrReadableByOthersIsNotUsed) {
  QDir().mkpath(QFileInfo(tokenFile()).path());
  struct Case {
    const char* name;
    const char* text;
    unsigned mode;
    bool link;     // the file is a link to one elsewhere
    bool removed;  // a token others could read is not left for them
  };
  const char* const good = R"({"access_token": "EAAStored", "permissions": ["user_photos"]})";
  const Case cases[] = {
      {"damaged", R"({"access_token": )", 0600, false, false},
      {"no token", R"({"permissions": []})", 0600, false, false},
      {"an end beyond any date", R"({"access_token": "EAAStored", "expires": 1e300})", 0600, false, false},
      {"an end that is no number", R"({"access_token": "EAAStored", "expires": "soon"})", 0600, false, false},
      {"a link to another file", R"({"access_token": "EAAPlanted"})", 0600, true, false},
      {"readable by everyone", good, 0644, false, true},
      {"readable by the group", good, 0640, false, true},
      {"writable by others", good, 0602, false, true},
  };
  const QString elsewhere = dir_.filePath("elsewhere.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(tokenFile());
    QFile f(c.link ? elsewhere : tokenFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.text);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), c.mode), 0);
    if (c.link) {
      ASSERT_TRUE(QFile::link(elsewhere, tokenFile()));
    }
    LogCapture log;
    FacebookSession::resetActiveSession();
    EXPECT_EQ(session().state(), State::Created);
    EXPECT_TRUE(log.contains("FacebookTokenStore")) << log.lines().join("|").toStdString();
    EXPECT_EQ(QFileInfo::exists(tokenFile()) || QFileInfo(tokenFile()).isSymLink(), !c.removed);
  }
  // The same login stored privately is used.
  QFile::remove(tokenFile());
  graph_.acceptToken("EAAStored", {"user_photos"});
  ASSERT_TRUE(FacebookTokenStore::save({"EAAStored", QDateTime(), {"user_photos"}}));
  FacebookSession::resetActiveSession();
  EXPECT_EQ(session().state(), State::CreatedTokenLoaded);
}

TEST_F(SessionTest, TheLoginsFolderIsTheUsersAloneWhateverTheUmask) {
  const QString folder = QFileInfo(tokenFile()).path();
  struct Case {
    const char* name;
    mode_t umask;
    int existingMode;  // -1: no folder yet
  };
  const Case cases[] = {
      {"umask 000, new folder", 0, -1},
      {"umask 022, new folder", 022, -1},
      {"a folder left open to all", 022, 0777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder).removeRecursively();
    if (c.existingMode >= 0) {
      ASSERT_TRUE(QDir().mkpath(folder));
      ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(c.existingMode)), 0);
    }
    const mode_t saved = ::umask(c.umask);
    const bool stored = FacebookTokenStore::save({"EAAStored", QDateTime(), {"user_photos"}});
    ::umask(saved);
    ASSERT_TRUE(stored);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(tokenFile()), 0600u);
  }
  // A link in the folder's place is not followed: nothing is stored through it.
  QDir(folder).removeRecursively();
  const QString elsewhere = dir_.filePath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(QFile::link(elsewhere, folder));
  EXPECT_FALSE(FacebookTokenStore::save({"EAAStored", QDateTime(), {"user_photos"}}));
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

}  // namespace

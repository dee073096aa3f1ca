// The desktop sharing layers: argument lists handed to the desktop tools (through a
// fake runner that launches nothing), the outcome of those tools, the scheme test
// answered from the background, and the pictures folder; and the real runner's
// watch over a program that fails, succeeds or stays open.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <future>
#include <mutex>
#include <unistd.h>

#include "platform/ServeUntil.h"
#include "platform/MainThread.h"
#include "platform/FileError.h"
#include "platform/LocalizedTexts.h"
#include "platform/Scheduler.h"
#include "platform/VirtualScheduler.h"
#include "platform/net/LinkPolicy.h"
#include "platform/share/DesktopMailer.h"
#include "platform/share/DesktopUrlOpener.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "platform/share/MailAttachmentFolder.h"
#include "platform/share/ProcessRunner.h"
#include "platform/share/SystemProcessRunner.h"
#include "platform/share/TweetComposer.h"
#include "platform/share/UrlOpener.h"
#include "support/DiskTrouble.h"
#include "support/FileRightsHold.h"

namespace {

// Runs a sharing layer's call and serves the main thread until the tool is done;
// checks that a launched tool told Started first and that nothing was told from
// inside the call.
std::optional<ToolOutcome> endOf(const std::function<void(ToolReport)>& call) {
  QList<ToolOutcome> heard;
  bool insideCall = true;
  bool reportedInside = false;
  call([&](const ToolOutcome& outcome) {
    reportedInside = reportedInside || insideCall;
    heard.append(outcome);
  });
  insideCall = false;
  EXPECT_TRUE(serveUntil([&] { return !heard.isEmpty() && heard.last().isDone(); }));
  EXPECT_FALSE(reportedInside);
  if (heard.isEmpty() || !heard.last().isDone()) return std::nullopt;
  if (heard.size() > 1 || !heard.last().isFailure()) EXPECT_EQ(heard.first().state, ToolOutcome::State::Started);
  return heard.last();
}

struct Call {
  QString program;
  QStringList arguments;
  bool watched;
};

// Records what would be launched; the scheme queries come from the opener's worker.
class FakeRunner : public ProcessRunner {
 public:
  QString findProgram(const QString& program) override { return installed ? "/usr/bin/" + program : QString(); }
  ProcessOutcome run(const QString& program, const QStringList& arguments, int) override {
    std::shared_future<void> held;
    ProcessOutcome outcome;
    {
      // The answer is what was installed when the query ran, however late it arrives.
      std::lock_guard<std::mutex> lock(mutex);
      calls.append({program, arguments, false});
      const QString scheme = arguments.value(2).section('/', 1);
      outcome = handlers.contains(scheme) ? ProcessOutcome{true, 0, handlers.value(scheme)} : queryOutcome;
      held = std::exchange(hold, {});
    }
    if (held.valid()) held.wait();
    return outcome;
  }
  bool startDetached(const QString& program, const QStringList& arguments) override {
    std::lock_guard<std::mutex> lock(mutex);
    calls.append({program, arguments, false});
    return installed;
  }
  void startWatched(const QString& program, const QStringList& arguments, double, Watcher watcher) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      calls.append({program, arguments, true});
    }
    // A tool still at work after its grace time is told twice: then, and at its end.
    if (stillRunningFirst) MainThread::post([watcher] { watcher(ProcessOutcome{true, -1, {}, true}); });
    MainThread::post([watcher, outcome = toolOutcome] { watcher(outcome); });
  }
  QList<Call> takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    QList<Call> taken = calls;
    calls.clear();
    return taken;
  }
  void setHandler(const QString& scheme, const QByteArray& desktopFile) {
    std::lock_guard<std::mutex> lock(mutex);
    handlers.insert(scheme, desktopFile);
  }

  std::mutex mutex;
  bool installed = true;
  bool stillRunningFirst = false;
  ProcessOutcome toolOutcome{true, 0, {}};
  ProcessOutcome queryOutcome{true, 0, {}};
  QHash<QString, QByteArray> handlers;
  QList<Call> calls;
  // When set, the next query waits for it before it answers.
  std::shared_future<void> hold;
};


class ShareLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    ProcessRunner::setCurrent(&runner_);
    Scheduler::setCurrent(&clock_);
    MailAttachmentFolder::setRootForTesting(temp_.filePath("mail"));
  }
  void TearDown() override {
    MailAttachmentFolder::setRootForTesting(QString());
    Scheduler::setCurrent(nullptr);
    ProcessRunner::setCurrent(nullptr);
  }
  // Sends a mail and serves the main thread until it is handed over or has failed;
  // answers whether it was handed over and the reason when not.
  std::pair<bool, QString> mail(DesktopMailer& mailer, const MailMessage& message) {
    const std::optional<ToolOutcome> outcome = endOf([&](ToolReport report) { mailer.sendMail(message, report); });
    if (!outcome) return {false, QStringLiteral("no answer")};
    return {!outcome->isFailure(), outcome->reason};
  }
  QStringList mailEntries() const {
    return QDir(MailAttachmentFolder::root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
  }

  QTemporaryDir temp_;
  FakeRunner runner_;
  VirtualScheduler clock_;
};

TEST_F(ShareLayersTest, MailHandsSubjectBodyAndAttachmentToXdgEmail) {
  DesktopMailer mailer;
  EXPECT_TRUE(mailer.canSendMail());
  const QByteArray jpeg("\xFF\xD8 not really a picture \xFF\xD9", 26);
  const auto [handedOver, error] = mail(mailer, {"My fat face", "Look; $(rm -rf ~) & \"me\"", jpeg, "Tarvek.jpg"});
  ASSERT_TRUE(handedOver) << error.toStdString();
  const QList<Call> calls = runner_.takeCalls();
  ASSERT_EQ(calls.size(), 1);
  const Call& call = calls[0];
  EXPECT_EQ(call.program, "xdg-email");
  EXPECT_TRUE(call.watched);
  ASSERT_EQ(call.arguments.size(), 7);
  const QString attachment = call.arguments[6];
  // Every value is one argument of its own, as given: no shell ever reads them.
  EXPECT_EQ(call.arguments, (QStringList{"--utf8", "--subject", "My fat face", "--body",
                                         "Look; $(rm -rf ~) & \"me\"", "--attach", attachment}));
  EXPECT_EQ(QFileInfo(attachment).fileName(), "Tarvek.jpg");
  EXPECT_TRUE(attachment.startsWith(temp_.filePath("mail") + "/"));
  QFile file(attachment);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), jpeg);

  // A second mail never touches the first one's file.
  ASSERT_TRUE(mail(mailer, {"again", "", "other", "Tarvek.jpg"}).first);
  const QList<Call> second = runner_.takeCalls();
  ASSERT_EQ(second.size(), 1);
  EXPECT_NE(second[0].arguments.last(), attachment);
  EXPECT_EQ(second[0].arguments, (QStringList{"--utf8", "--subject", "again", "--attach", second[0].arguments.last()}));
}

TEST_F(ShareLayersTest, MailFailuresAreReportedAndLeaveNoAttachment) {
  DesktopMailer mailer;
  const QString notAttached = LocalizedTexts::format("mail attachment not written", LocalizedTexts::text("file error refused name"));
  auto [handedOver, error] = mail(mailer, {"s", "b", "x", "../escape.jpg"});
  EXPECT_FALSE(handedOver);
  EXPECT_EQ(error, notAttached);
  EXPECT_TRUE(runner_.takeCalls().isEmpty());

  // xdg-email is there but finds no mail client (its exit code 3), or cannot start.
  for (const ProcessOutcome& outcome : {ProcessOutcome{true, 3, {}}, ProcessOutcome{false, -1, {}}}) {
    runner_.toolOutcome = outcome;
    std::tie(handedOver, error) = mail(mailer, {"s", "b", "x", "Tarvek.jpg"});
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(error, LocalizedTexts::text("email not available text"));
    EXPECT_EQ(runner_.takeCalls().size(), 1);
    EXPECT_TRUE(mailEntries().isEmpty()) << mailEntries().join(", ").toStdString();
  }

  runner_.installed = false;
  EXPECT_FALSE(mailer.canSendMail());
}

// Every report of a mail, in order, as a screen hears them: a tool still at work
// after its grace time counts as handed over, and one that fails after that is
// still told as failed, its attachment removed.
TEST_F(ShareLayersTest, MailReportsStartedThenHandedOverOrFailedAlsoLate) {
  using State = ToolOutcome::State;
  struct Case {
    const char* what;
    bool stillRunningFirst;
    ProcessOutcome end;
    QList<State> heard;
    bool attachmentKept;
  };
  const Case cases[] = {
      {"ends well", false, {true, 0, {}}, {State::Started, State::Succeeded}, true},
      {"no mail client", false, {true, 3, {}}, {State::Started, State::Failed}, false},
      {"cannot start", false, {false, -1, {}}, {State::Started, State::Failed}, false},
      {"waits for the client, which is closed", true, {true, 0, {}}, {State::Started, State::Succeeded}, true},
      {"waits, then gives up", true, {true, 3, {}}, {State::Started, State::Succeeded, State::Failed}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(MailAttachmentFolder::root()).removeRecursively();
    runner_.stillRunningFirst = c.stillRunningFirst;
    runner_.toolOutcome = c.end;
    DesktopMailer mailer;
    QList<State> heard;
    mailer.sendMail({"s", "b", "picture", "Tarvek.jpg"}, [&](const ToolOutcome& o) { heard.append(o.state); });
    ASSERT_TRUE(serveUntil([&] { return runner_.takeCalls().size() == 1; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(mailEntries().size(), c.attachmentKept ? 1 : 0) << mailEntries().join(", ").toStdString();
  }
}

TEST_F(ShareLayersTest, MailAttachmentsOutliveTheProgramForADay) {
  DesktopMailer mailer;
  ASSERT_TRUE(mail(mailer, {"s", "b", "picture", "Tarvek.jpg"}).first);
  ASSERT_EQ(mailEntries().size(), 1);
  const QString kept = QDir(MailAttachmentFolder::root()).filePath(mailEntries().first());
  EXPECT_EQ(QFileInfo(MailAttachmentFolder::root()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  // Something else's in the folder, and a link to a folder elsewhere, stay.
  QDir().mkpath(temp_.filePath("elsewhere"));
  ASSERT_TRUE(QFile::link(temp_.filePath("elsewhere"), MailAttachmentFolder::root() + "/mail-link"));
  QDir().mkpath(MailAttachmentFolder::root() + "/notes");

  const QDateTime written = QFileInfo(kept).lastModified();
  EXPECT_EQ(MailAttachmentFolder::removeOld(written.addSecs(3600)), 0);
  EXPECT_TRUE(QFileInfo::exists(kept + "/Tarvek.jpg"));
  EXPECT_EQ(MailAttachmentFolder::removeOld(written.addSecs(MailAttachmentFolder::kKeptSeconds + 60)), 1);
  EXPECT_FALSE(QFileInfo::exists(kept));
  EXPECT_TRUE(QFileInfo::exists(temp_.filePath("elsewhere")));
  EXPECT_TRUE(QFileInfo::exists(MailAttachmentFolder::root() + "/notes"));
}

TEST_F(ShareLayersTest, UrlsOpenWithXdgOpenAsOneArgumentAndReportItsOutcome) {
  DesktopUrlOpener opener;
  struct Case {
    const char* what;
    ProcessOutcome outcome;
    bool opened;
  };
  const Case cases[] = {
      {"the browser took it", {true, 0, {}}, true},
      {"no browser (exit code 3)", {true, 3, {}}, false},
      {"the action failed (exit code 4)", {true, 4, {}}, false},
      {"xdg-open missing", {false, -1, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runner_.toolOutcome = c.outcome;
    bool accepted = false;
    const std::optional<ToolOutcome> outcome = endOf([&](ToolReport report) {
      accepted = opener.openURL(QUrl("https://apps.tarvek.example/selvik?a=1&b=two words"), report);
    });
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(!outcome->isFailure(), c.opened);
    if (!c.opened) EXPECT_EQ(outcome->reason, LocalizedTexts::text("link not available text"));
    const QList<Call> calls = runner_.takeCalls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].program, "xdg-open");
    EXPECT_EQ(calls[0].arguments, QStringList{"https://apps.tarvek.example/selvik?a=1&b=two%20words"});
  }

  for (const char* bad : {"", "--help", "relative/path", "-x://y"}) {
    std::optional<ToolOutcome> refused;
    EXPECT_FALSE(opener.openURL(QUrl(QString::fromLatin1(bad)), [&](const ToolOutcome& o) { refused = o; })) << bad;
    EXPECT_FALSE(refused.has_value()) << "reported from inside openURL";
    ASSERT_TRUE(serveUntil([&] { return refused.has_value(); })) << bad;
    EXPECT_TRUE(refused->isFailure()) << bad;
  }
  EXPECT_TRUE(runner_.takeCalls().isEmpty());
}

// A product's launch that the tool gives up is said as the app's, not the browser's.
TEST_F(ShareLayersTest, AnApplicationThatDoesNotStartIsSaidAsSuch) {
  DesktopUrlOpener opener;
  LinkPolicy::forgetApplicationSchemes();
  LinkPolicy::allowApplicationSchemes({"selvik"});
  runner_.setHandler("selvik", "selvik.desktop\n");
  opener.prepareSchemes({"selvik"});
  ASSERT_TRUE(serveUntil([&] { return opener.canOpenURL(QUrl("selvik://")); }));
  runner_.toolOutcome = ProcessOutcome{true, 4, {}};
  const std::optional<ToolOutcome> outcome = endOf([&](ToolReport report) { opener.openURL(QUrl("selvik://"), report); });
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->isFailure());
  EXPECT_EQ(outcome->reason, LocalizedTexts::text("app not started text"));
}

TEST_F(ShareLayersTest, OnlyWebLinksAndHandledApplicationsReachXdgOpen) {
  DesktopUrlOpener opener;
  LinkPolicy::forgetApplicationSchemes();
  LinkPolicy::allowApplicationSchemes({"selvik", "dunmir"});
  runner_.setHandler("selvik", "selvik.desktop\n");
  for (const char* scheme : {"file", "javascript", "data", "steam", "apt"}) runner_.setHandler(scheme, "x.desktop\n");
  opener.prepareSchemes({"selvik", "dunmir", "steam", "apt"});
  ASSERT_TRUE(serveUntil([&] { return opener.canOpenURL(QUrl("selvik://")) && opener.canOpenURL(QUrl("steam://")); }));
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"http://dlib.net/", true},
      {"selvik://", true},
      {"dunmir://", false},                        // not installed
      {"steam://", false},                         // installed, but none of the maker's products
      {"apt://", false},
      {"selvik://open?file=/etc/passwd", false},  // only the bare launch URL
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
  };
  for (const Case& c : cases) {
    runner_.takeCalls();
    EXPECT_EQ(opener.openURL(QUrl(QString::fromLatin1(c.url))), c.opens) << c.url;
    int opened = 0;
    for (const Call& call : runner_.takeCalls()) opened += call.program == "xdg-open" ? 1 : 0;
    EXPECT_EQ(opened, c.opens ? 1 : 0) << c.url;
  }
}

TEST_F(ShareLayersTest, SchemeTestAnswersAtOnceAndLearnsFromTheDesktopInTheBackground) {
  DesktopUrlOpener opener;
  QSignalSpy changes(&opener, &UrlOpener::answersChanged);
  runner_.setHandler("selvik", "selvik.desktop\n");
  runner_.setHandler("dunmir", "\n");                // a blank answer: no handler
  runner_.queryOutcome = ProcessOutcome{false, -1, {}};  // no xdg-mime for the others

  // Our own scheme and malformed ones never ask the desktop.
  EXPECT_TRUE(opener.canOpenURL(QUrl("tarvek://")));
  EXPECT_FALSE(opener.canOpenURL(QUrl("://")));
  EXPECT_TRUE(runner_.takeCalls().isEmpty());

  // Nothing is known yet: no handler for now, nothing waits, and each scheme is asked
  // about once, whether prepared or met first in canOpenURL.
  opener.prepareSchemes({"selvik", "dunmir", "tarvek", "bad scheme", "selvik"});
  EXPECT_FALSE(opener.canOpenURL(QUrl("selvik://")));
  EXPECT_FALSE(opener.canOpenURL(QUrl("zorvan://")));
  EXPECT_FALSE(opener.canOpenURL(QUrl("zorvan://")));
  QList<Call> calls;
  ASSERT_TRUE(serveUntil([&] {
    calls += runner_.takeCalls();
    return calls.size() >= 3 && changes.count() >= 1;
  }));
  QStringList asked;
  for (const Call& call : calls) {
    EXPECT_EQ(call.program, "xdg-mime");
    asked.append(call.arguments.join(' '));
  }
  asked.sort();
  EXPECT_EQ(asked, (QStringList{"query default x-scheme-handler/dunmir", "query default x-scheme-handler/selvik",
                                "query default x-scheme-handler/zorvan"}));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(opener.canOpenURL(QUrl("selvik://")));
  EXPECT_FALSE(opener.canOpenURL(QUrl("dunmir://")));
  EXPECT_FALSE(opener.canOpenURL(QUrl("zorvan://")));
  EXPECT_TRUE(runner_.takeCalls().isEmpty());
}

TEST_F(ShareLayersTest, SchemeAnswersAreAskedAgainOnRefresh) {
  DesktopUrlOpener opener;
  QSignalSpy changes(&opener, &UrlOpener::answersChanged);
  // The first query is held on the worker while the product is installed and the
  // application refreshes: its answer was asked too early, so it is asked again.
  std::promise<void> release;
  runner_.hold = release.get_future().share();
  opener.prepareSchemes({"selvik"});
  ASSERT_TRUE(serveUntil([&] { return runner_.takeCalls().size() == 1; }));
  runner_.setHandler("selvik", "selvik.desktop\n");
  opener.refreshAnswers();
  release.set_value();
  ASSERT_TRUE(serveUntil([&] { return changes.count() == 1; }));
  EXPECT_TRUE(opener.canOpenURL(QUrl("selvik://")));
  const QList<Call> again = runner_.takeCalls();
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0].program, "xdg-mime");
  EXPECT_EQ(again[0].arguments, (QStringList{"query", "default", "x-scheme-handler/selvik"}));

  // Removed while the application is away, with every answer in.
  runner_.setHandler("selvik", "");
  opener.refreshAnswers();
  ASSERT_TRUE(serveUntil([&] { return changes.count() == 2; }));
  EXPECT_FALSE(opener.canOpenURL(QUrl("selvik://")));
  EXPECT_EQ(runner_.takeCalls().size(), 1);
}

TEST_F(ShareLayersTest, TweetIntentCarriesTheTextIntact) {
  const QString text = "Me, fattened! #Tarvek 1+1=2 & more";
  const QUrl url = TweetComposer::intentUrl(text);
  EXPECT_EQ(url.host(), "twitter.com");
  EXPECT_EQ(QUrlQuery(url).queryItemValue("text", QUrl::FullyDecoded), text);
  EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("1%2B1"));
}

// The real runner on real programs: the outcome of one that ends, and one still
// running when its grace time is over.
TEST(SystemProcessRunnerTest, WatchedProgramsReportHowTheyWent) {
  VirtualScheduler clock;
  Scheduler::setCurrent(&clock);
  SystemProcessRunner runner;
  struct Case {
    const char* what;
    QString program;
    QStringList arguments;
    bool started;
    int exitCode;
  };
  const Case cases[] = {
      {"ends well", "true", {}, true, 0},
      {"fails", "sh", {"-c", "exit 3"}, true, 3},
      {"missing", "/nonexistent/tarvek-helper", {}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ProcessOutcome> outcome;
    runner.startWatched(c.program, c.arguments, 60.0, [&](const ProcessOutcome& o) { outcome = o; });
    EXPECT_FALSE(outcome.has_value());
    ASSERT_TRUE(serveUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->started, c.started);
    EXPECT_EQ(outcome->exitCode, c.exitCode);
  }

  // A helper that waits for the program it opened counts as having opened it; how it
  // ends is told too, later.
  QList<ProcessOutcome> outcomes;
  runner.startWatched("sh", {"-c", "sleep 1; exit 3"}, 0.5, [&](const ProcessOutcome& o) { outcomes.append(o); });
  QCoreApplication::processEvents();
  clock.advance(0.5);
  ASSERT_TRUE(serveUntil([&] { return !outcomes.isEmpty(); }));
  EXPECT_TRUE(outcomes.first().stillRunning);
  EXPECT_TRUE(outcomes.first().succeeded());
  ASSERT_TRUE(serveUntil([&] { return outcomes.size() == 2; }));
  EXPECT_FALSE(outcomes.last().stillRunning);
  EXPECT_EQ(outcomes.last().exitCode, 3);
  EXPECT_FALSE(outcomes.last().succeeded());
  Scheduler::setCurrent(nullptr);
}

class FolderPhotoAlbumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    picture_ = QImage(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture_.fill(QColor(232, 115, 90));
    album_.setNowForTesting(QDateTime(QDate(2024, 5, 1), QTime(12, 30, 45)));
  }
  QTemporaryDir temp_;
  FolderPhotoAlbum album_{temp_.filePath("Pictures")};
  QImage picture_;
};

TEST_F(FolderPhotoAlbumTest, SavesUnderFreshNamesAndNeverOverwrites) {
  const QString first = temp_.filePath("Pictures/Tarvek 2024-05-01 12.30.45.jpg");
  const AlbumSaveResult a = album_.saveImage(picture_);
  ASSERT_TRUE(a.ok) << a.error.toStdString();
  EXPECT_EQ(a.path, first);
  EXPECT_EQ(QImage(a.path).size(), picture_.size());

  // Someone else's file under the next name stays as it is.
  QFile other(temp_.filePath("Pictures/Tarvek 2024-05-01 12.30.45 2.jpg"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("someone else's");
  other.close();
  const QByteArray firstBytes = [&] {
    QFile f(first);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();

  const AlbumSaveResult b = album_.saveImage(picture_);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.path, temp_.filePath("Pictures/Tarvek 2024-05-01 12.30.45 3.jpg"));
  QFile f1(first), f2(other.fileName());
  ASSERT_TRUE(f1.open(QIODevice::ReadOnly) && f2.open(QIODevice::ReadOnly));
  EXPECT_EQ(f1.readAll(), firstBytes);
  EXPECT_EQ(f2.readAll(), QByteArray("someone else's"));
}

TEST_F(FolderPhotoAlbumTest, NamedAlbumsAreSubfoldersAndFilesKeepTheirKind) {
  const QString movie = temp_.filePath("Movie.MOV");
  QFile m(movie);
  ASSERT_TRUE(m.open(QIODevice::WriteOnly));
  m.write(QByteArray(3 << 20, 'm'));  // larger than one copy chunk
  m.close();
  const AlbumSaveResult r = album_.saveFile(movie, "Tarvek Video");
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.path, temp_.filePath("Pictures/Tarvek Video/Tarvek 2024-05-01 12.30.45.MOV"));
  EXPECT_EQ(QFileInfo(r.path).size(), 3 << 20);

  for (const char* bad : {"../outside", ".hidden", "a/b", " ", " padded"}) {
    const AlbumSaveResult refused = album_.saveImage(picture_, QString::fromLatin1(bad));
    EXPECT_FALSE(refused.ok) << bad;
    EXPECT_FALSE(refused.error.isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(temp_.filePath("outside")));
  EXPECT_FALSE(album_.saveFile(temp_.filePath("missing.MOV")).ok);
  EXPECT_FALSE(album_.saveImage(QImage()).ok);
}

// Causes that are not the disk's: each has its own words, not the disk's refusal.
TEST_F(FolderPhotoAlbumTest, EachCauseThatIsNotTheDisksSaysItself) {
  struct Case {
    const char* what;
    QImage picture;
    const char* album;
    const char* words;
  };
  // A JPEG holds at most 65,500 pixels a side.
  QImage tooWide(70000, 1, QImage::Format_RGB32);
  tooWide.fill(Qt::gray);
  const Case cases[] = {{"no picture", QImage(), "", "file error no picture"},
                        {"refused album", picture_, "../outside", "file error refused name"},
                        {"not encodable", tooWide, "", "file error not encoded"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AlbumSaveResult r = album_.saveImage(c.picture, QString::fromLatin1(c.album));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(r.reason, LocalizedTexts::text(c.words)) << r.error.toStdString();
  }
  EXPECT_TRUE(QDir(temp_.filePath("Pictures")).entryList(QDir::Files).isEmpty());
}

TEST_F(FolderPhotoAlbumTest, ReportsAFolderItCannotWriteInto) {
  if (FileRightsHold::rerunWithoutOverride()) return;
  // A root that is a file cannot hold an album.
  QFile blocker(temp_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  FolderPhotoAlbum blocked(blocker.fileName());
  AlbumSaveResult r = blocked.saveImage(picture_);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_EQ(r.reason, LocalizedTexts::text("file error replaced folder"));

  const QString readOnly = temp_.filePath("read-only");
  ASSERT_TRUE(QDir().mkpath(readOnly));
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  r = FolderPhotoAlbum(readOnly).saveImage(picture_);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A pictures folder on a full or read-only disk: the reason in plain words, and no
// file, not even an empty one, is left there.
TEST_F(FolderPhotoAlbumTest, AFullOrReadOnlyDiskIsReportedInPlainWords) {
  if (DiskTrouble::rerunInPrivateMounts()) return;
  if (!DiskTrouble::realMounts()) GTEST_SKIP() << "needs a disk of its own (a private mount)";
  DiskTrouble disk(temp_.filePath("Pictures"), 256 * 1024);
  ASSERT_TRUE(album_.saveImage(picture_).ok);
  const QStringList before = QDir(temp_.filePath("Pictures")).entryList(QDir::Files);
  QImage large(1200, 1600, QImage::Format_RGB32);
  for (int y = 0; y < large.height(); ++y)
    for (int x = 0; x < large.width(); ++x) large.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
  struct Case {
    const char* what;
    void (DiskTrouble::*trouble)();
    const char* words;
  };
  const Case cases[] = {{"full", &DiskTrouble::fill, "file error disk full"},
                        {"read-only", &DiskTrouble::makeReadOnly, "file error read only"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (disk.*c.trouble)();
    const AlbumSaveResult r = album_.saveImage(large);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, LocalizedTexts::text(c.words)) << r.error.toStdString();
    QStringList now = QDir(temp_.filePath("Pictures")).entryList(QDir::Files);
    now.removeAll("filler");
    EXPECT_EQ(now, before);
    disk.restore();
  }
}

}  // namespace

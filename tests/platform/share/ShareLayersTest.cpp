// The desktop sharing layers: argument lists handed to the desktop tools (through a
// fake runner that launches nothing), the scheme test, and the pictures folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/PrivateTempFolder.h"
#include "platform/Scheduler.h"
#include "platform/VirtualScheduler.h"
#include "platform/share/DesktopMailer.h"
#include "platform/share/DesktopUrlOpener.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "platform/share/ProcessRunner.h"
#include "platform/share/TweetComposer.h"
#include "platform/share/UrlOpener.h"

namespace {

struct Call {
  QString program;
  QStringList arguments;
  bool detached;
};

class FakeRunner : public ProcessRunner {
 public:
  QString findProgram(const QString& program) override { return installed ? "/usr/bin/" + program : QString(); }
  ProcessOutcome run(const QString& program, const QStringList& arguments, int) override {
    calls.append({program, arguments, false});
    return outcome;
  }
  bool startDetached(const QString& program, const QStringList& arguments) override {
    calls.append({program, arguments, true});
    return installed;
  }
  bool installed = true;
  ProcessOutcome outcome;
  QList<Call> calls;
};

class ShareLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    ProcessRunner::setCurrent(&runner_);
    Scheduler::setCurrent(&clock_);
    PrivateTempFolder::setPathForTesting(temp_.filePath("private"));
  }
  void TearDown() override {
    PrivateTempFolder::setPathForTesting(QString());
    Scheduler::setCurrent(nullptr);
    ProcessRunner::setCurrent(nullptr);
  }
  QTemporaryDir temp_;
  FakeRunner runner_;
  VirtualScheduler clock_;
};

TEST_F(ShareLayersTest, MailHandsSubjectBodyAndAttachmentToXdgEmail) {
  DesktopMailer mailer;
  EXPECT_TRUE(mailer.canSendMail());
  const QByteArray jpeg("\xFF\xD8 not really a picture \xFF\xD9", 26);
  QString error;
  ASSERT_TRUE(mailer.sendMail({"My fat face", "Look; $(rm -rf ~) & \"me\"", jpeg, "Tarvek.jpg"}, &error))
      << error.toStdString();
  ASSERT_EQ(runner_.calls.size(), 1);
  const Call& call = runner_.calls[0];
  EXPECT_EQ(call.program, "xdg-email");
  EXPECT_TRUE(call.detached);
  ASSERT_EQ(call.arguments.size(), 7);
  const QString attachment = call.arguments[6];
  // Every value is one argument of its own, as given: no shell ever reads them.
  EXPECT_EQ(call.arguments, (QStringList{"--utf8", "--subject", "My fat face", "--body",
                                         "Look; $(rm -rf ~) & \"me\"", "--attach", attachment}));
  EXPECT_EQ(QFileInfo(attachment).fileName(), "Tarvek.jpg");
  EXPECT_TRUE(attachment.startsWith(temp_.filePath("private")));
  QFile file(attachment);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), jpeg);

  // A second mail never touches the first one's file.
  ASSERT_TRUE(mailer.sendMail({"again", "", "other", "Tarvek.jpg"}));
  EXPECT_NE(runner_.calls[1].arguments.last(), attachment);
  EXPECT_EQ(runner_.calls[1].arguments, (QStringList{"--utf8", "--subject", "again", "--attach",
                                                     runner_.calls[1].arguments.last()}));
}

TEST_F(ShareLayersTest, MailFailuresAreReported) {
  DesktopMailer mailer;
  QString error;
  EXPECT_FALSE(mailer.sendMail({"s", "b", "x", "../escape.jpg"}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(runner_.calls.isEmpty());

  runner_.installed = false;
  EXPECT_FALSE(mailer.canSendMail());
  error.clear();
  EXPECT_FALSE(mailer.sendMail({"s", "b", "x", "Tarvek.jpg"}, &error));
  EXPECT_FALSE(error.isEmpty());
  // The attachment of a mail that never left is not left behind.
  EXPECT_TRUE(QDir(temp_.filePath("private")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ShareLayersTest, UrlsOpenWithXdgOpenAsOneArgument) {
  DesktopUrlOpener opener;
  ASSERT_TRUE(opener.openURL(QUrl("https://apps.tarvek.example/selvik?a=1&b=two words")));
  ASSERT_EQ(runner_.calls.size(), 1);
  EXPECT_EQ(runner_.calls[0].program, "xdg-open");
  EXPECT_EQ(runner_.calls[0].arguments, QStringList{"https://apps.tarvek.example/selvik?a=1&b=two%20words"});

  for (const char* bad : {"", "--help", "relative/path", "-x://y"}) {
    EXPECT_FALSE(opener.openURL(QUrl(QString::fromLatin1(bad)))) << bad;
  }
  EXPECT_EQ(runner_.calls.size(), 1);
}

TEST_F(ShareLayersTest, SchemeTestAsksTheDesktopForAHandler) {
  struct Case {
    const char* url;
    bool started;
    int exitCode;
    const char* output;
    bool asks;
    bool expected;
  };
  const Case cases[] = {
      {"tarvek://", true, 0, "", false, true},  // our own scheme: installed
      {"selvik://", true, 0, "selvik.desktop\n", true, true},
      {"dunmir://", true, 0, "\n", true, false},
      {"zorvan://", true, 1, "", true, false},
      {"fenwix://", false, -1, "", true, false},  // no xdg-mime at all
      {"://", true, 0, "x.desktop", false, false},
  };
  for (const Case& c : cases) {
    DesktopUrlOpener opener;
    runner_.calls.clear();
    runner_.outcome = ProcessOutcome{c.started, c.exitCode, QByteArray(c.output)};
    EXPECT_EQ(opener.canOpenURL(QUrl(QString::fromLatin1(c.url))), c.expected) << c.url;
    ASSERT_EQ(runner_.calls.size(), c.asks ? 1 : 0) << c.url;
    if (c.asks) {
      const QString scheme = QUrl(QString::fromLatin1(c.url)).scheme();
      EXPECT_EQ(runner_.calls[0].program, "xdg-mime");
      EXPECT_EQ(runner_.calls[0].arguments, (QStringList{"query", "default", "x-scheme-handler/" + scheme}));
    }
  }
}

TEST_F(ShareLayersTest, SchemeAnswersAreAskedAgainAfterAWhile) {
  DesktopUrlOpener opener;
  runner_.outcome = ProcessOutcome{true, 0, ""};
  EXPECT_FALSE(opener.canOpenURL(QUrl("selvik://")));
  EXPECT_FALSE(opener.canOpenURL(QUrl("selvik://")));
  EXPECT_EQ(runner_.calls.size(), 1);
  // The product is installed while the application is away.
  runner_.outcome = ProcessOutcome{true, 0, "selvik.desktop\n"};
  clock_.advance(DesktopUrlOpener::kAnswerLifetime + 0.5);
  EXPECT_TRUE(opener.canOpenURL(QUrl("selvik://")));
  EXPECT_EQ(runner_.calls.size(), 2);
}

TEST_F(ShareLayersTest, TweetIntentCarriesTheTextIntact) {
  const QString text = "Me, fattened! #Tarvek 1+1=2 & more";
  const QUrl url = TweetComposer::intentUrl(text);
  EXPECT_EQ(url.host(), "twitter.com");
  EXPECT_EQ(QUrlQuery(url).queryItemValue("text", QUrl::FullyDecoded), text);
  EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("1%2B1"));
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

TEST_F(FolderPhotoAlbumTest, ReportsAFolderItCannotWriteInto) {
  // A root that is a file cannot hold an album.
  QFile blocker(temp_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  FolderPhotoAlbum blocked(blocker.fileName());
  AlbumSaveResult r = blocked.saveImage(picture_);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());

  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold back the superuser";
  const QString readOnly = temp_.filePath("read-only");
  ASSERT_TRUE(QDir().mkpath(readOnly));
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  r = FolderPhotoAlbum(readOnly).saveImage(picture_);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.isEmpty());
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

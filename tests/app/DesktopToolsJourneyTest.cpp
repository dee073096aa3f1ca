// Mail and tweet from the result screen on a slow desktop, walked with real clicks:
// the button shows at once that its action is under way, more clicks meanwhile do
// nothing more, and a tool that gives up after it seemed to have handed over is
// still said to have failed. Mail pictures stay while a mail may be written (also
// after quitting) and go at a start a day later.
#include <QDirIterator>
#include <fcntl.h>
#include <sys/stat.h>

#include "PhotoRoadJourney.h"
#include "core/screens/ToolActivity.h"

namespace {

class DesktopToolsJourney : public PhotoRoadJourney {
 protected:
  // The tool's outcome, as the desktop tells it to the watcher held since its start.
  void tell(int index, const ProcessOutcome& outcome) {
    ASSERT_LT(index, tools_.held.size());
    tools_.held[index].watcher(outcome);
    step(0.2);
  }
  static bool busy(QWidget* button) {
    QWidget* mark = ToolActivity::busyMarkOver(button);
    return mark && mark->isVisible();
  }
  QStringList mailFolders() const {
    return QDir(temp_.filePath("mail")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  }
  void makeFolderAged(const QString& path, qint64 seconds) {
    QDir().mkpath(path);
    const struct timespec when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, 0), 0);
  }
};

TEST_F(DesktopToolsJourney, MailAndTweetShowAtOnceThatTheyRunAndSayLateFailures) {
  // Mails of two days ago and of an hour ago: only the older ones' pictures go.
  makeFolderAged(temp_.filePath("mail/mail-old123"), 2 * 24 * 3600);
  makeFolderAged(temp_.filePath("mail/mail-new456"), 3600);
  ResultViewController* result = walkToAResult();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(mailFolders(), QStringList{"mail-new456"});
  ASSERT_TRUE(barsShown(result));
  tools_.holdWatched = true;
  tools_.started.clear();

  // Mail: at once a busy look on the button; three more clicks start nothing more.
  click(result->mailButton());
  step(0.1);
  EXPECT_TRUE(busy(result->mailButton())) << "nothing shows that the mail is on its way";
  shoot("mail-under-way");
  for (int i = 0; i < 3; ++i) {
    click(result->mailButton());
    step(0.1);
  }
  EXPECT_EQ(tools_.started, QStringList{"xdg-email"});
  EXPECT_EQ(mailFolders().size(), 2);

  // xdg-email is still at work after its grace time: handed over, the look goes.
  tell(0, ProcessOutcome{true, -1, {}, true});
  EXPECT_FALSE(busy(result->mailButton()));
  EXPECT_EQ(alertTitled("email not available title"), nullptr);

  // Much later it gives up: said, and its picture goes.
  tell(0, ProcessOutcome{true, 3, {}});
  AlertView* failed = alertTitled("email not available title");
  ASSERT_NE(failed, nullptr) << "a mail that failed late was not reported";
  EXPECT_EQ(failed->message(), LocalizedTexts::text("email not available text"));
  shoot("mail-failed-late");
  click(failed->buttonAtIndex(failed->cancelButtonIndex()));
  step(0.5);
  EXPECT_EQ(mailFolders(), QStringList{"mail-new456"});

  // A mail that reaches the client keeps its picture, also after quitting.
  click(result->mailButton());
  step(0.1);
  ASSERT_EQ(tools_.held.size(), 2);
  tell(1, ProcessOutcome{true, 0, {}});
  EXPECT_FALSE(busy(result->mailButton()));
  const QString attachment = tools_.held[1].arguments.last();
  EXPECT_TRUE(QFile::exists(attachment));

  // Tweet: the same busy look, and the browser that does not open is said.
  click(result->twitterButton());
  step(0.1);
  EXPECT_TRUE(busy(result->twitterButton()));
  click(result->twitterButton());
  step(0.1);
  ASSERT_EQ(tools_.held.size(), 3);
  EXPECT_EQ(tools_.held[2].program, "xdg-open");
  tell(2, ProcessOutcome{false, -1, {}});
  EXPECT_FALSE(busy(result->twitterButton()));
  EXPECT_NE(alertTitled("twitter not available title"), nullptr);

  app_->applicationWillTerminate();
  EXPECT_TRUE(QFile::exists(attachment)) << "the picture of a mail still being written went at exit";
}

}  // namespace

#include <QPointer>

#include "ScreenTestSupport.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FailureAlert.h"

namespace {

struct BoundedCase {
  const char* name;
  QString text;
  int maxLength;
  QString expected;
};

TEST(FailureAlertText, IsCutToWhatAnAlertCanShow) {
  const QString longWords = QString(QStringLiteral("word ")).repeated(200);
  const BoundedCase cases[] = {
      {"short text unchanged", QStringLiteral("The disk is full."), 400, QStringLiteral("The disk is full.")},
      {"exact length unchanged", QStringLiteral("abcdef"), 6, QStringLiteral("abcdef")},
      {"cut at a word", QStringLiteral("one two three four"), 12, QStringLiteral("one two\u2026")},
      {"one long word cut inside", QStringLiteral("abcdefghijklmnop"), 8, QStringLiteral("abcdefg\u2026")},
      {"controls become spaces", QStringLiteral("a\tb\x1b[31mc\nd"), 40, QStringLiteral("a b [31mc\nd")},
      {"no half surrogate pair", QStringLiteral("ab") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("cdef"), 4,
       QStringLiteral("ab\u2026")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureAlert::bounded(c.text, c.maxLength), c.expected) << c.name;
  }
  const QString cut = FailureAlert::bounded(longWords);
  EXPECT_LE(cut.size(), FailureAlert::kMaxReasonLength);
  EXPECT_TRUE(cut.endsWith(QStringLiteral("word\u2026")));
}

class FailureAlertTest : public ScreenTest {};

TEST_F(FailureAlertTest, ShowsTitleAndReasonWithOneButtonThatCloses) {
  showStack(screen("A"));
  QPointer<AlertView> alert = FailureAlert::show(QStringLiteral("Could not delete"), QString(5000, QLatin1Char('x')));
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), QStringLiteral("Could not delete"));
  EXPECT_LE(alert->message().size(), FailureAlert::kMaxReasonLength);
  ASSERT_EQ(alert->numberOfButtons(), 1);
  tap(alert->buttonAtIndex(0));
  clock_.advance(ButtonPanel::kFadeDuration + 0.05);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alert.isNull());
}

}  // namespace

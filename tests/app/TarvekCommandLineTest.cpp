// The application's command line: help and refusals come before any window, a good
// line makes its device profile current, and a refused line changes nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "app/TarvekCommandLine.h"
#include "platform/DeviceProfile.h"

namespace {

using Outcome = TarvekCommandLine::Outcome;

// Each test starts on the "phone" profile and gets back the device profile and the two camera and
// microphone variables it found, so no case leaks into other tests.
class TarvekCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DeviceProfile::current();
    // qgetenv gives a null array when the variable is unset; restore relies on that to unset it
    // again rather than set it empty.
    camera_ = qgetenv("TARVEK_CAMERA");
    microphone_ = qgetenv("TARVEK_MICROPHONE");
    DeviceProfile::setCurrent(*DeviceProfile::named("phone"));
  }
  void TearDown() override {
    DeviceProfile::setCurrent(saved_);
    restore("TARVEK_CAMERA", camera_);
    restore("TARVEK_MICROPHONE", microphone_);
  }
  static void restore(const char* name, const QByteArray& value) {
    // Null means it was unset, while an empty but set value is put back as empty.
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
  }
  DeviceProfile saved_;
  QByteArray camera_, microphone_;
};

TEST_F(TarvekCommandLineTest, LinesAreRunHelpedOrRefused) {
  struct Case {
    QStringList line;
    Outcome outcome;
    const char* profileAfter;
    const char* errorHas;
  };
  // An empty errorHas places no demand, since every string contains the empty string; the
  // emptiness of the error itself is checked on its own for every case.
  const Case cases[] = {
      {{}, Outcome::Run, "phone", ""},
      {{"--device", "tablet"}, Outcome::Run, "tablet", ""},
      {{"--device=phone-tall", "-platform", "offscreen", "--microphone", "none"}, Outcome::Run, "phone-tall", ""},
      {{"--help"}, Outcome::Help, "phone", ""},
      {{"--device", "tablet", "-h"}, Outcome::Help, "phone", ""},
      {{"--device", "tablet", "--bogus"}, Outcome::Refused, "phone", "unknown option \"--bogus\""},
      {{"-x"}, Outcome::Refused, "phone", "unknown option \"-x\""},
      {{"photo.jpg"}, Outcome::Refused, "phone", "unexpected argument \"photo.jpg\""},
      {{"--device"}, Outcome::Refused, "phone", "--device needs a value"},
      {{"-platform"}, Outcome::Refused, "phone", "-platform needs a value"},
      {{"--device", "watch"}, Outcome::Refused, "phone", "unknown device profile \"watch\""},
      {{"--camera", "nonsense"}, Outcome::Refused, "phone", "--camera needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.join(' ').toStdString());
    // Resetting before each case means a Help or Refused case that names "tablet" still expects
    // "phone" afterwards, which proves those outcomes leave the profile untouched.
    DeviceProfile::setCurrent(*DeviceProfile::named("phone"));
    // The program name goes first, as in argv, so apply sees only the arguments after it.
    const TarvekCommandLine::Result result = TarvekCommandLine::apply(QStringList{"tarvek"} + c.line);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.errorHas))) << result.error.toStdString();
    // An error text appears for Refused and for no other outcome.
    EXPECT_EQ(result.error.isEmpty(), c.outcome != Outcome::Refused);
    EXPECT_EQ(DeviceProfile::current().name, QString::fromLatin1(c.profileAfter));
  }
}

// The program itself: help and a refusal end before the window system is reached,
// which a platform that does not exist would make fail.
TEST_F(TarvekCommandLineTest, TheProgramPrintsHelpOrRefusesWithoutOpeningAWindow) {
  struct Case {
    QStringList line;
    int exitCode;
    const char* stdoutHas;
    const char* stderrHas;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: tarvek", ""},
      {{"--frobnicate"}, 2, "", "unknown option \"--frobnicate\""},
      {{"--device", "watch"}, 2, "", "usage: tarvek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.join(' ').toStdString());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With a window system that cannot load, only an exit before any window is reached gives these
    // codes and texts.
    env.insert("QT_QPA_PLATFORM", "no-such-platform");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/../app/tarvek", c.line);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // A refusal exits with 2 and help with 0, whichever option is refused.
    EXPECT_EQ(p.exitCode(), c.exitCode);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(c.stdoutHas));
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(c.stderrHas));
  }
}

}  // namespace

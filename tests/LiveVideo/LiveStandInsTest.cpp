#include <gtest/gtest.h>

#include "core/LiveVideo/LiveStandIns.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MicrophoneDevices.h"

namespace {
// Keeps the two settings as they were around a test.
class SavedStandIns {
 public:
  SavedStandIns() : camera_(qgetenv("TARVEK_CAMERA")), microphone_(qgetenv("TARVEK_MICROPHONE")) {}
  ~SavedStandIns() {
    restore("TARVEK_CAMERA", camera_);
    restore("TARVEK_MICROPHONE", microphone_);
  }

 private:
  static void restore(const char* name, const QByteArray& value) {
    if (value.isEmpty()) qunsetenv(name);
    else qputenv(name, value);
  }
  QByteArray camera_, microphone_;
};
}  // namespace

TEST(LiveStandInsTest, TheCommandLineNamesTheStandIns) {
  SavedStandIns saved;
  EXPECT_TRUE(LiveStandIns::applyCommandLine({"tarvek", "--camera", "portrait", "--microphone=sine"}).isEmpty());
  const QList<CameraSource> cameras = CameraDevices::list();
  ASSERT_FALSE(cameras.isEmpty());
  EXPECT_EQ(cameras.last().format, QStringLiteral("lavfi"));
  EXPECT_EQ(cameras.last().url, LiveStandIns::portraitCamera().url);
  const QList<MicrophoneSource> microphones = MicrophoneDevices::candidates();
  ASSERT_EQ(microphones.size(), 1);
  EXPECT_EQ(microphones[0].url, LiveStandIns::sineMicrophone().url);

  EXPECT_TRUE(LiveStandIns::applyCommandLine({"tarvek", "--microphone", "none"}).isEmpty());
  EXPECT_TRUE(MicrophoneDevices::candidates().isEmpty());

  for (const QStringList& bad : {QStringList{"tarvek", "--camera"}, QStringList{"tarvek", "--camera", "webcam"},
                                 QStringList{"tarvek", "--microphone", "loud"}})
    EXPECT_FALSE(LiveStandIns::applyCommandLine(bad).isEmpty()) << bad.join(' ').toStdString();
}

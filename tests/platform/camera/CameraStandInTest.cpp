#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/ResourceLoader.h"
#include "platform/camera/CameraCapture.h"
#include "platform/camera/CameraDevices.h"
#include "platform/media/MediaClock.h"
#include "TarvekResourcesDir.h"

namespace {
QString samplePortrait() { return QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"); }
}  // namespace

// A still picture plays as a camera at real rate, filling the camera's size; a file
// name full of the filter graph's own characters stays a file name.
TEST(CameraStandInTest, PlaysAStillFileAsACameraWhateverItsName) {
  QTemporaryDir dir;
  const QString tricky = dir.filePath("a,b:c'd[e];f\\g=h.png");
  ASSERT_TRUE(QFile::copy(samplePortrait(), tricky));
  const auto source = CameraDevices::parseStandIn("file:" + tricky, CameraSource::kFront);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->format, QStringLiteral("lavfi"));
  EXPECT_TRUE(source->url.endsWith(QStringLiteral(",realtime")));

  CameraCapture camera;
  QString error;
  const std::int64_t opened = MediaClock::nowUs();
  ASSERT_TRUE(camera.open(*source, &error)) << error.toStdString();
  std::int64_t fourth = 0;
  for (int i = 0; i < 4; ++i) {
    const VideoSampleBuffer frame = camera.readSampleBuffer(&error);
    ASSERT_FALSE(frame.isNull()) << error.toStdString();
    EXPECT_EQ(frame.width(), 480);  // the 640 x 480 camera picture, turned
    EXPECT_EQ(frame.height(), 640);
    fourth = frame.presentationTimeUs();
  }
  // Real rate, at 15 pictures a second from the stand-in's start: frames are stamped
  // as they arrive, so a first frame late on a busy machine lets the next ones come
  // sooner after it, but none comes before its time.
  EXPECT_GE(fourth - opened, 3 * 66667 - 20000);

  const CameraSource missing = CameraDevices::fileStandIn(dir.filePath("missing.png"), CameraSource::kFront);
  EXPECT_FALSE(camera.open(missing, &error));
  EXPECT_FALSE(error.isEmpty());
}

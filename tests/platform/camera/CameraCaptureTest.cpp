#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "platform/camera/CameraCapture.h"
#include "platform/camera/CameraDevices.h"
#include "platform/camera/CameraStream.h"

namespace {
// FFmpeg's test pattern stands in for a camera on machines without one.
CameraSource testPattern(const char* size = "320x240") {
  CameraSource source;
  source.format = QStringLiteral("lavfi");
  source.url = QStringLiteral("testsrc=size=%1:rate=30").arg(QLatin1String(size));
  source.name = QStringLiteral("test pattern");
  return source;
}

// Spins the event loop until `done` or a generous real-time limit (a hang guard only).
template <class Pred>
bool spinUntil(Pred done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}
}  // namespace

TEST(CameraCaptureTest, ReadsUprightPicturesOfTheSourceSize) {
  CameraCapture capture;
  QString error;
  ASSERT_TRUE(capture.open(testPattern("320x240"), &error)) << error.toStdString();
  for (int i = 0; i < 3; ++i) {
    const QImage frame = capture.readFrame(&error);
    ASSERT_FALSE(frame.isNull()) << error.toStdString();
    EXPECT_EQ(frame.size(), QSize(320, 240));
  }
  capture.close();
  EXPECT_FALSE(capture.isOpen());
  EXPECT_TRUE(capture.readFrame(&error).isNull());
}

// A video file whose codec keeps frames back to reorder them (H.264 with B-frames,
// and MPEG-4 without them): every frame comes out before the end is reported.
TEST(CameraCaptureTest, AVideoFileGivesEveryFrameBeforeItsEnd) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is missing; scripts/setup.sh installs it";
  QTemporaryDir dir;
  for (const char* codec : {"libx264", "mpeg4"}) {
    SCOPED_TRACE(codec);
    const QString file = dir.filePath(QStringLiteral("%1.mp4").arg(QLatin1String(codec)));
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-frames:v", "12",
                     "-c:v", codec, "-bf", "2", file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    CameraSource source;
    source.format = QStringLiteral("mov");
    source.url = file;
    source.name = QStringLiteral("video");
    CameraCapture capture;
    QString error;
    ASSERT_TRUE(capture.open(source, &error)) << error.toStdString();
    int frames = 0;
    while (!capture.readFrame(&error).isNull()) ++frames;
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(error, QStringLiteral("The camera sends nothing more.")) << error.toStdString();
    EXPECT_TRUE(capture.readFrame(&error).isNull());  // and it stays at its end
  }
}

TEST(CameraCaptureTest, RefusesMissingCamerasWithAReadableError) {
  struct Case {
    const char* format;
    const char* url;
  };
  for (const Case& c : {Case{"video4linux2", "/dev/video-that-is-not-there"}, Case{"no-such-format", "x"},
                        Case{"lavfi", "not a filter graph"}}) {
    CameraCapture capture;
    CameraSource source;
    source.format = QString::fromLatin1(c.format);
    source.url = QString::fromLatin1(c.url);
    source.name = source.url;
    QString error;
    EXPECT_FALSE(capture.open(source, &error)) << c.format;
    EXPECT_FALSE(error.isEmpty()) << c.format;
    EXPECT_FALSE(capture.isOpen());
  }
}

TEST(CameraCaptureTest, InterruptEndsAWaitingRead) {
  CameraCapture capture;
  ASSERT_TRUE(capture.open(testPattern()));
  capture.interrupt();
  QString error;
  EXPECT_TRUE(capture.readFrame(&error).isNull());
  EXPECT_FALSE(error.isEmpty());
}

TEST(CameraStreamTest, HandsPicturesToTheMainThreadUntilStopped) {
  CameraStream stream;
  int frames = 0;
  bool wrongThread = false;
  ASSERT_TRUE(stream.start(testPattern(), [&](const QImage& frame) {
    ++frames;
    wrongThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    EXPECT_EQ(frame.size(), QSize(320, 240));
  }));
  ASSERT_TRUE(spinUntil([&] { return frames >= 3; }));
  EXPECT_FALSE(wrongThread);
  EXPECT_FALSE(stream.latestFrame().isNull());
  stream.stop();
  EXPECT_FALSE(stream.isRunning());
  const int seen = frames;
  QCoreApplication::processEvents();
  EXPECT_EQ(frames, seen);  // no hand-off lands after stop()
}

TEST(CameraStreamTest, ReportsTheEndOfTheSource) {
  CameraSource shortClip = testPattern();
  shortClip.url = QStringLiteral("testsrc=size=160x120:rate=30:duration=0.1");
  CameraStream stream;
  QString failure;
  ASSERT_TRUE(stream.start(shortClip, [](const QImage&) {}, [&](const QString& e) { failure = e; }));
  ASSERT_TRUE(spinUntil([&] { return !failure.isEmpty(); }));
  EXPECT_FALSE(stream.isRunning());
}

TEST(CameraDevicesTest, ParsesStandInSpecs) {
  const auto good = CameraDevices::parseStandIn(QStringLiteral("lavfi:testsrc=size=640x480"), CameraSource::kRear);
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->format, QStringLiteral("lavfi"));
  EXPECT_EQ(good->url, QStringLiteral("testsrc=size=640x480"));
  EXPECT_EQ(good->device, CameraSource::kRear);
  for (const char* bad : {"", "lavfi", ":testsrc", "lavfi:"})
    EXPECT_FALSE(CameraDevices::parseStandIn(QString::fromLatin1(bad), 1).has_value()) << bad;
}

TEST(CameraDevicesTest, FindsACameraByDeviceValue) {
  CameraSource front = testPattern();
  front.device = CameraSource::kFront;
  CameraDevices::setListForTesting(QList<CameraSource>{front});
  EXPECT_TRUE(CameraDevices::isSourceAvailable());
  EXPECT_TRUE(CameraDevices::sourceForDevice(CameraSource::kFront).has_value());
  EXPECT_FALSE(CameraDevices::sourceForDevice(CameraSource::kRear).has_value());
  CameraDevices::setListForTesting(std::nullopt);
}

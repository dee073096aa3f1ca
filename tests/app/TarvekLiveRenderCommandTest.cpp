// tarvek-live-render on a short video made from the sample portrait with ffmpeg: the
// drawn frames are upright, mirrored only for the front camera, and deformed around
// the face only; bad input is refused without writing anything.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "CommandRun.h"
#include "TarvekResourcesDir.h"

namespace {

struct Difference {
  double mean = 0;       // mean absolute difference per channel
  double changed = 0;    // share of pixels differing by more than 24 in a channel
  QPointF centroid;      // of the changed pixels
};

Difference compare(const QImage& a, const QImage& b) {
  Difference d;
  if (a.size() != b.size()) {
    d.mean = 255;
    return d;
  }
  double sum = 0, count = 0, cx = 0, cy = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)), db = std::abs(qBlue(p) - qBlue(q));
      sum += dr + dg + db;
      if (std::max({dr, dg, db}) > 24) {
        ++count;
        cx += x;
        cy += y;
      }
    }
  const double pixels = double(a.width()) * a.height();
  d.mean = sum / (3 * pixels);
  d.changed = count / pixels;
  if (count > 0) d.centroid = QPointF(cx / count, cy / count);
  return d;
}

// Upright portrait frames sliding sideways, turned a quarter turn anticlockwise as a
// phone camera delivers them: 2 s at 15 frames a second, 640 x 480.
const char* kVideoFilter =
    "scale=640:640,pad=640:800:0:80:color=gray,crop=480:640:'80+24*sin(2*PI*t/2)':40,transpose=2,format=yuv420p";

// What a 320 x 480 view shows of the first frame: the upright 480 x 640 picture
// scaled to the view's height and cropped at both sides.
QImage expectedFirstView() {
  const QImage portrait(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  QImage padded(640, 800, QImage::Format_RGB32);
  padded.fill(qRgb(128, 128, 128));
  QPainter painter(&padded);
  painter.drawImage(QRect(0, 80, 640, 640), portrait.scaled(640, 640, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  painter.end();
  return padded.copy(80, 40, 480, 640).scaled(360, 480, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(20, 0, 320, 480);
}

struct Face {
  QPointF eyeL, eyeR, mouth;
};

// The face the program reports for a frame ("frame N: left eye (x, y), ...").
Face reportedFace(const QString& out, int frame) {
  const QRegularExpression line(QStringLiteral("frame %1: left eye \\(([-\\d.]+), ([-\\d.]+)\\), right eye "
                                               "\\(([-\\d.]+), ([-\\d.]+)\\), mouth \\(([-\\d.]+), ([-\\d.]+)\\)")
                                    .arg(frame));
  const QRegularExpressionMatch m = line.match(out);
  EXPECT_TRUE(m.hasMatch()) << out.toStdString();
  const auto at = [&](int i) { return m.captured(i).toDouble(); };
  return {QPointF(at(1), at(2)), QPointF(at(3), at(4)), QPointF(at(5), at(6))};
}

// The changes sit on the lower face: across the mouth, between the eyes' height and
// well below the mouth. `mirrored`: the picture is the front camera's.
void expectOnTheLowerFace(const Difference& change, const Face& face, bool mirrored) {
  const double mouthX = mirrored ? 320.0 - face.mouth.x() : face.mouth.x();
  const double eyesY = (face.eyeL.y() + face.eyeR.y()) / 2.0;
  EXPECT_NEAR(change.centroid.x(), mouthX, 20.0);
  EXPECT_GT(change.centroid.y(), eyesY);
  EXPECT_LT(change.centroid.y(), face.mouth.y() + 1.5 * (face.mouth.y() - eyesY));
}

class TarvekLiveRenderCommandTest : public ::testing::Test {
 protected:
  using Run = CommandRun;
  static void SetUpTestSuite() {
    video_ = new QTemporaryDir;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is missing; scripts/setup.sh installs it";
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-y", "-loop", "1", "-i", TARVEK_RESOURCES_DIR "/sample/astronaut.png", "-vf",
                     kVideoFilter, "-t", "2", "-r", "15", "-c:v", "mpeg4", "-q:v", "2",
                     video_->filePath("portrait.mp4")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  }
  static void TearDownTestSuite() {
    delete video_;
    video_ = nullptr;
  }
  static QString video() { return video_->filePath("portrait.mp4"); }

  Run run(const QStringList& args) {
    return runProgram(QStringLiteral("tarvek-live-render"), args, dir_.path(), cache_.path());
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }

  static inline QTemporaryDir* video_ = nullptr;
  QTemporaryDir dir_;
  QTemporaryDir cache_;
};

TEST_F(TarvekLiveRenderCommandTest, DrawsTheFaceFattenedUprightAndUnmirroredOnTheBackCamera) {
  const Run r = run({"--device", "phone", "--every", "10", "--plain", "-o", "frames", video()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("30 frames drawn")) << r.out.toStdString();
  for (const char* name : {"live-000", "live-010", "live-020"}) {
    EXPECT_EQ(QImage(path(QStringLiteral("frames/%1.png").arg(name))).size(), QSize(320, 480)) << name;
    EXPECT_EQ(QImage(path(QStringLiteral("frames/%1-plain.png").arg(name))).size(), QSize(320, 480)) << name;
  }
  // Without deformation the view is the portrait itself, upright, not mirrored.
  const QImage plain(path("frames/live-000-plain.png"));
  const QImage expected = expectedFirstView();
  const Difference same = compare(plain.convertToFormat(QImage::Format_RGB32), expected);
  const Difference mirrored = compare(plain.convertToFormat(QImage::Format_RGB32), expected.mirrored(true, false));
  const Difference upsideDown = compare(plain.convertToFormat(QImage::Format_RGB32), expected.mirrored(false, true));
  EXPECT_LT(same.mean, 8.0) << "mirrored " << mirrored.mean << ", upside down " << upsideDown.mean;
  EXPECT_GT(mirrored.mean, 2 * same.mean);
  EXPECT_GT(upsideDown.mean, 4 * same.mean);

  // The deformation changes the lower face and leaves the view's edges alone.
  const QImage deformed(path("frames/live-000.png"));
  const Difference change = compare(deformed, plain);
  EXPECT_GT(change.changed, 0.01);
  EXPECT_LT(change.changed, 0.2);
  expectOnTheLowerFace(change, reportedFace(r.out, 0), false);
  EXPECT_LT(compare(deformed.copy(0, 0, 320, 40), plain.copy(0, 0, 320, 40)).mean, 0.5);
  EXPECT_LT(compare(deformed.copy(0, 440, 320, 40), plain.copy(0, 440, 320, 40)).mean, 0.5);
}

TEST_F(TarvekLiveRenderCommandTest, TheFrontCameraShowsTheMirror) {
  const Run r = run({"--device", "phone", "--front", "--frames", "1", "--plain", video()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QImage plain = QImage(path("live-000-plain.png")).convertToFormat(QImage::Format_RGB32);
  const QImage expected = expectedFirstView().mirrored(true, false);
  EXPECT_LT(compare(plain, expected).mean, 8.0);
  // The deformation is mirrored with the picture: it still sits on the face.
  const Difference change = compare(QImage(path("live-000.png")), QImage(path("live-000-plain.png")));
  EXPECT_GT(change.changed, 0.01);
  expectOnTheLowerFace(change, reportedFace(r.out, 0), true);
}

// A second of the portrait, then a second of a moving test pattern with no face, in
// H.264 with B-frames (its decoder holds frames back until it is drained). The face
// is held for half a second, as the live screen holds it, and then let go: the
// pattern is no longer bulged where the face was. Every frame of the file is drawn.
TEST_F(TarvekLiveRenderCommandTest, AFaceThatLeavesIsLetGoAndEveryFrameIsDrawn) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  QProcess p;
  p.start(ffmpeg, {"-v", "error", "-y", "-loop", "1", "-t", "1", "-framerate", "15", "-i",
                   TARVEK_RESOURCES_DIR "/sample/astronaut.png", "-f", "lavfi", "-t", "1", "-i",
                   "testsrc2=size=480x640:rate=15", "-filter_complex",
                   "[0]scale=640:640,pad=640:800:0:80:color=gray,crop=480:640:80:40,setsar=1,format=yuv420p[a];"
                   "[1]setsar=1,format=yuv420p[b];[a][b]concat=n=2,transpose=2",
                   "-c:v", "libx264", "-bf", "2", "-r", "15", path("leave.mp4")});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  const Run r = run({"--device", "phone", "--every", "1", "--plain", "-o", "frames", path("leave.mp4")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("30 frames drawn, a face in 15, 30 written")) << r.out.toStdString();
  const auto changed = [this](int frame) {
    const QString name = QStringLiteral("frames/live-%1").arg(frame, 3, 10, QLatin1Char('0'));
    return compare(QImage(path(name + ".png")).convertToFormat(QImage::Format_RGB32),
                   QImage(path(name + "-plain.png")).convertToFormat(QImage::Format_RGB32))
        .changed;
  };
  EXPECT_GT(changed(14), 0.005);  // the last frame with the face
  // Unseen for up to half a second (7 frames at 15 a second): still deformed there.
  EXPECT_TRUE(r.out.contains("frame 18: no face seen, deformed where it was last seen in frame 14")) << r.out.toStdString();
  EXPECT_GT(changed(18), 0.001);
  EXPECT_FALSE(r.out.contains(QRegularExpression("frame 1[5-9]: left eye")));
  // Then let go: the pattern is drawn as it is, and no face is reported.
  EXPECT_TRUE(r.out.contains("frame 22: the face is lost")) << r.out.toStdString();
  for (int frame : {22, 25, 29}) {
    EXPECT_TRUE(r.out.contains(QStringLiteral("frame %1: no face\n").arg(frame))) << frame;
    EXPECT_EQ(changed(frame), 0.0) << frame;
  }
}

TEST_F(TarvekLiveRenderCommandTest, RefusesBadInputWithoutWritingAnything) {
  QFile notVideo(path("notes.mp4"));
  ASSERT_TRUE(notVideo.open(QIODevice::WriteOnly));
  notVideo.write("this is not a video");
  notVideo.close();
  struct Case {
    QStringList args;
    int exitCode;
  };
  const Case cases[] = {
      {{path("missing.mp4")}, 1},
      {{path("notes.mp4")}, 1},
      {{}, 2},
      {{"--every", "0", video()}, 2},
      {{"--scale", "-1", video()}, 2},
      {{"--device", "toaster", video()}, 2},
  };
  for (const Case& c : cases) {
    const Run r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty()) << c.args.join(' ').toStdString();
  }
  EXPECT_EQ(files(), QStringList{"notes.mp4"});
}

}  // namespace

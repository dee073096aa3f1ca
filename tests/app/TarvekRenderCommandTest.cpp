#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineF>
#include <QRegularExpression>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "CommandRun.h"
#include "platform/LocalizedTexts.h"
#include "TarvekResourcesDir.h"

namespace {
// Runs the built tarvek-render in a fresh temporary folder, with a cache folder of
// its own so that the face model cache is never written outside it.
class TarvekRenderCommandTest : public ::testing::Test {
 protected:
  using Run = CommandRun;
  Run run(const QStringList& args) {
    return runProgram(QStringLiteral("tarvek-render"), args, dir_.path(), cache_.path());
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }
  QTemporaryDir dir_;
  QTemporaryDir cache_;
};
}  // namespace

TEST_F(TarvekRenderCommandTest, RendersTheSampleIntoTheCurrentFolder) {
  const Run r = run({"--original", "working.png"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("wrote " + path("astronaut-tarvek.png"))) << r.out.toStdString();
  EXPECT_EQ(QImage(path("astronaut-tarvek.png")).size(), QSize(640, 960));
  EXPECT_EQ(QImage(path("working.png")).size(), QSize(640, 960));
}

// The engine's log lines (standard error) come after the progress line of the step
// that wrote them, not into its middle: the glamour logs a forehead under a fringe.
TEST_F(TarvekRenderCommandTest, LogLinesStandOnLinesOfTheirOwn) {
  const Run r = runProgram(QStringLiteral("tarvek-render"), {"--effect", "RavelleTransformation", "-o", "out.png"},
                           dir_.path(), cache_.path(), 500000, QProcess::MergedChannels);
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
  const QStringList lines = r.out.split(QLatin1Char('\n'));
  EXPECT_TRUE(lines.contains(QStringLiteral("FOREHEAD HAIR DETECTED !"))) << r.out.toStdString();
  const QRegularExpression progress(QStringLiteral("^running the effect\\.\\.\\. done \\([\\d.]+ s\\)$"));
  EXPECT_EQ(lines.filter(progress).size(), 1) << r.out.toStdString();
}

TEST_F(TarvekRenderCommandTest, RefusesBadInputWithoutWritingAnything) {
  QFile notImage(path("notes.png"));
  ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
  notImage.write("this is not a picture");
  notImage.close();
  QImage plain(400, 300, QImage::Format_RGB32);
  plain.fill(Qt::darkCyan);
  ASSERT_TRUE(plain.save(path("plain.png")));

  struct Case {
    QStringList args;
    int exitCode;
  };
  const Case cases[] = {
      {{path("missing.jpg"), "-o", "out.png"}, 1},
      {{path("notes.png"), "-o", "out.png"}, 1},
      {{path("plain.png"), "-o", "out.png"}, 1},  // no face
      {{"--filter", "many", "-o", "out.png"}, 2},
      {{"--effect", "NoSuchTransformation", "-o", "out.png"}, 2},
      {{"--effect", "TarvekTransformation", "--filter", "1", "-o", "out.png"}, 2},
      {{"--markers", "1,2,3", "-o", "out.png"}, 2},
      {{"--device", "watch", "-o", "out.png"}, 2},
      {{"--ears", "1,2,3,4", "-o", "out.png"}, 2},  // ears need markers in the same frame
      {{"--markers", "160,120,240,120,200,200", "--eyebrows", "1,2,3", "-o", "out.png"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Run r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_FALSE(r.err.trimmed().isEmpty());
    EXPECT_FALSE(QFile::exists(path("out.png")));
  }
  EXPECT_EQ(files(), (QStringList{"notes.png", "plain.png"}));  // no temporary file left either
}

TEST_F(TarvekRenderCommandTest, MarkersStandInForAFace) {
  // Eyes and mouth placed on a picture without a face.
  const Run r = run({"--markers", "160,120,240,120,200,200", "-o", "out.png", "--device", "phone-1x",
                     QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(QImage(path("out.png")).size(), QSize(320, 480));
  EXPECT_FALSE(r.out.contains("ears")) << r.out.toStdString();
}

// Each sibling filter reaches its effect: the result differs from the main effect's.
TEST_F(TarvekRenderCommandTest, SiblingFiltersRenderTheSample) {
  const Run main = run({"-o", "main.png", "--device", "phone-1x"});
  ASSERT_EQ(main.exitCode, 0) << main.err.toStdString();
  for (const char* filter : {"9", "6", "5", "13"}) {
    SCOPED_TRACE(filter);
    const QString out = QStringLiteral("filter-%1.png").arg(filter);
    const Run r = run({"--filter", filter, "-o", out, "--device", "phone-1x"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage result(path(out));
    EXPECT_EQ(result.size(), QSize(320, 480));
    EXPECT_NE(result, QImage(path("main.png")));
  }
}

// The baldness filter needs the ears and eyebrows: given ones are carried into the
// working photo with the other markers, missing ones take their default places.
TEST_F(TarvekRenderCommandTest, BaldnessFilterPlacesTheEarsAndEyebrows) {
  // The working photo shows the eyes 75 pixels apart, at (122.5, 112.5) and (197.5, 112.5):
  // the given points are scaled by 75 / 80 about the left eye.
  const Run r = run({"--markers", "160,120,240,120,200,200", "--ears", "130,140,270,140", "--filter", "5", "-o",
                     "out.png", "--device", "phone-1x", QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // Ears as given, eyebrows 0.2 eye distances above the eyes.
  EXPECT_TRUE(r.out.contains("ears (94.4, 131.3) (225.6, 131.3), eyebrows (122.5, 97.5) (197.5, 97.5)"))
      << r.out.toStdString();
}

// On a detected face the ears are where the detector found the face's outline meet
// them, not placed about the eyes: a head turned aside keeps its skull where it is
// while its eyes move over.
TEST_F(TarvekRenderCommandTest, BaldnessFilterTakesTheEarsFromTheFacesOutline) {
  const Run r = run({"--filter", "5", "-o", "out.png", QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QRegularExpression line(QStringLiteral(
      "left eye \\(([\\d.]+), ([\\d.]+)\\), right eye \\(([\\d.]+), ([\\d.]+)\\).*ears \\(([\\d.]+), ([\\d.]+)\\) \\(([\\d.]+), ([\\d.]+)\\)"));
  const QRegularExpressionMatch m = line.match(r.out);
  ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
  const auto at = [&](int i) { return m.captured(i).toDouble(); };
  const QPointF eyeL(at(1), at(2)), eyeR(at(3), at(4)), earL(at(5), at(6)), earR(at(7), at(8));
  const double d = QLineF(eyeL, eyeR).length();
  // Outside the eyes, below them, about a head's width apart...
  EXPECT_LT(earL.x(), eyeL.x() - 0.3 * d);
  EXPECT_GT(earR.x(), eyeR.x() + 0.3 * d);
  EXPECT_GT(earL.y(), eyeL.y());
  EXPECT_NEAR(QLineF(earL, earR).length(), 2.1 * d, 0.4 * d);
  // ...and not the default places: one eye distance either side of a point 0.35 eye
  // distances below the eyes' middle.
  const QPointF u = (eyeR - eyeL) / d, n(-u.y(), u.x());
  const QPointF c = (eyeL + eyeR) / 2.0 + n * (0.35 * d);
  EXPECT_GT(std::max(QLineF(earL, c - u * d).length(), QLineF(earR, c + u * d).length()), 5.0);
}

// The admiral's cap keeps the baldness filter off her head: the fattened picture is
// written, and the person is told why in the application's words on standard error.
// A bare head gets its scalp and no such words.
TEST_F(TarvekRenderCommandTest, ACapThatStopsTheBaldnessFilterIsSaid) {
  const QString said = LocalizedTexts::text(QStringLiteral("bald hat text"));
  ASSERT_FALSE(said.isEmpty());
  const Run capped = run({"--filter", "5", "-o", "capped.png", "--device", "phone-1x",
                          QStringLiteral(TARVEK_RESOURCES_DIR "/sample/grace_hopper.jpg")});
  ASSERT_EQ(capped.exitCode, 0) << capped.err.toStdString();
  EXPECT_TRUE(capped.err.contains("tarvek-render: " + said)) << capped.err.toStdString();
  EXPECT_FALSE(capped.out.contains(said));
  EXPECT_EQ(QImage(path("capped.png")).size(), QSize(320, 480));
  const Run bare = run({"--filter", "5", "-o", "bare.png", "--device", "phone-1x"});
  ASSERT_EQ(bare.exitCode, 0) << bare.err.toStdString();
  EXPECT_FALSE(bare.err.contains(said)) << bare.err.toStdString();
}

TEST_F(TarvekRenderCommandTest, TheCachedFaceModelRendersTheSameResult) {
  const Run first = run({"-o", "first.png"});
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  EXPECT_FALSE(QDir(cache_.path() + "/tarvek").entryList(QDir::Files).isEmpty());
  const Run second = run({"-o", "second.png"});
  ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
  const auto markersLine = [](const QString& out) {
    for (const QString& line : out.split('\n'))
      if (line.startsWith("markers:")) return line;
    return QString();
  };
  EXPECT_FALSE(markersLine(first.out).isEmpty());
  EXPECT_EQ(markersLine(first.out), markersLine(second.out));
  EXPECT_EQ(QImage(path("first.png")), QImage(path("second.png")));
}

TEST_F(TarvekRenderCommandTest, AnEffectRunsAloneByItsClassName) {
  const QStringList common = {"--markers", "160,120,240,120,200,200", "--device", "phone-1x",
                              QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png")};
  const Run main = run(QStringList{"-o", "main.png"} + common);
  ASSERT_EQ(main.exitCode, 0) << main.err.toStdString();
  const Run alone = run(QStringList{"--effect", "TarvekTransformation", "-o", "alone.png"} + common);
  ASSERT_EQ(alone.exitCode, 0) << alone.err.toStdString();
  EXPECT_EQ(QImage(path("alone.png")), QImage(path("main.png")));
  // The glamour look and the face blend alone, at the device's working size.
  for (const char* name : {"RavelleTransformation", "KaplinTransformation"}) {
    SCOPED_TRACE(name);
    const QString out = QStringLiteral("%1.png").arg(name);
    const Run r = run(QStringList{"--effect", name, "-o", out} + common);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(path(out)).size(), QSize(320, 480));
    EXPECT_NE(QImage(path(out)), QImage(path("main.png")));
  }
}

namespace {
QByteArray encoded(const char* format) {
  QImage picture(400, 300, QImage::Format_RGB32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, format);
  return bytes;
}
}  // namespace

// What the image libraries say while decoding stays inside: a picture they cannot
// decode gets the program's one line, damaged JPEG data that still decodes is named
// on the progress line.
TEST_F(TarvekRenderCommandTest, DamagedPicturesGetOnlyTheProgramsOwnWords) {
  const QByteArray jpeg = encoded("JPEG");
  const QByteArray png = encoded("PNG");
  const qsizetype huffman = jpeg.indexOf("\xff\xc4");
  ASSERT_GT(huffman, 0);
  struct Case {
    const char* what;
    QByteArray file;
    int exitCode;
  };
  const Case cases[] = {
      {"stray bytes between JPEG segments", jpeg.left(huffman) + QByteArray::fromHex("000102") + jpeg.mid(huffman), 0},
      {"a bogus JPEG Huffman table", [&] {
         QByteArray bad = jpeg;
         bad[huffman + 5] = char(0xff);  // the first code-length count
         return bad;
       }(), 1},
      {"a PNG whose picture data fails its checksum", [&] {
         QByteArray bad = png;
         const qsizetype data = bad.indexOf("IDAT") + 40;
         bad[data] = char(bad[data] ^ 0x55);
         return bad;
       }(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile file(path("photo.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.file);
    file.close();
    const Run r = run({"--markers", "160,120,240,120,200,200", "--device", "phone-1x", "-o", "out.png", path("photo.jpg")});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    if (c.exitCode == 0) {
      EXPECT_TRUE(r.out.contains("holds damaged picture data")) << r.out.toStdString();
      EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    } else {
      const QStringList lines = r.err.trimmed().split('\n');
      EXPECT_EQ(lines.size(), 1) << r.err.toStdString();
      EXPECT_TRUE(lines.front().startsWith("tarvek-render: ")) << r.err.toStdString();
      EXPECT_FALSE(QFile::exists(path("out.png")));
    }
    QFile::remove(path("out.png"));
  }
}

TEST_F(TarvekRenderCommandTest, MarkersThatCannotFrameAFaceSayWhy) {
  const QString sample = QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png");
  struct Case {
    QStringList args;
    const char* message;
  };
  const Case cases[] = {
      {{"--markers", "1e30,0,2e30,0,5,5"}, "outside the photo"},
      {{"--markers", "160,120,240,120,200,-4"}, "outside the photo"},
      {{"--markers", "160,120,240,120,200,200,200,99999"}, "outside the photo"},
      {{"--markers", "160,120,240,120,200,200", "--ears", "-500,140,270,140"}, "outside the photo"},
      {{"--markers", "160,120,160.2,120,200,200"}, "The eye markers are 0.2 pixels apart"},
      // Markers that lie in the photo but cannot describe a face.
      {{"--markers", "240,120,160,120,200,200", "--filter", "13"}, "The eye markers are swapped"},
      {{"--markers", "199,120,201,120,200,200"}, "The eye markers are 2.0 pixels apart"},
      {{"--markers", "160,120,240,120,200,60"}, "The mouth marker is not below the eyes"},
      {{"--markers", "160,120,240,120,200,125"}, "is not below the eyes"},
      {{"--markers", "160,120,240,120,200,200,200,150"}, "The chin marker is not below the mouth"},
      {{"--markers", "0,0,240,120,200,200"}, "The left eye marker is not placed (a marker at pixel (0, 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Run r = run(c.args + QStringList{"-o", "out.png", sample});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("out.png")));
  }
}

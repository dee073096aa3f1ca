// Movie files told apart by their box layout, made here box by box: whole movies,
// movies cut off while written (in the movie box, in a fragment, in an unclosed
// media box), and files that are no movie at all; fragmented ones are cut back to
// their whole fragments.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/QuickTimeRecovery.h"

namespace {

QByteArray box(const char* type, const QByteArray& payload) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(8 + payload.size()), out.data());
  return out + QByteArray(type, 4) + payload;
}

// A box with a 64-bit length.
QByteArray largeBox(const char* type, const QByteArray& payload) {
  QByteArray out(16, '\0');
  qToBigEndian<quint32>(1, out.data());
  out.replace(4, 4, QByteArray(type, 4));
  qToBigEndian<quint64>(quint64(16 + payload.size()), out.data() + 8);
  return out + payload;
}

// A media box whose writer never came back to write its length.
QByteArray openBox(const char* type, const QByteArray& payload) {
  return QByteArray(4, '\0') + QByteArray(type, 4) + payload;
}

const QByteArray kFileType = box("ftyp", "qt  \0\0\x02\0qt  ");
const QByteArray kNormalMovie = box("moov", box("mvhd", QByteArray(100, 'h')) + box("trak", QByteArray(300, 't')));
const QByteArray kFragmentedMovie = box("moov", box("mvhd", QByteArray(100, 'h')) + box("trak", QByteArray(200, 't')) +
                                                    box("mvex", box("trex", QByteArray(24, 'x'))));
QByteArray fragment(int n) { return box("moof", QByteArray(60 + n, 'f')) + box("mdat", QByteArray(500 + n, 'm')); }

struct Case {
  const char* what;
  QByteArray content;
  bool whole;
  bool fragmented;
  int wholeFragments;
  qint64 wholeLength;  // -1: the whole file
};

}  // namespace

TEST(QuickTimeRecoveryTest, TellsWholeMoviesFromCutOnesAndCutsFragmentsBack) {
  const QByteArray wholeFragmented = kFileType + kFragmentedMovie + fragment(1) + fragment(2);
  const qint64 afterFirst = kFileType.size() + kFragmentedMovie.size() + fragment(1).size();
  const Case cases[] = {
      {"normal movie", kFileType + box("mdat", QByteArray(800, 'm')) + kNormalMovie, true, false, 0, -1},
      {"normal movie, 64-bit media box", kFileType + largeBox("mdat", QByteArray(800, 'm')) + kNormalMovie, true,
       false, 0, -1},
      {"normal movie never finished", kFileType + openBox("mdat", QByteArray(800, 'm')), false, false, 0,
       kFileType.size()},
      {"fragmented, whole", wholeFragmented, true, true, 2, -1},
      {"fragmented, with its index", wholeFragmented + box("mfra", QByteArray(40, 'i')), true, true, 2, -1},
      {"fragmented, cut in the index", wholeFragmented + box("mfra", QByteArray(40, 'i')).left(20), false, true, 2,
       wholeFragmented.size()},
      {"fragmented, cut in a media box", wholeFragmented.left(wholeFragmented.size() - 100), false, true, 1,
       afterFirst},
      {"fragmented, cut in a fragment's header", wholeFragmented.left(int(afterFirst) + 30), false, true, 1,
       afterFirst},
      {"fragmented, cut in a box's length", wholeFragmented.left(int(afterFirst) + 3), false, true, 1, afterFirst},
      {"fragmented, no fragment yet", kFileType + kFragmentedMovie, false, true, 0, -1},
      {"cut in the movie box", kFileType + kFragmentedMovie.left(80), false, false, 0, kFileType.size()},
      {"empty file", QByteArray(), false, false, 0, 0},
      {"not a movie", QByteArray(3000, '\x7f'), false, false, 0, 0},
      {"a box shorter than its header", kFileType + QByteArray("\0\0\0\x04moov", 8) + kFragmentedMovie, false, false,
       0, kFileType.size()},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QString::fromLatin1(c.what) + ".MOV");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
    file.close();

    const QuickTimeRecovery::Layout layout = QuickTimeRecovery::inspect(path);
    EXPECT_TRUE(layout.readable);
    EXPECT_EQ(layout.isWhole(), c.whole);
    EXPECT_EQ(layout.fragmented, c.fragmented);
    EXPECT_EQ(layout.wholeFragments, c.wholeFragments);
    EXPECT_EQ(layout.wholeLength, c.wholeLength < 0 ? c.content.size() : c.wholeLength);
    EXPECT_EQ(layout.fileLength, c.content.size());

    QString error;
    const bool cut = QuickTimeRecovery::cutToWholeFragments(path, &error);
    EXPECT_EQ(cut, c.whole || c.wholeFragments > 0);
    if (cut) {
      EXPECT_TRUE(QuickTimeRecovery::inspect(path).isWhole());
      EXPECT_EQ(QFile(path).size(), layout.wholeLength);
    } else {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_EQ(QFile(path).size(), c.content.size()) << "what cannot be mended is left as it is";
    }
  }
  EXPECT_FALSE(QuickTimeRecovery::inspect(dir.filePath("missing.MOV")).readable);
  EXPECT_FALSE(QuickTimeRecovery::cutToWholeFragments(dir.filePath("missing.MOV")));
}

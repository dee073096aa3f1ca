#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "CommandRun.h"

namespace {
// Half the working photo's size: the tool's zoom search is the costly part, and it
// works on any size.
constexpr int kW = 320, kH = 480;

// A working photo whose bottom quarter is a wide neck with a thin dark necklace,
// between the dark sides of a shirt, lit from below: the skin grows lighter towards
// the bottom edge.
bool onNeck(int x, int y) { return y >= 3 * kH / 4 && x >= 100 && x < 220 && std::abs(y - 400) > 1; }
QRgb photoPixel(int x, int y) {
  if (y < 3 * kH / 4) return qRgb(90, 90, 90);
  if (!onNeck(x, y)) return qRgb(30, 30, 60);
  const int l = 70 + (y - 3 * kH / 4);
  return qRgb(l + 20, l, l - 20);
}

// The glamour's result as the tool expects it: the photo enlarged by `zoom` about the
// middle of the bottom edge, with the neck's skin lightened by `lighten`.
QImage glamourResult(const QImage& photo, double zoom, int lighten) {
  QImage result(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int sx = int(std::floor((x + 0.5 - kW / 2.0) / zoom + kW / 2.0));
      const int sy = int(std::floor(kH - (kH - y - 0.5) / zoom));
      const QRgb p = photo.pixel(sx, sy);
      const int add = onNeck(sx, sy) ? lighten : 0;
      result.setPixel(x, y, qRgb(qRed(p) + add, qGreen(p) + add, qBlue(p) + add));
    }
  return result;
}
}  // namespace

// tarvek-sheetmeasure's glamour figures undo the effect's zoom before comparing the
// mouth; a wrong zoom compares the mouth with some other part of the face. The skin
// lightening must not pull the estimate towards the zoom that lays lighter skin of the
// photo over the lightened neck.
TEST(SheetMeasureGlamourZoomTest, FindsTheZoomWhenTheNeckIsLightened) {
  struct Case {
    double zoom;
    int lighten;
  };
  for (const Case& c : {Case{1.06, 0}, Case{1.10, 30}, Case{1.00, 30}}) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", neck lightened by " << c.lighten);
    QTemporaryDir cell, cache;
    QImage photo(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) photo.setPixel(x, y, photoPixel(x, y));
    ASSERT_TRUE(photo.save(cell.filePath("original.png")));
    ASSERT_TRUE(glamourResult(photo, c.zoom, c.lighten).save(cell.filePath("RavelleTransformation.png")));
    QFile log(cell.filePath("RavelleTransformation.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("markers: left eye (110.0, 175.0), right eye (210.0, 175.0), mouth (160.0, 280.0), chin (160.0, 340.0)\n");
    log.close();

    const CommandRun r = runProgram(QStringLiteral("../tools/tarvek-sheetmeasure"), {"glamour", cell.path()},
                                    cell.path(), cache.path());
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("zoom ([0-9.]+)")).match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), c.zoom, 0.005) << r.out.toStdString();
  }
}

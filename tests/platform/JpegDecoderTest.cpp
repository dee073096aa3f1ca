// The JPEG decoder gives the pixels Qt's reader gives for every kind of JPEG and every
// part and size the photo road asks (the same libjpeg underneath), fails where it
// fails, and a stop ends the decode where it is: in the pass that reads the scans of
// a progressive file, or between the rows it gives out.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "platform/JpegDecoder.h"
#include "platform/TestFiles.h"
#include "platform/TestPictures.h"
#include "support/TestPictures.h"

namespace {

QImage qtDecode(const QByteArray& jpeg, const QRect& part, const QSize& size) {
  return qtReaderDecode(jpeg, "jpeg", part, size);
}

enum class Ink { Cmyk, CmykWithoutAdobeMark, Ycck };

// `picture` as a four-channel JPEG, stored inverted (the paper left) as Adobe's
// encoders store it.
QByteArray inkJpeg(const QImage& picture, Ink ink) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = JDIMENSION(picture.width());
  info.image_height = JDIMENSION(picture.height());
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, ink == Ink::Ycck ? JCS_YCCK : JCS_CMYK);
  if (ink == Ink::CmykWithoutAdobeMark) info.write_Adobe_marker = FALSE;
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(picture.width()) * 4);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, int(info.next_scanline));
      const int k = std::max({qRed(p), qGreen(p), qBlue(p)});
      const auto paper = [k](int v) { return JSAMPLE(k == 0 ? 0 : v * 255 / k); };
      row[size_t(x) * 4 + 0] = paper(qRed(p));
      row[size_t(x) * 4 + 1] = paper(qGreen(p));
      row[size_t(x) * 4 + 2] = paper(qBlue(p));
      row[size_t(x) * 4 + 3] = JSAMPLE(k);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
  std::free(out);
  return bytes;
}

TEST(JpegDecoderTest, GivesThePixelsQtsReaderGives) {
  const QImage pattern = slowPattern(803, 611);
  const QByteArray colour = jpegOf(pattern);
  const QByteArray grey = jpegOf(pattern.convertToFormat(QImage::Format_Grayscale8));
  const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
  const QByteArray withProfile =
      withSegment(colour, appSegment('\xE2', QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile));
  // JFIF density: dots per centimetre, 40 by 50.
  QByteArray dense = colour;
  dense.replace(13, 5, QByteArray("\x02\x00\x28\x00\x32", 5));
  struct Case {
    const char* what;
    QByteArray jpeg;
    QRect part;
    QSize size;
  };
  const Case cases[] = {
      {"baseline, whole", colour, {}, {}},
      {"progressive, whole", encodedPicture(pattern, "jpeg", true), {}, {}},
      {"greyscale, whole", grey, {}, {}},
      {"greyscale, a part", grey, QRect(17, 9, 300, 200), {}},
      {"CMYK", inkJpeg(pattern, Ink::Cmyk), {}, {}},
      {"CMYK without Adobe's mark", inkJpeg(pattern, Ink::CmykWithoutAdobeMark), {}, {}},
      {"YCCK", inkJpeg(pattern, Ink::Ycck), {}, {}},
      {"the whole shrunk by eighths", colour, {}, QSize(301, 229)},
      {"the whole shrunk past an eighth", colour, {}, QSize(90, 70)},
      {"the whole enlarged", colour, {}, QSize(1000, 700)},
      {"a part on the grid shrunk by four", colour, QRect(96, 64, 400, 320), QSize(100, 80)},
      {"a part off the grid shrunk", colour, QRect(97, 63, 401, 322), QSize(90, 70)},
      {"a part at its own size", colour, QRect(500, 400, 303, 211), {}},
      {"a part at the right and bottom edges shrunk by two", colour, QRect(400, 300, 402, 310), QSize(201, 155)},
      {"a colour profile", withProfile, {}, {}},
      {"a density", dense, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JpegDecoder::Result ours = JpegDecoder::decode(c.jpeg, c.part, c.size, {});
    ASSERT_FALSE(ours.bitmap.isNull()) << ours.error.toStdString();
    const QImage qt = qtDecode(c.jpeg, c.part, c.size);
    ASSERT_FALSE(qt.isNull());
    EXPECT_EQ(ours.bitmap.format(), qt.format());
    EXPECT_EQ(ours.bitmap.size(), qt.size());
    EXPECT_EQ(maxDifference(ours.bitmap, qt), 0);
    EXPECT_EQ(ours.bitmap.colorSpace(), qt.colorSpace());
    EXPECT_EQ(ours.bitmap.dotsPerMeterX(), qt.dotsPerMeterX());
    EXPECT_EQ(ours.bitmap.dotsPerMeterY(), qt.dotsPerMeterY());
  }
}

TEST(JpegDecoderTest, DamagedFilesDecodeOrFailAsWithQtsReader) {
  const QByteArray baseline = jpegOf(slowPattern(200, 150));
  const qsizetype sos = baseline.indexOf(QByteArray("\xFF\xDA", 2));
  QByteArray noisy = baseline;
  // Bits changed inside the entropy-coded data, never making or breaking a marker.
  for (qsizetype i = sos + 40; i < noisy.size() - 40; i += 97) {
    const auto at = [&noisy](qsizetype j) { return static_cast<unsigned char>(noisy[j]); };
    if (at(i) < 0xF0 && at(i - 1) != 0xFF) noisy[i] = char(at(i) ^ 0x05);
  }
  QByteArray badFrame = baseline;
  badFrame[baseline.indexOf(QByteArray("\xFF\xC0", 2)) + 4] = 12;  // 12-bit samples
  struct Case {
    const char* what;
    QByteArray jpeg;
    bool decodes;
  };
  const Case cases[] = {
      {"cut short in its scan", baseline.left(sos + (baseline.size() - sos) / 2), true},
      {"damaged data in its scan", noisy, true},
      {"a second scan after a one-scan picture", baseline.chopped(2) + baseline.mid(sos), false},
      {"a frame of unsupported precision", badFrame, false},
      {"tables and no picture", baseline.left(sos) + QByteArray("\xFF\xD9", 2), false},
      {"only the start mark", QByteArray("\xFF\xD8", 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JpegDecoder::Result ours = JpegDecoder::decode(c.jpeg, {}, {}, {});
    const QImage qt = qtDecode(c.jpeg, {}, {});
    EXPECT_EQ(!ours.bitmap.isNull(), c.decodes) << ours.error.toStdString();
    EXPECT_EQ(qt.isNull(), !c.decodes);
    EXPECT_FALSE(ours.stopped);
    if (c.decodes) EXPECT_EQ(maxDifference(ours.bitmap, qt), 0);
    else EXPECT_FALSE(ours.error.isEmpty());
  }
}

TEST(JpegDecoderTest, AStopEndsTheDecodeWhereItIs) {
  const QImage pattern = slowPattern(1024, 768);
  const int rows = pattern.height();
  struct Case {
    const char* what;
    QByteArray jpeg;
    QSize size;
    // Stopped at this check, counted back from the last one a whole decode asks;
    // each row given out is one check, asked before the row.
    int checksBeforeTheEnd;
  };
  const QByteArray progressive = withLastScanRepeated(encodedPicture(pattern, "jpeg", true), 20);
  const Case cases[] = {
      {"baseline, half-way through its rows", jpegOf(pattern), {}, rows / 2},
      {"progressive, half-way through its rows", progressive, {}, rows / 2},
      {"progressive, reading its scans", progressive, {}, rows + 200},
      {"shrunk by eighths, half-way through its rows", jpegOf(pattern), QSize(384, 288), 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int checks = 0;
    const JpegDecoder::Result whole = JpegDecoder::decode(c.jpeg, {}, c.size, [&checks] { return ++checks < 0; });
    ASSERT_FALSE(whole.bitmap.isNull()) << whole.error.toStdString();
    const int stopAt = checks - c.checksBeforeTheEnd + 1;
    ASSERT_GT(stopAt, 1);

    int asked = 0;
    const JpegDecoder::Result stopped =
        JpegDecoder::decode(c.jpeg, {}, c.size, [&asked, stopAt] { return ++asked >= stopAt; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.bitmap.isNull());
    EXPECT_TRUE(stopped.error.isEmpty());
    EXPECT_EQ(asked, stopAt);  // never asked again once it said stop
    EXPECT_EQ(stopped.rowsGiven, std::max(0, whole.rowsGiven - c.checksBeforeTheEnd));
  }
}

}  // namespace

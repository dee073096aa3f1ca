// A picture file's structure as its decoder would meet it: the JPEG scans counted
// however they are hidden between markers (a count below libjpeg's lets a file that
// repeats a scan thousands of times through), and the metadata Qt would copy into
// memory kept from the decoder while the pixels, orientation and colour profile stay.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>

#include "platform/PhotoFile.h"
#include "platform/PictureStructure.h"
#include "platform/TestFiles.h"
#include "platform/TestPictures.h"
#include "support/TestPictures.h"

namespace {

QByteArray comment(const QByteArray& text) { return QByteArray("\xFF\xFE", 2) + be16(text.size() + 2) + text; }

// The JPEG with `segment` inserted before its first scan.
QByteArray beforeFirstScan(const QByteArray& jpeg, const QByteArray& segment) {
  const qsizetype sos = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
  return jpeg.left(sos) + segment + jpeg.mid(sos);
}

// The PNG with `chunk` inserted after its header chunk (signature 8 bytes, IHDR 25).
QByteArray afterHeader(const QByteArray& png, const QByteArray& chunk) { return png.left(33) + chunk + png.mid(33); }

TEST(PictureStructureTest, CountsEveryScanTheDecoderWouldRun) {
  const QByteArray baseline = jpegOf(QImage(64, 48, QImage::Format_RGB32));
  const QByteArray progressive = progressiveJpegBytes(64, 48, QColor(200, 120, 60));
  // A thumbnail inside the EXIF block brings scan marks the decoder never reads.
  QByteArray thumbnail;
  for (int i = 0; i < 100; ++i) thumbnail += QByteArray("\xFF\xDA\x00\x02\x11", 5);
  struct Case {
    const char* what;
    QByteArray jpeg;
    int scans;
  };
  const Case cases[] = {
      {"baseline", baseline, 1},
      {"progressive", progressive, 10},
      {"its last scan repeated", withLastScanRepeated(progressive, 90), 100},
      {"fill bytes before each repeated scan", withLastScanRepeated(progressive, 90, QByteArray(7, '\xFF')), 100},
      {"junk between the repeated scans", withLastScanRepeated(progressive, 90, QByteArray("junk\x00", 5)), 100},
      {"stuffed zeros between the repeated scans", withLastScanRepeated(progressive, 90, QByteArray("\xFF\x00", 2)),
       100},
      {"a comment of a wrong length before each repeated scan",
       withLastScanRepeated(progressive, 90, QByteArray("\xFF\xFE\x00\x00", 4)), 100},
      {"scan marks inside the EXIF block", withSegment(baseline, exifSegment(1, thumbnail)), 1},
      {"scans after the end mark", baseline + withLastScanRepeated(progressive, 90).mid(2), 1},
      {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n\xFF\xDA", 10), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PictureStructure::jpegScanCount(c.jpeg), c.scans);
  }
}

TEST(PictureStructureTest, AJpegOfTooManyScansIsRefusedBeforeDecoding) {
  const QByteArray progressive = progressiveJpegBytes(2048, 2048, QColor(200, 120, 60));
  // A few kilobytes more, and a pass over 2048 x 2048 pixels for each copy.
  const QByteArray many = withLastScanRepeated(progressive, 5000, QByteArray(3, '\xFF'));
  const PhotoFile::OpenResult refused = PhotoFile::fromData(many, "icon.jpg");
  EXPECT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error.contains("too many scans")) << refused.error.toStdString();
  EXPECT_TRUE(refused.error.contains("icon.jpg")) << refused.error.toStdString();

  // Ten scans of its own, then the copies.
  const QByteArray small = progressiveJpegBytes(256, 256, QColor(200, 120, 60));
  const int most = PhotoFile::kMaxScans;
  const PhotoFile::OpenResult atTheLimit = PhotoFile::fromData(withLastScanRepeated(small, most - 10), "icon.jpg");
  ASSERT_TRUE(atTheLimit.ok()) << atTheLimit.error.toStdString();
  EXPECT_EQ(atTheLimit.file->decode().image.bitmap().size(), QSize(256, 256));
  EXPECT_FALSE(PhotoFile::fromData(withLastScanRepeated(small, most - 9), "icon.jpg").ok());
}

TEST(PictureStructureTest, BulkyMetadataNeverReachesTheDecoder) {
  const QByteArray jpeg = jpegOf(QImage(QSize(16, 16), QImage::Format_RGB32));
  QByteArray png;
  {
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
  }
  const QByteArray words(60000, 'w');
  QByteArray comments, xmp, texts;
  for (int i = 0; i < 20; ++i) {
    comments += comment(words);
    xmp += appSegment('\xE1', QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + words);
    texts += pngChunk("tEXt", QByteArray("Comment\0", 8) + words) + pngChunk("iTXt", QByteArray("Title\0\0\0\0\0", 10) + words);
  }
  const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
  const QByteArray profile = appSegment('\xE2', QByteArray("ICC_PROFILE\0\x01\x01", 14) + srgb);
  struct Case {
    const char* what;
    QByteArray bytes;
    QByteArray plain;  // the same picture without the metadata
    int exif;
    bool colourProfile;
  };
  const Case cases[] = {
      {"JPEG comments", beforeFirstScan(jpeg, comments), jpeg, 1, false},
      {"JPEG comments before and after the scan", withSegment(jpeg, comments).chopped(2) + comments + jpeg.right(2), jpeg,
       1, false},
      {"XMP blocks after the EXIF orientation", withSegment(jpeg, exifSegment(6) + xmp), jpeg, 6, false},
      {"a colour profile beside comments", beforeFirstScan(jpeg, comments + profile), beforeFirstScan(jpeg, profile), 1,
       true},
      {"PNG text chunks", afterHeader(png, texts), png, 1, false},
      {"PNG text chunks after the pixels", png.left(png.size() - 12) + texts + png.right(12), png, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PhotoFile::OpenResult opened = PhotoFile::fromData(c.bytes, "photo");
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    EXPECT_EQ(imageOrientationToExif(opened.file->orientation()), c.exif);
    EXPECT_EQ(opened.file->bytes(), c.bytes);  // the file as read stays whole
    const ImageLoadResult decoded = opened.file->decode();
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_TRUE(decoded.image.bitmap().textKeys().isEmpty()) << decoded.image.bitmap().textKeys().join(",").toStdString();
    EXPECT_EQ(decoded.image.bitmap().colorSpace().isValid(), c.colourProfile);
    EXPECT_EQ(decoded.image.bitmap(), PhotoFile::fromData(c.plain, "plain").file->decode().image.bitmap());
    EXPECT_LT(PictureStructure::withoutBulkyMetadata(c.bytes, opened.file->isJpeg() ? "jpeg" : "png").size(),
              c.plain.size() + 8 * 1024);
  }
}

}  // namespace

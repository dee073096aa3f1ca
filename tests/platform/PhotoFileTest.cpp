// A photo file decoded reduced or in part gives what decoding it whole and then
// reducing or cutting gives, within a level or two, and keeps its orientation.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include "platform/PhotoFile.h"
#include "platform/TestFiles.h"
#include "platform/TestPictures.h"
#include "support/TestPictures.h"

namespace {

PhotoFile fileOf(const QByteArray& bytes) {
  PhotoFile::OpenResult opened = PhotoFile::fromData(bytes, "test photo");
  EXPECT_TRUE(opened.ok()) << opened.error.toStdString();
  return opened.ok() ? *opened.file : *PhotoFile::fromData(jpegOf(slowPattern(8, 8)), "fallback").file;
}

// The whole picture decoded, then `region` cut and shrunk the way the crop shrinks.
QImage wholeThenCut(const PhotoFile& photo, const QRect& region, const QSize& size) {
  const ImageLoadResult whole = photo.decode();
  EXPECT_TRUE(whole.ok());
  return whole.image.bitmap().copy(region).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TEST(PhotoFileTest, APartAtItsDrawnSizeIsTheWholePictureCut) {
  // Shrunk by four or more, a JPEG part is first shrunk in the decoder by 2, 4 or 8,
  // which is no area average: a level or three off, as a reduced copy is.
  struct Case {
    const char* what;
    const char* format;  // "odd": a JPEG whose sides are off the decoder's grid of 8
    QRect region;
    QSize size;
    int tolerance;
  };
  const Case cases[] = {
      {"JPEG, a face-sized part shrunk to a third", "jpeg", QRect(300, 200, 600, 810), QSize(200, 270), 2},
      {"JPEG, a part off the decoder's grid shrunk to a third", "jpeg", QRect(301, 203, 597, 811), QSize(199, 270), 2},
      {"JPEG, a part off the grid shrunk by five", "jpeg", QRect(13, 7, 1101, 998), QSize(220, 200), 3},
      {"JPEG, a part shrunk by more than the decoder can", "jpeg", QRect(5, 11, 1590, 1180), QSize(120, 89), 3},
      {"JPEG, the whole picture at its size", "jpeg", QRect(0, 0, 1600, 1200), QSize(1600, 1200), 2},
      {"JPEG, a corner not shrunk", "jpeg", QRect(1300, 900, 300, 300), QSize(300, 300), 2},
      {"JPEG, a part at the right and bottom edges shrunk", "odd", QRect(203, 105, 1000, 796), QSize(250, 199), 3},
      {"JPEG, a part at the top left shrunk", "odd", QRect(0, 0, 777, 555), QSize(111, 79), 3},
      {"PNG, a part shrunk", "png", QRect(100, 200, 800, 600), QSize(200, 150), 2},
  };
  const QImage pattern = slowPattern(1600, 1200);
  const PhotoFile jpeg = fileOf(jpegOf(pattern));
  const PhotoFile odd = fileOf(jpegOf(slowPattern(1203, 901)));
  const PhotoFile pngFile = fileOf(encodedPicture(pattern, "png"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray format(c.format);
    const PhotoFile& photo = format == "png" ? pngFile : format == "odd" ? odd : jpeg;
    const ImageLoadResult part = photo.decode(c.region, c.size);
    ASSERT_TRUE(part.ok()) << part.error.toStdString();
    EXPECT_EQ(part.image.bitmap().size(), c.size);
    EXPECT_LE(maxDifference(part.image.bitmap(), wholeThenCut(photo, c.region, c.size)), c.tolerance);
  }
}

TEST(PhotoFileTest, AReducedCopyIsCloseToTheWholePictureReduced) {
  const PhotoFile photo = fileOf(jpegOf(slowPattern(2400, 1800)));
  EXPECT_EQ(photo.storedSize(), QSize(2400, 1800));
  // The decoder shrinks by 4 and Qt finishes the job: a few levels off a smooth
  // picture shrunk from its whole decode.
  const QSize small(320, 240);
  const ImageLoadResult copy = photo.decode(QRect(), small);
  ASSERT_TRUE(copy.ok()) << copy.error.toStdString();
  EXPECT_EQ(copy.image.bitmap().size(), small);
  EXPECT_LE(maxDifference(copy.image.bitmap(), wholeThenCut(photo, QRect(0, 0, 2400, 1800), small)), 3);
}

TEST(PhotoFileTest, KeepsTheOrientationOfEveryDecode) {
  const QByteArray plain = jpegOf(slowPattern(160, 80));
  for (int exif : {1, 3, 6, 8}) {
    SCOPED_TRACE(exif);
    const PhotoFile photo = fileOf(withSegment(plain, exifSegment(exif)));
    EXPECT_EQ(imageOrientationToExif(photo.orientation()), exif);
    EXPECT_EQ(photo.storedSize(), QSize(160, 80));
    EXPECT_EQ(photo.shownSize(), exif >= 5 ? SizeF(80, 160) : SizeF(160, 80));
    const ImageLoadResult part = photo.decode(QRect(0, 0, 80, 80), QSize(40, 40));
    ASSERT_TRUE(part.ok());
    EXPECT_EQ(part.image.orientation(), photo.orientation());
    EXPECT_EQ(part.image.bitmap().size(), QSize(40, 40));
  }
}

TEST(PhotoFileTest, ADecodeNoLongerWantedGivesUpAtItsNextRead) {
  const QImage pattern = slowPattern(1024, 768);
  struct Case {
    const char* what;
    QByteArray bytes;
    QRect region;
    QSize size;
  };
  const Case cases[] = {
      {"baseline JPEG, whole", jpegOf(pattern), QRect(), QSize()},
      {"progressive JPEG, whole", encodedPicture(pattern, "jpeg", true), QRect(), QSize()},
      {"PNG, whole", encodedPicture(pattern, "png"), QRect(), QSize()},
      {"baseline JPEG, a part shrunk in the decoder", jpegOf(pattern), QRect(101, 99, 800, 600), QSize(100, 75)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhotoFile photo = fileOf(c.bytes);
    const ImageLoadResult wanted = photo.decode(c.region, c.size);
    ASSERT_TRUE(wanted.ok()) << wanted.error.toStdString();

    // Asked all along the decoding; as long as it says go on, nothing changes.
    int asked = 0;
    photo.setStopCheck([&asked] { return ++asked < 0; });
    EXPECT_EQ(photo.decode(c.region, c.size).image.bitmap(), wanted.image.bitmap());
    EXPECT_GT(asked, 2);

    int reads = 0;
    photo.setStopCheck([&reads] { return ++reads > 2; });
    const ImageLoadResult stopped = photo.decode(c.region, c.size);
    EXPECT_FALSE(stopped.ok());
    EXPECT_TRUE(stopped.error.contains("no longer wanted")) << stopped.error.toStdString();
    EXPECT_EQ(reads, 3);  // not asked again once it said stop
  }
}

// Qt's reader refuses to allocate a picture past its allocation limit: with the limit
// below the whole picture's size, a reduced decode that held the picture whole fails.
TEST(PhotoFileTest, AReducedPngNeverHoldsTheWholePicture) {
  const QImage pattern = slowPattern(2000, 1500);  // 12 MB at four bytes a pixel
  struct Case {
    const char* what;
    QByteArray bytes;
    QRect region;
    QSize size;
  };
  const Case cases[] = {
      {"8-bit, a part", encodedPicture(pattern, "png"), QRect(101, 99, 1600, 1200), QSize(200, 150)},
      {"16-bit, whole", encodedPicture(pattern.convertToFormat(QImage::Format_RGBX64), "png"), QRect(), QSize(250, 188)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PhotoFile photo = fileOf(c.bytes);
    const QImage expected = wholeThenCut(photo, c.region.isEmpty() ? QRect(QPoint(), photo.storedSize()) : c.region, c.size);
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(4);  // MB
    const ImageLoadResult reduced = photo.decode(c.region, c.size);
    QImageReader::setAllocationLimit(limit);
    ASSERT_TRUE(reduced.ok()) << reduced.error.toStdString();
    EXPECT_LE(maxDifference(reduced.image.bitmap(), expected), 2);
  }
}

TEST(PhotoFileTest, AJpegOfManySmallScansAsksBetweenThem) {
  // Scans of a few bytes each, each one more pass of the decoder over the whole
  // picture: a few kilobytes read at once would hold them all.
  const int scans = PhotoFile::kMaxScans - 10;  // with the ten of the encoder
  PhotoFile photo = fileOf(withLastScanRepeated(progressiveJpegBytes(512, 512, Qt::blue), scans));
  int asked = 0;
  photo.setStopCheck([&asked] { return ++asked < 0; });
  ASSERT_TRUE(photo.decode().ok());
  EXPECT_GE(asked, scans / 8);
}

TEST(PhotoFileTest, RefusesPartsAndSizesItCannotGive) {
  const PhotoFile photo = fileOf(jpegOf(slowPattern(200, 100)));
  for (const QRect& outside : {QRect(150, 50, 100, 100), QRect(-1, 0, 10, 10)}) {
    const ImageLoadResult r = photo.decode(outside, QSize(10, 10));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.isEmpty());
  }
  const ImageLoadResult huge = photo.decode(QRect(), QSize(20000, 10000));
  EXPECT_FALSE(huge.ok());
  EXPECT_TRUE(huge.error.contains("too large"));
  EXPECT_FALSE(PhotoFile::fromData(QByteArray("not a picture"), "junk").ok());
}

}  // namespace

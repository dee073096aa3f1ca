#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "platform/ImageLoader.h"
#include "TestFiles.h"
#include "support/FileRightsHold.h"

namespace {

QImage noisePicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QRandomGenerator rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFFu));
  return img;
}

QByteArray encode(const QImage& img, const char* format) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  QImageWriter writer(&buf, format);
  writer.setQuality(95);
  EXPECT_TRUE(writer.write(img)) << writer.errorString().toStdString();
  return bytes;
}

quint32 crc32(const QByteArray& data) {
  quint32 c = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    c ^= byte;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
  const QByteArray body = type + data;
  return be32(static_cast<quint32>(data.size())) + body + be32(crc32(body));
}

// A well-formed PNG claiming w x h pixels but carrying only a few bytes of them.
QByteArray pngClaiming(quint32 w, quint32 h) {
  const QByteArray header = be32(w) + be32(h) + QByteArray("\x08\x06\x00\x00\x00", 5);
  const QByteArray pixels = qCompress(QByteArray(64, '\0')).mid(4);  // bare zlib stream
  return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", pixels) +
         pngChunk("IEND", {});
}

QByteArray jpegWithSize(int w, int h) {
  QByteArray jpeg = encode(noisePicture(16, 16), "jpeg");
  const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  EXPECT_GT(sof, 0);
  jpeg.replace(sof + 5, 2, be16(h));
  jpeg.replace(sof + 7, 2, be16(w));
  return jpeg;
}

class ImageLoaderTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) { return writeTestFile(dir.filePath(name), bytes); }
  QTemporaryDir dir;
};

TEST_F(ImageLoaderTest, ReadsPngPixelsExactly) {
  QImage img(5, 3, QImage::Format_ARGB32);
  img.fill(QColor(10, 20, 30, 255));
  img.setPixel(4, 2, qRgba(200, 100, 50, 128));
  const ImageLoadResult r = ImageLoader::load(write("a.png", encode(img, "png")));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.image.bitmap().size(), QSize(5, 3));
  EXPECT_EQ(r.image.orientation(), ImageOrientation::Up);
  EXPECT_EQ(r.image.scale(), 1.0f);
  EXPECT_EQ(r.image.bitmap().pixel(4, 2), qRgba(200, 100, 50, 128));
  EXPECT_EQ(r.image.bitmap().pixel(0, 0), qRgba(10, 20, 30, 255));
}

// The orientation tag is reported as read; the bitmap is kept as stored.
TEST_F(ImageLoaderTest, KeepsEveryExifOrientationWithoutApplyingIt) {
  const QByteArray plain = encode(noisePicture(16, 8), "jpeg");
  for (int exif = 1; exif <= 8; ++exif) {
    SCOPED_TRACE(exif);
    const ImageLoadResult r = ImageLoader::loadFromData(withSegment(plain, exifSegment(exif)), "exif.jpg");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(imageOrientationToExif(r.image.orientation()), exif);
    EXPECT_EQ(r.image.bitmap().size(), QSize(16, 8));
    const bool quarter = exif >= 5;
    EXPECT_EQ(r.image.size(), quarter ? SizeF(8, 16) : SizeF(16, 8));
  }
}

TEST_F(ImageLoaderTest, JpegWithoutExifIsUp) {
  const ImageLoadResult r = ImageLoader::loadFromData(encode(noisePicture(16, 8), "jpeg"), "plain.jpg");
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.image.orientation(), ImageOrientation::Up);
}

struct RefusalCase {
  const char* label;
  std::function<QByteArray()> bytes;
  const char* errorFragment;
};

// The PNG with a text chunk inserted at `at` whose length field says 800 MB.
QByteArray withHugeChunk(const QByteArray& png, qsizetype at) {
  return png.left(at) + QByteArray::fromHex("32000026") + "tEXt" + QByteArray("Comment\0x", 9) +
         QByteArray::fromHex("00000000") + png.mid(at);
}

TEST_F(ImageLoaderTest, RefusesBadFilesWithClearErrors) {
  const QByteArray jpeg = encode(noisePicture(64, 64), "jpeg");
  const QByteArray png = encode(noisePicture(64, 64), "png");
  // A thumbnail-like block (scan start and end marks) inside the EXIF data must not
  // make a cut-off main picture look complete.
  const QByteArray thumbJpeg =
      withSegment(jpeg, exifSegment(1, QByteArray("\xFF\xD8\xFF\xDA\x00\x02\x11\xFF\xD9", 9)));
  const RefusalCase cases[] = {
      {"empty", [] { return QByteArray(); }, "empty"},
      {"garbage", [] { return QByteArray(4096, '\x5A'); }, "Not a PNG or JPEG"},
      {"jpeg cut short", [&] { return jpeg.left(jpeg.size() * 6 / 10); }, "cut short"},
      {"jpeg without end mark", [&] { return jpeg.left(jpeg.size() - 2); }, "cut short"},
      {"jpeg with thumbnail cut short", [&] { return thumbJpeg.left(thumbJpeg.size() * 7 / 10); }, "cut short"},
      {"png cut short", [&] { return png.left(png.size() / 2); }, "cut short"},
      {"png without end chunk", [&] { return png.left(png.size() - 12); }, "cut short"},
      {"png header only", [&] { return png.left(40); }, ""},
      {"png claiming 100000 x 100000", [] { return pngClaiming(100000, 100000); }, "too large"},
      // A text chunk that claims 800 MB, before or after the picture data: libpng
      // would allocate them.
      {"png with a chunk longer than the file", [&] { return withHugeChunk(png, png.size() - 12); }, "cut short"},
      {"png with a chunk longer than the file before its size is read", [&] { return withHugeChunk(png, 33); },
       "cut short"},
      {"png ending inside such a chunk's header", [&] { return withHugeChunk(png, 33).left(33 + 9); }, "cut short"},
      {"jpeg claiming 60000 x 60000", [] { return jpegWithSize(60000, 60000); }, "too large"},
      {"jpeg claiming 65535 x 65535", [] { return jpegWithSize(65535, 65535); }, ""},
      {"jpeg claiming 0 x 16", [] { return jpegWithSize(0, 16); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const QString path = write(QStringLiteral("case.bin"), c.bytes());
    const ImageLoadResult r = ImageLoader::load(path);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.image.isNull());
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.error.contains(QLatin1String(c.errorFragment))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(path)) << "the message names the file: " << r.error.toStdString();
  }
}

TEST_F(ImageLoaderTest, RefusesMissingFileAndFolder) {
  const ImageLoadResult missing = ImageLoader::load(dir.filePath("nothing.jpg"));
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error.contains("not found")) << missing.error.toStdString();
  const ImageLoadResult folder = ImageLoader::load(dir.path());
  EXPECT_FALSE(folder.ok());
  EXPECT_FALSE(folder.error.isEmpty());
  EXPECT_FALSE(ImageLoader::load(QString()).ok());
}

TEST_F(ImageLoaderTest, RefusesUnreadableFile) {
  if (FileRightsHold::rerunWithoutOverride()) return;
  const QString path = write("locked.png", encode(noisePicture(4, 4), "png"));
  QFile::setPermissions(path, QFileDevice::Permissions());
  QFile probe(path);
  ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "the permissions do not hold";
  const ImageLoadResult r = ImageLoader::load(path);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.error.contains("Cannot read")) << r.error.toStdString();
}

}  // namespace

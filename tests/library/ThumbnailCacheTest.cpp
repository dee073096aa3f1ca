#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "core/library/ThumbnailCache.h"
#include "platform/ServeUntil.h"

namespace {

class ThumbnailCacheTest : public ::testing::Test {
 protected:
  // A thumbnail whose red channel tells which it is.
  QString write(const QString& name, int red, QSize size = QSize(22, 33)) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(red, 60, 90));
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
  }
  static int redOf(const Image& image) { return image.isNull() ? -1 : qRed(image.bitmap().pixel(0, 0)); }

  // Asks until the thumbnail is ready; -2 when it never comes.
  int redWhenReady(ThumbnailCache& cache, const QString& path) {
    std::optional<Image> image = cache.thumbnail(path);
    if (!image && !serveUntil([&] { return cache.waiting() == 0; })) return -2;
    if (!image) image = cache.thumbnail(path);
    return image ? redOf(*image) : -2;
  }

  QTemporaryDir dir_;
  QStringList heard_;
};

TEST_F(ThumbnailCacheTest, DecodesAwayFromTheCallerAndTellsWhenReady) {
  ThumbnailCache cache([this](const QString& path) { heard_ << path; });
  const QString a = write("a.png", 10);
  EXPECT_FALSE(cache.thumbnail(a).has_value()) << "decoded on the caller's thread";
  EXPECT_EQ(cache.waiting(), 1);
  ASSERT_TRUE(serveUntil([&] { return cache.waiting() == 0; }));
  EXPECT_EQ(heard_, QStringList{a});
  const std::optional<Image> ready = cache.thumbnail(a);
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(redOf(*ready), 10);
  EXPECT_EQ(heard_.size(), 1) << "a kept thumbnail is not decoded again";
}

// What a missing, broken or rewritten file gives.
TEST_F(ThumbnailCacheTest, FilesThatAreMissingBrokenOrRewritten) {
  ThumbnailCache cache([this](const QString& path) { heard_ << path; });

  const std::optional<Image> missing = cache.thumbnail(dir_.filePath("missing.png"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->isNull());
  EXPECT_EQ(cache.waiting(), 0);

  const QString broken = dir_.filePath("broken.png");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  EXPECT_EQ(redWhenReady(cache, broken), -1);
  const int decodes = heard_.size();
  EXPECT_EQ(redWhenReady(cache, broken), -1);
  EXPECT_EQ(heard_.size(), decodes) << "a broken file is decoded again and again";

  // A new result replaces the entry's thumbnail: the new picture shows.
  const QString entry = write("entry.png", 20);
  EXPECT_EQ(redWhenReady(cache, entry), 20);
  write("entry.png", 30, QSize(22, 34));
  QFile rewritten(entry);
  ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
  rewritten.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
  EXPECT_EQ(redWhenReady(cache, entry), 30);
}

// Kept as it is drawn, so that painting it is a copy: the size it fills on screen in
// the screen's pixels, premultiplied, its points those of the cell.
TEST_F(ThumbnailCacheTest, KeepsEachReadyToDrawAtItsShownSize) {
  ThumbnailCache cache([this](const QString& path) { heard_ << path; }, SizeF(50, 75), 2.0f);
  const QString a = write("a.png", 40, QSize(220, 330));
  ASSERT_EQ(redWhenReady(cache, a), 40);
  const Image kept = *cache.thumbnail(a);
  EXPECT_EQ(kept.bitmap().size(), QSize(100, 150));
  EXPECT_EQ(kept.bitmap().format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(kept.size(), SizeF(50, 75));
}

TEST_F(ThumbnailCacheTest, KeepsTheMostRecentlyUsedWithinItsBytes) {
  const QSize size(100, 100);  // 40,000 bytes each
  ThumbnailCache cache([this](const QString& path) { heard_ << path; }, SizeF(), 1.0f, 2 * 40000);
  const QString a = write("a.png", 1, size), b = write("b.png", 2, size), c = write("c.png", 3, size);
  EXPECT_EQ(redWhenReady(cache, a), 1);
  EXPECT_EQ(redWhenReady(cache, b), 2);
  EXPECT_EQ(redWhenReady(cache, a), 1);  // a is now the more recent of the two
  EXPECT_EQ(redWhenReady(cache, c), 3);
  EXPECT_LE(cache.bytesKept(), 2 * 40000);
  EXPECT_TRUE(cache.thumbnail(a).has_value());
  EXPECT_FALSE(cache.thumbnail(b).has_value()) << "the least recently used stays";
}

TEST_F(ThumbnailCacheTest, NoReadyCallAfterTheCacheIsGone) {
  const QString a = write("a.png", 10);
  {
    ThumbnailCache cache([this](const QString& path) { heard_ << path; });
    cache.thumbnail(a);
    // Decoded, its call waiting on the main thread, which is not served meanwhile
    // (the bound only ends a hung run).
    for (int i = 0; i < 30000 && cache.bytesKept() == 0; ++i) QThread::msleep(2);
    ASSERT_GT(cache.bytesKept(), 0);
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(heard_.isEmpty());
}

}  // namespace

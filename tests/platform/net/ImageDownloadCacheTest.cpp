// The picture cache against a real server: one download per URL and one decoding
// per run, only pictures of a size fit for their use kept (told from the header,
// never decoded), the size bound, damaged files, and views that go away.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "EventLoopWait.h"
#include "FakeHttpServer.h"
#include "TestPictures.h"
#include "platform/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageDownloadCache.h"
#include "platform/ui/ImageView.h"

namespace {

using Answer = FakeHttpServer::Response;

class ImageDownloadCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    server_.serve("/icons/a.png", Answer::bytes(pngBytes(57, 57, Qt::red), "image/png"));
    server_.serve("/icons/b@2x.png", Answer::bytes(pngBytes(114, 114, Qt::green), "image/png"));
    server_.serve("/icons/page.png", Answer::bytes("<html>not a picture</html>", "text/html"));
    server_.serve("/icons/missing.png", Answer::withStatus(404));
  }
  std::unique_ptr<ImageDownloadCache> makeCache(qint64 maxBytes = ImageDownloadCache::kDefaultMaxBytes) {
    return std::make_unique<ImageDownloadCache>(dir_.filePath("images"), maxBytes, client_);
  }
  Image load(ImageDownloadCache& cache, const QString& path) {
    std::optional<Image> got;
    cache.loadImage(server_.url(path), nullptr, [&](const Image& image) { got = image; });
    EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
    return got.value_or(Image());
  }

  QTemporaryDir dir_;
  FakeHttpServer server_;
  HttpClient client_;
};

TEST_F(ImageDownloadCacheTest, EachUrlIsDownloadedOnceAndServedFromDiskAfter) {
  auto cache = makeCache();
  // Three asks while the first download runs share it.
  int answers = 0;
  for (int i = 0; i < 3; ++i)
    cache->loadImage(server_.url("/icons/a.png"), nullptr, [&](const Image& image) { answers += !image.isNull(); });
  cache->prefetch(server_.url("/icons/a.png"));
  ASSERT_TRUE(waitUntil([&] { return answers == 3; }));
  EXPECT_EQ(server_.requestCount("/icons/a.png"), 1);

  // A later cache on the same folder (the next start) finds it on disk.
  auto next = makeCache();
  EXPECT_TRUE(next->contains(server_.url("/icons/a.png")));
  const Image again = load(*next, "/icons/a.png");
  EXPECT_EQ(again.bitmap().size(), QSize(57, 57));
  next->prefetch(server_.url("/icons/a.png"));
  QCoreApplication::processEvents();
  EXPECT_EQ(server_.requestCount("/icons/a.png"), 1);
}

TEST_F(ImageDownloadCacheTest, DoubleSizePicturesHaveScaleTwo) {
  auto cache = makeCache();
  const Image image = load(*cache, "/icons/b@2x.png");
  EXPECT_EQ(image.scale(), 2.0f);
  EXPECT_EQ(image.size(), SizeF(57, 57));
  // Also when read back from the disk.
  auto next = makeCache();
  EXPECT_EQ(load(*next, "/icons/b@2x.png").scale(), 2.0f);
  EXPECT_EQ(server_.requestCount("/icons/b@2x.png"), 1);
}

TEST_F(ImageDownloadCacheTest, EachPictureIsDecodedOnceARun) {
  auto cache = makeCache();
  const Image first = load(*cache, "/icons/a.png");
  ASSERT_FALSE(first.isNull());
  // The same bitmap again, not a new decoding of the file.
  EXPECT_EQ(load(*cache, "/icons/a.png").bitmap().cacheKey(), first.bitmap().cacheKey());
  EXPECT_EQ(server_.requestCount("/icons/a.png"), 1);
}

TEST_F(ImageDownloadCacheTest, APictureTooCostlyForItsUseIsRefusedBeforeDecoding) {
  // 10,000 x 10,000 pixels in a few kilobytes: 400 MB once decoded.
  const QByteArray huge = hugePlainPng(10000, 10000);
  ASSERT_LT(huge.size(), 100 * 1024);
  // A 2048 x 2048 icon whose last scan comes 5,000 times: a pass over all its pixels
  // for each, seconds of decoding, in about 100 kilobytes.
  const QByteArray scans = withLastScanRepeated(progressiveJpegBytes(2048, 2048, Qt::blue), 5000);
  ASSERT_LT(scans.size(), 200 * 1024);
  server_.serve("/icons/huge.png", Answer::bytes(huge, "image/png"));
  server_.serve("/icons/wide.png", Answer::bytes(pngBytes(2049, 8, Qt::blue), "image/png"));
  server_.serve("/icons/scans.jpg", Answer::bytes(scans, "image/jpeg"));
  server_.serve("/icons/largest.png", Answer::bytes(pngBytes(2048, 16, Qt::blue), "image/png"));
  const struct {
    const char* path;
    const char* why;
  } refused[] = {
      {"/icons/huge.png", "Picture too large for its use"},
      {"/icons/wide.png", "Picture too large for its use"},
      {"/icons/scans.jpg", "too many scans"},
  };
  auto cache = makeCache();
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    EXPECT_TRUE(load(*cache, QString::fromLatin1(c.path)).isNull());
    EXPECT_FALSE(cache->contains(server_.url(QString::fromLatin1(c.path))));
    EXPECT_TRUE(log.contains(c.why)) << log.lines().join("|").toStdString();
  }
  EXPECT_EQ(load(*cache, "/icons/largest.png").bitmap().size(), QSize(2048, 16));

  // One kept on disk before these limits is refused there too, and asked for again.
  const QStringList files = QDir(cache->folder()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  for (const auto& kept : {std::pair{huge, "Picture too large for its use"}, std::pair{scans, "too many scans"}}) {
    QFile file(QDir(cache->folder()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kept.first);
    file.close();
    auto next = makeCache();
    LogCapture log;
    EXPECT_EQ(load(*next, "/icons/largest.png").bitmap().size(), QSize(2048, 16));
    EXPECT_TRUE(log.contains(kept.second)) << log.lines().join("|").toStdString();
  }
  EXPECT_EQ(server_.requestCount("/icons/largest.png"), 3);
}

TEST_F(ImageDownloadCacheTest, AnswersThatAreNoPicturesAreNotKeptAndAskedAgainLater) {
  auto cache = makeCache();
  for (const char* path : {"/icons/page.png", "/icons/missing.png"}) {
    LogCapture log;
    EXPECT_TRUE(load(*cache, QString::fromLatin1(path)).isNull()) << path;
    EXPECT_FALSE(cache->contains(server_.url(QString::fromLatin1(path)))) << path;
    EXPECT_FALSE(log.lines().isEmpty()) << path;
    load(*cache, QString::fromLatin1(path));
    EXPECT_EQ(server_.requestCount(QString::fromLatin1(path)), 2) << path;
  }
  EXPECT_EQ(cache->sizeOnDisk(), 0);
}

TEST_F(ImageDownloadCacheTest, ADamagedFileOnDiskIsDroppedAndFetchedAgain) {
  auto cache = makeCache();
  load(*cache, "/icons/a.png");
  const QStringList files = QDir(cache->folder()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile file(QDir(cache->folder()).filePath(files.first()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("\x89PNG\r\n\x1a\n truncated");
  file.close();

  // The next run finds it damaged, drops it and fetches it again.
  auto next = makeCache();
  EXPECT_FALSE(load(*next, "/icons/a.png").isNull());
  EXPECT_EQ(server_.requestCount("/icons/a.png"), 2);
  EXPECT_TRUE(next->contains(server_.url("/icons/a.png")));
}

TEST_F(ImageDownloadCacheTest, TheFolderStaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
  // Four pictures of about one size, room for three.
  QList<QByteArray> pictures;
  qint64 largest = 0;
  for (int i = 0; i < 4; ++i) {
    pictures << pngBytes(64, 64, QColor::fromHsv(i * 80, 200, 200));
    largest = std::max<qint64>(largest, pictures.last().size());
    server_.serve(QStringLiteral("/p%1.png").arg(i), Answer::bytes(pictures.last(), "image/png"));
  }
  const qint64 three = 3 * largest;
  const auto kept = [&](std::unique_ptr<ImageDownloadCache>& cache) {
    QString held;
    for (int i = 0; i < 4; ++i) held += cache->contains(server_.url(QStringLiteral("/p%1.png").arg(i))) ? '1' : '0';
    return held;
  };
  auto cache = makeCache(three);
  for (int i = 0; i < 3; ++i) load(*cache, QStringLiteral("/p%1.png").arg(i));
  EXPECT_FALSE(load(*cache, "/p0.png").isNull());  // p0 is now the most recent
  load(*cache, "/p3.png");
  EXPECT_EQ(kept(cache), "1011");
  cache.reset();

  // The next start takes the order of use from the file times: here p0, then p3, then
  // p2, whatever the order of the start before.
  const QDir folder(dir_.filePath("images"));
  for (const QString& name : folder.entryList(QDir::Files)) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int picture = int(pictures.indexOf(file.readAll()));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const int age = picture == 0 ? 300 : picture == 3 ? 200 : 100;
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime);
  }
  cache = makeCache(three);
  load(*cache, "/p1.png");
  EXPECT_EQ(kept(cache), "0111");
  // Read from the disk, p3 becomes the most recent; p0 comes back in place of p2.
  EXPECT_FALSE(load(*cache, "/p3.png").isNull());
  load(*cache, "/p0.png");
  EXPECT_EQ(kept(cache), "1101");
  EXPECT_LE(cache->sizeOnDisk(), three);
  EXPECT_EQ(server_.requestCount("/p3.png"), 1);
}

TEST_F(ImageDownloadCacheTest, ViewsGetTheirPictureUnlessTheyAreGone) {
  auto cache = makeCache();
  auto* kept = new ImageView;
  auto* gone = new ImageView;
  cache->setImageOf(kept, server_.url("/icons/a.png"));
  cache->setImageOf(gone, server_.url("/icons/a.png"));
  delete gone;
  ASSERT_TRUE(waitUntil([&] { return !kept->image().isNull(); }));
  EXPECT_EQ(kept->image().bitmap().pixelColor(3, 3), QColor(Qt::red));
  delete kept;
}

}  // namespace

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <QPainter>
#include <QTemporaryDir>

#include "platform/DlibFaceFinder.h"
#include "platform/Log.h"
#include "TarvekResourcesDir.h"

namespace {
// One finder per test program, reading dlib's own files: it writes no cache.
DlibFaceFinder& finder() {
  static DlibFaceFinder* instance = new DlibFaceFinder(DlibFaceFinder::defaultModelPath());
  return *instance;
}

// The sample portrait on the 320-pixel detection copy.
QImage sampleCopy() {
  QImage sample(QStringLiteral(TARVEK_RESOURCES_DIR "/sample/astronaut.png"));
  return sample.scaled(320, 320, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Top-left picture coordinates, as read off the copy, into the finder's bottom-left frame.
PointF bottomLeft(float x, float yFromTop) { return PointF(x, 320.0f - yFromTop); }

void expectNear(const std::optional<PointF>& found, PointF expected, const char* what) {
  ASSERT_TRUE(found.has_value()) << what;
  EXPECT_NEAR(found->x, expected.x, 3.0f) << what;
  EXPECT_NEAR(found->y, expected.y, 3.0f) << what;
}
}  // namespace

TEST(DlibFaceFinderTest, FindsTheSampleFaceWithEyesAndMouth) {
  auto features = finder().featuresInImage(sampleCopy());
  ASSERT_TRUE(features.has_value());
  ASSERT_EQ(features->size(), 1u);
  const FaceFeature& face = features->front();
  // The face is in the middle third across, in the upper half of the picture.
  EXPECT_GT(face.bounds.midX(), 107.0f);
  EXPECT_LT(face.bounds.midX(), 213.0f);
  EXPECT_GT(face.bounds.midY(), 160.0f);
  // Pupils and the middle of the lips, read off the picture.
  expectNear(face.leftEyePosition, bottomLeft(127.0f, 63.0f), "left eye");
  expectNear(face.rightEyePosition, bottomLeft(154.0f, 64.5f), "right eye");
  expectNear(face.mouthPosition, bottomLeft(139.0f, 90.5f), "mouth");
  EXPECT_LT(face.leftEyePosition->x, face.rightEyePosition->x);
  // The ears where the face's outline meets them: outside each eye, between the eyes'
  // height and the mouth's (y up).
  ASSERT_TRUE(face.leftEarPosition && face.rightEarPosition);
  EXPECT_LT(face.leftEarPosition->x, face.leftEyePosition->x - 5.0f);
  EXPECT_GT(face.rightEarPosition->x, face.rightEyePosition->x + 5.0f);
  for (const PointF ear : {*face.leftEarPosition, *face.rightEarPosition}) {
    EXPECT_LT(ear.y, face.leftEyePosition->y);
    EXPECT_GT(ear.y, face.mouthPosition->y);
  }
}

// OpenBLAS's pool of spinning threads is down before the first detection, and a
// detection's matrix products do not start it again.
TEST(DlibFaceFinderTest, DetectionLeavesNoBlasThreadsRunning) {
  const auto threads = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
  const auto poolUp = static_cast<const int*>(dlsym(RTLD_DEFAULT, "blas_server_avail"));
  if (!threads || !poolUp) GTEST_SKIP() << "the BLAS library is not OpenBLAS";
  if (qEnvironmentVariableIsSet("OPENBLAS_NUM_THREADS") || qEnvironmentVariableIsSet("OMP_NUM_THREADS") ||
      qEnvironmentVariableIsSet("GOTO_NUM_THREADS"))
    GTEST_SKIP() << "the environment chose the number of BLAS threads";
  EXPECT_EQ(*poolUp, 0);
  ASSERT_TRUE(finder().featuresInImage(sampleCopy()).has_value());
  EXPECT_EQ(threads(), 1);
  EXPECT_EQ(*poolUp, 0);
}

TEST(DlibFaceFinderTest, FindsAFaceSmallerThanTheDetectorWindow) {
  // The whole portrait at half size: the face is about 36 pixels wide.
  QImage small(320, 320, QImage::Format_ARGB32_Premultiplied);
  small.fill(QColor(200, 200, 200));
  QPainter(&small).drawImage(QRect(80, 80, 160, 160), sampleCopy());
  auto features = finder().featuresInImage(small);
  ASSERT_TRUE(features.has_value());
  ASSERT_EQ(features->size(), 1u);
  EXPECT_LT(features->front().bounds.width(), 60.0f);
  expectNear(features->front().leftEyePosition, bottomLeft(80.0f + 127.0f / 2, 80.0f + 63.0f / 2), "left eye");
}

TEST(DlibFaceFinderTest, NoFaceInAPlainPicture) {
  QImage plain(320, 240, QImage::Format_ARGB32_Premultiplied);
  plain.fill(QColor(90, 120, 150));
  auto features = finder().featuresInImage(plain);
  ASSERT_TRUE(features.has_value());
  EXPECT_TRUE(features->empty());
}

TEST(DlibFaceFinderTest, MissingModelMeansNoFaceAndALogLine) {
  LogCapture log;
  DlibFaceFinder finder(QStringLiteral("/nonexistent/tarvek/model.dat"));
  auto features = finder.featuresInImage(sampleCopy());
  ASSERT_TRUE(features.has_value());
  EXPECT_TRUE(features->empty());
  EXPECT_FALSE(finder.waitUntilLoaded());
  EXPECT_TRUE(log.contains(QStringLiteral("/nonexistent/tarvek/model.dat")));
}

namespace {
// A copy of the model in a temporary folder, so that its date can be changed, with
// the cache folder beside it.
class DlibFaceFinderCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFile::copy(DlibFaceFinder::defaultModelPath(), model()));
  }
  QString model() const { return dir_.filePath(QStringLiteral("model.dat")); }
  QString cacheFolder() const { return dir_.filePath(QStringLiteral("cache")); }
  QString cacheFile() const { return cacheFolder() + QStringLiteral("/model.tarvek-model"); }
  std::vector<FaceFeature> detect(bool expectFromCache) {
    DlibFaceFinder f(model(), cacheFolder());
    EXPECT_TRUE(f.waitUntilLoaded());
    EXPECT_EQ(f.loadedFromCache(), expectFromCache);
    return f.featuresInImage(sampleCopy()).value_or(std::vector<FaceFeature>());
  }
  QTemporaryDir dir_;
};

void expectSame(const std::vector<FaceFeature>& a, const std::vector<FaceFeature>& b) {
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].bounds, b[0].bounds);
  EXPECT_EQ(a[0].leftEyePosition, b[0].leftEyePosition);
  EXPECT_EQ(a[0].rightEyePosition, b[0].rightEyePosition);
  EXPECT_EQ(a[0].mouthPosition, b[0].mouthPosition);
}
}  // namespace

TEST_F(DlibFaceFinderCacheTest, CachedModelsFindExactlyWhatDlibsFilesFind) {
  const std::vector<FaceFeature> first = detect(false);
  ASSERT_TRUE(QFile::exists(cacheFile()));
  expectSame(first, detect(true));
}

TEST_F(DlibFaceFinderCacheTest, AnUnusableCacheIsLoggedAndReplaced) {
  const std::vector<FaceFeature> reference = detect(false);
  struct Damage {
    const char* what;
    std::function<void()> apply;
  };
  const Damage damages[] = {
      {"checksum", [&] {
         QFile f(cacheFile());
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.seek(f.size() - 1000);  // among the shape model's leaves
         char c = 0;
         f.getChar(&c);
         f.seek(f.size() - 1000);
         f.putChar(static_cast<char>(c ^ 0x40));
       }},
      {"wrong length", [&] { ASSERT_TRUE(QFile::resize(cacheFile(), QFileInfo(cacheFile()).size() / 2)); }},
      {"not a model cache", [&] {
         QFile f(cacheFile());
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray(100, 'x'));
       }},
      {"another model file", [&] {
         QFile f(model());
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    d.apply();
    LogCapture log;
    expectSame(reference, detect(false));
    EXPECT_TRUE(log.contains(QString::fromLatin1(d.what))) << log.lines().join('\n').toStdString();
    expectSame(reference, detect(true));
  }
}

TEST_F(DlibFaceFinderCacheTest, AnUnwritableCacheFolderOnlyCostsTime) {
  QFile blocker(cacheFolder());  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogCapture log;
  EXPECT_EQ(detect(false).size(), 1u);
  EXPECT_TRUE(log.contains(QStringLiteral("cannot store the model cache")));
  EXPECT_EQ(detect(false).size(), 1u);
}

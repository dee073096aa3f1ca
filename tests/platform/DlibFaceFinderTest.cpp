#include <gtest/gtest.h>

#include <QPainter>

#include "platform/DlibFaceFinder.h"
#include "platform/Log.h"

namespace {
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
  auto features = DlibFaceFinder::shared()->featuresInImage(sampleCopy());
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
}

TEST(DlibFaceFinderTest, FindsAFaceSmallerThanTheDetectorWindow) {
  // The whole portrait at half size: the face is about 36 pixels wide.
  QImage small(320, 320, QImage::Format_ARGB32_Premultiplied);
  small.fill(QColor(200, 200, 200));
  QPainter(&small).drawImage(QRect(80, 80, 160, 160), sampleCopy());
  auto features = DlibFaceFinder::shared()->featuresInImage(small);
  ASSERT_TRUE(features.has_value());
  ASSERT_EQ(features->size(), 1u);
  EXPECT_LT(features->front().bounds.width(), 60.0f);
  expectNear(features->front().leftEyePosition, bottomLeft(80.0f + 127.0f / 2, 80.0f + 63.0f / 2), "left eye");
}

TEST(DlibFaceFinderTest, NoFaceInAPlainPicture) {
  QImage plain(320, 240, QImage::Format_ARGB32_Premultiplied);
  plain.fill(QColor(90, 120, 150));
  auto features = DlibFaceFinder::shared()->featuresInImage(plain);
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

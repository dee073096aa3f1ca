// The live renderer on real GL (Mesa, surfaceless): colours of an NV12 frame, the
// quarter turn, the crop that fills the view, the front camera's mirror, a mesh that
// moves one triangle, and the read-back that the view and the recorder share.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

#include "core/LiveVideo/OpenGLController.h"
#include "core/engine/ChoicesManager.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"
#include "platform/camera/VideoSampleBuffer.h"
#include "platform/ui/AppWindow.h"
#include "TarvekResourcesDir.h"

namespace {

QJsonObject pt(double x, double y) { return QJsonObject{{"x", x}, {"y", y}}; }
QJsonObject tri(int a, int b, int c) { return QJsonObject{{"a", a}, {"b", b}, {"c", c}}; }

// The view's two halves, then an optional extra triangle drawn last: picture-side
// corners `from`, mesh-side corners `to` (view pixels, y down, as the reference
// frame of a 320 x 480 view).
QJsonArray definition(const QList<QPointF>& from = {}, const QList<QPointF>& to = {}) {
  QJsonArray src{pt(0, 0), pt(320, 0), pt(0, 480), pt(320, 480)};
  QJsonArray dst = src;
  QJsonArray triangles{tri(0, 1, 2), tri(1, 3, 2)};
  if (!from.isEmpty()) {
    for (int i = 0; i < 3; ++i) {
      src.append(pt(from[i].x(), from[i].y()));
      dst.append(pt(to[i].x(), to[i].y()));
    }
    triangles.append(tri(4, 5, 6));
  }
  return QJsonArray{QJsonObject{{"enabled", true},
                                {"srcTransformationKeyPoints", src},
                                {"dstTransformationKeyPoints", dst},
                                {"srcTriangles", triangles}}};
}

// A landscape camera frame, 640 x 480: four colour bars along the buffer's width
// (they run down the portrait view), bright in the buffer's top half (the view's
// right) and dark in its bottom half; magenta in the rows that the crop of a
// 320 x 480 view removes, and a cyan band of rows just inside it.
QImage colourBarPicture() {
  QImage picture(640, 480, QImage::Format_RGB32);
  const QRgb bright[4] = {qRgb(230, 30, 30), qRgb(30, 230, 30), qRgb(30, 30, 230), qRgb(240, 240, 240)};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      QRgb c = bright[x / 160];
      if (y >= 240) c = qRgb(qRed(c) / 2, qGreen(c) / 2, qBlue(c) / 2);
      if (y < 24 || y >= 456) c = qRgb(255, 0, 255);
      else if (y >= 30 && y < 42) c = qRgb(0, 255, 255);
      picture.setPixel(x, y, c);
    }
  }
  return picture;
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string describe(QRgb c) {
  return "(" + std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c)) + ")";
}

class OpenGLControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DeviceProfile::current();
    DeviceProfile::setCurrent(*DeviceProfile::named("phone-1x"));
    ASSERT_TRUE(dir_.isValid());
    for (const char* shader : {"Shader.vsh", "Shader.fsh"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(TARVEK_RESOURCES_DIR "/") + shader, dir_.filePath(shader)));
    useDefinition(definition());
    ResourceLoader::setRoot(dir_.path());
    ChoicesManager::sharedManager().resetMarkers();
  }
  void TearDown() override {
    ResourceLoader::setRoot(QString());
    DeviceProfile::setCurrent(saved_);
    ChoicesManager::sharedManager().resetMarkers();
  }
  void useDefinition(const QJsonArray& d) {
    QFile file(dir_.filePath("transform.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(d).toJson());
  }
  // A renderer set up for the current profile, the back camera unless told.
  static std::unique_ptr<OpenGLController> renderer(bool front = false) {
    auto r = std::make_unique<OpenGLController>();
    r->setup();
    r->setFrontCamera(front);
    return r;
  }
  static QImage draw(OpenGLController& r, const QImage& picture, std::int64_t time = 0) {
    r.displayVideo(VideoSampleBuffer::fromImage(picture, time));
    return r.latestFrame().image;
  }

  QTemporaryDir dir_;
  DeviceProfile saved_;
};

TEST_F(OpenGLControllerTest, DrawsTheFrameUprightCroppedAndInItsColours) {
  auto r = renderer();
  const QImage out = draw(*r, colourBarPicture(), 1234);
  ASSERT_EQ(out.size(), QSize(320, 480));
  EXPECT_EQ(r->latestFrame().presentationTimeUs, 1234);
  // The view shows that very picture.
  const QImage shown = AppWindow::renderImage(r->view(), 1.0f).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, out.convertToFormat(QImage::Format_RGB32));
  struct Probe {
    const char* what;
    QPoint at;
    QRgb expected;
  };
  // The buffer's left column is the view's top; its top rows are the view's right.
  const Probe probes[] = {
      {"red, top right", {240, 60}, qRgb(230, 30, 30)},      {"green", {240, 180}, qRgb(30, 230, 30)},
      {"blue", {240, 300}, qRgb(30, 30, 230)},               {"white, bottom", {240, 420}, qRgb(240, 240, 240)},
      {"dark red, top left", {60, 60}, qRgb(115, 15, 15)},   {"dark white", {60, 420}, qRgb(120, 120, 120)},
      {"cyan rows inside the crop", {314, 250}, qRgb(0, 255, 255)},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(near(out.pixel(p.at), p.expected, 8)) << p.what << " " << describe(out.pixel(p.at));
  // The magenta rows lie in the cropped eighteenths at both sides.
  for (int y = 0; y < 480; y += 4) {
    for (int x : {0, 1, 2, 317, 318, 319}) {
      const QRgb c = out.pixel(x, y);
      ASSERT_FALSE(qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 100) << x << "," << y << " " << describe(c);
    }
  }
}

TEST_F(OpenGLControllerTest, TheFrontCameraIsTheMirrorOfTheBackCamera) {
  const QImage back = draw(*renderer(false), colourBarPicture());
  const QImage front = draw(*renderer(true), colourBarPicture());
  const QImage mirrored = back.mirrored(true, false);
  ASSERT_EQ(front.size(), mirrored.size());
  int worst = 0;
  for (int y = 0; y < front.height(); ++y)
    for (int x = 0; x < front.width(); ++x) {
      const QRgb a = front.pixel(x, y), b = mirrored.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  EXPECT_LE(worst, 2);
  // And it is not the same picture: the bright half moved to the left.
  EXPECT_TRUE(near(front.pixel(60, 60), qRgb(230, 30, 30), 8)) << describe(front.pixel(60, 60));
}

TEST_F(OpenGLControllerTest, AMeshThatMovesOneTriangleMovesThosePixelsOnly) {
  const QImage picture = colourBarPicture();
  const QImage plain = draw(*renderer(), picture);
  // Picture-side triangle around the view's upper right, drawn lower left.
  const QList<QPointF> from{{200, 40}, {300, 40}, {250, 140}};
  const QList<QPointF> to{{40, 300}, {140, 300}, {90, 400}};
  useDefinition(definition(from, to));
  const QImage moved = draw(*renderer(), picture);
  const QPolygonF target(QVector<QPointF>(to.begin(), to.end()));
  QPainterPath inside;
  inside.addPolygon(target);
  int changedOutside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 320; ++x) {
      const QPointF centre(x + 0.5, y + 0.5);
      // Leave out a pixel's width around the triangle's edges.
      bool nearEdge = false;
      for (int i = 0; i < 3 && !nearEdge; ++i) {
        const QLineF edge(to[i], to[(i + 1) % 3]);
        const QPointF d = edge.p2() - edge.p1();
        const double t = std::clamp(QPointF::dotProduct(centre - edge.p1(), d) / QPointF::dotProduct(d, d), 0.0, 1.0);
        nearEdge = QLineF(centre, edge.p1() + d * t).length() < 1.5;
      }
      if (nearEdge || inside.contains(centre)) continue;
      if (moved.pixel(x, y) != plain.pixel(x, y)) ++changedOutside;
    }
  EXPECT_EQ(changedOutside, 0);
  // Inside, the pixels come from the picture-side triangle: same place in the shape.
  for (const QPointF& w : {QPointF(1, 1), QPointF(2, 1), QPointF(1, 2)}) {
    const double sum = w.x() + w.y() + 1;
    const QPointF a = (to[0] * w.x() + to[1] * w.y() + to[2]) / sum;
    const QPointF b = (from[0] * w.x() + from[1] * w.y() + from[2]) / sum;
    const QRgb got = moved.pixel(a.toPoint()), want = plain.pixel(b.toPoint());
    EXPECT_TRUE(near(got, want, 12)) << describe(got) << " vs " << describe(want);
    EXPECT_FALSE(near(got, plain.pixel(a.toPoint()), 12));
  }
}

TEST_F(OpenGLControllerTest, MeshCoordinatesFollowTheViewAndTheCrop) {
  struct Case {
    const char* profile;
    float contentScale;
    SizeF frame;  // points
    float leftCrop, topCrop;  // expected L and F
    float vertexRight;        // clip x of the view's right edge
  };
  const Case cases[] = {
      {"phone-1x", 1.0f, {320, 480}, (1.0f - 640.0f / 720.0f) / 2.0f, 0.0f, 1.0f},
      // Half-size rendering of a tablet: 384 x 512 pixels, the buffer's own aspect.
      {"tablet", 0.5f, {768, 1024}, 0.0f, 0.0f, 1.0f},
      // An odd pixel width: half of 321 is 160.
      {"phone-1x", 1.0f, {321, 480}, (1.0f - 640.0f / (480.0f / 321.0f * 480.0f)) / 2.0f, 0.0f, 161.0f / 160.0f},
  };
  for (const Case& c : cases) {
    DeviceProfile::setCurrent(*DeviceProfile::named(QString::fromLatin1(c.profile)));
    auto r = renderer();
    r->view()->setFrame(RectF(PointF(), c.frame));
    r->view()->setContentScaleFactor(c.contentScale);
    r->displayVideo(VideoSampleBuffer::fromImage(colourBarPicture(), 0));
    ASSERT_EQ(r->numTriangles(), 2) << c.profile;
    float minS = 2, maxS = -1, minT = 2, maxT = -1, maxX = -2;
    for (std::size_t i = 0; i < r->textCoords().size(); i += 2) {
      minS = std::min(minS, r->textCoords()[i]);
      maxS = std::max(maxS, r->textCoords()[i]);
      minT = std::min(minT, r->textCoords()[i + 1]);
      maxT = std::max(maxT, r->textCoords()[i + 1]);
      maxX = std::max(maxX, r->vertices()[i]);
    }
    EXPECT_FLOAT_EQ(minS, c.topCrop) << c.profile;
    EXPECT_FLOAT_EQ(maxS, 1.0f - c.topCrop) << c.profile;
    EXPECT_NEAR(minT, c.leftCrop, 1e-6) << c.profile;
    EXPECT_NEAR(maxT, 1.0f - c.leftCrop, 1e-6) << c.profile;
    EXPECT_FLOAT_EQ(maxX, c.vertexRight) << c.profile;
    EXPECT_EQ(r->latestFrame().image.size(),
              QSize(int(c.frame.width * c.contentScale), int(c.frame.height * c.contentScale)));
  }
}

TEST_F(OpenGLControllerTest, AnEarlierFrameKeepsItsPictureAndANewSizeResetsTheFace) {
  auto r = renderer();
  const QImage first = draw(*r, colourBarPicture());
  const QImage firstCopy = first.copy();
  ChoicesManager::sharedManager().setEyeLPos(PointF(100, 200));
  QImage grey(640, 480, QImage::Format_RGB32);
  grey.fill(qRgb(128, 128, 128));
  // Frames of the same size keep the session's face; the recorder may still hold
  // the first picture while later frames are drawn.
  for (int i = 0; i < 4; ++i) draw(*r, grey, i);
  EXPECT_EQ(first, firstCopy);
  EXPECT_EQ(ChoicesManager::sharedManager().eyeLPos(), PointF(100, 200));
  EXPECT_TRUE(near(r->latestFrame().image.pixel(160, 240), qRgb(128, 128, 128), 3));
  // A frame of another size builds the mesh again and resets the face.
  QImage small(352, 288, QImage::Format_RGB32);
  small.fill(qRgb(128, 128, 128));
  draw(*r, small);
  EXPECT_EQ(ChoicesManager::sharedManager().eyeLPos(), PointF(0, 0));
  EXPECT_EQ(r->latestFrame().image.size(), QSize(320, 480));
}

TEST_F(OpenGLControllerTest, FailuresAreLoggedAndDrawNothing) {
  {
    LogCapture log;
    OpenGLController notSetUp;
    notSetUp.displayVideo(VideoSampleBuffer::fromImage(colourBarPicture(), 0));
    EXPECT_TRUE(log.contains("No video texture cache"));
    EXPECT_TRUE(notSetUp.latestFrame().isNull());
  }
  {
    // A definition without triangles: the frame is drawn as black.
    useDefinition(QJsonArray{});
    auto r = renderer();
    const QImage out = draw(*r, colourBarPicture());
    EXPECT_EQ(r->numTriangles(), 0);
    EXPECT_EQ(out.pixel(160, 240), qRgb(0, 0, 0));
  }
  {
    // Shaders that do not compile: logged with the fixed texts.
    QFile broken(dir_.filePath("Shader.fsh"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("void main() { this is not GLSL }");
    broken.close();
    LogCapture log;
    renderer();
    EXPECT_TRUE(log.contains("Failed to compile fragment shader"));
    QFile::remove(dir_.filePath("Shader.vsh"));
    LogCapture missing;
    renderer();
    EXPECT_TRUE(missing.contains("Failed to load vertex shader"));
    EXPECT_TRUE(missing.contains("Failed to compile vertex shader"));
  }
}

}  // namespace

// Fitting the live morph definition onto the session's face: anchors, scales, the
// eye-line turn, pinned corners, which transforms count, and definitions that are
// missing or broken. The bundled definition must tile the view on both sides.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>

#include "core/LiveVideo/KelvoMorphModel.h"
#include "core/LiveVideo/MorphPointsComputer.h"
#include "core/engine/ChoicesManager.h"
#include "platform/Log.h"
#include "platform/ResourceLoader.h"

namespace {

QJsonObject pt(double x, double y) { return QJsonObject{{"x", x}, {"y", y}}; }
QJsonObject marker(const char* name, double x, double y) {
  return QJsonObject{{"markerName", name}, {"x", x}, {"y", y}};
}
QJsonObject tri(int a, int b, int c) { return QJsonObject{{"a", a}, {"b", b}, {"c", c}}; }

// Reference face: eyes 100 apart, level, mouth 100 below their middle.
QJsonArray referenceFace() {
  return QJsonArray{marker("eye left", 100, 200), marker("eye right", 200, 200), marker("mouth", 150, 300)};
}

// One transform over `points` (the same on both sides unless `dst` is given), with a
// single triangle over the first three points.
QJsonObject transform(const QJsonArray& points, const char* scaleX, const char* scaleY, const char* anchorX,
                      const char* anchorY, QJsonArray dst = {}) {
  return QJsonObject{{"enabled", true},
                     {"srcUserKeyPoints", referenceFace()},
                     {"srcTransformationKeyPoints", points},
                     {"dstTransformationKeyPoints", dst.isEmpty() ? points : dst},
                     {"srcTriangles", QJsonArray{tri(0, 1, 2)}},
                     {"scaleX", scaleX},
                     {"scaleY", scaleY},
                     {"anchorX", anchorX},
                     {"anchorY", anchorY}};
}

void setSessionFace(PointF eyeL, PointF eyeR, PointF mouth) {
  ChoicesManager& c = ChoicesManager::sharedManager();
  c.setEyeLPos(eyeL);
  c.setEyeRPos(eyeR);
  c.setMouthPos(mouth);
}

double triangleArea(const KelvoMorphTriangle& t) {
  return ((t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.b.y - t.a.y) * (t.c.x - t.a.x)) / 2.0;
}

class MorphFittingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ChoicesManager::sharedManager().resetMarkers();
  }
  void TearDown() override {
    ResourceLoader::setRoot(QString());
    ChoicesManager::sharedManager().resetMarkers();
  }
  void writeDefinition(const QByteArray& text) {
    QFile file(dir_.filePath("transform.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    ResourceLoader::setRoot(dir_.path());
  }
  void writeDefinition(const QJsonArray& definition) { writeDefinition(QJsonDocument(definition).toJson()); }

  QTemporaryDir dir_;
};

TEST_F(MorphFittingTest, MovesScalesAndTurnsTheReferenceOntoTheUserFace) {
  struct Case {
    const char* what;
    PointF eyeL, eyeR, mouth;  // session, view pixels, y down
    const char *scaleX, *scaleY, *anchorX, *anchorY;
    PointF reference;  // a definition point, reference frame, y down
    PointF expected;   // fitted, view pixels, y up
  };
  const SizeF view(640, 960);
  const Case cases[] = {
      // The reference's point between the eyes lands on the user's.
      {"anchor", {200, 400}, {400, 400}, {300, 600}, "eyes", "eyes-mouth", "mideyes", "mideyes", {150, 200}, {300, 560}},
      // Twice the eye distance and twice the eye-mouth distance: offsets double.
      {"scales", {200, 400}, {400, 400}, {300, 600}, "eyes", "eyes-mouth", "mideyes", "mideyes", {170, 230}, {340, 500}},
      // Only x scales with the eyes when y follows a measure the face lacks.
      {"scale x only", {200, 400}, {400, 400}, {300, 600}, "eyes", "eyes-chin", "mideyes", "mideyes", {170, 230}, {340, 530}},
      {"unknown scale", {200, 400}, {400, 400}, {300, 600}, "nose", "eyes-mouth", "mideyes", "mideyes", {170, 230}, {320, 500}},
      // Eyes at 45 degrees (y up): a point right of the left eye turns with them.
      {"turn", {200, 400}, {400, 200}, {200, 600}, "eyes-chin", "eyes-chin", "eye left", "eye left", {110, 200},
       {200.0f + 10.0f * std::sqrt(0.5f), 560.0f + 10.0f * std::sqrt(0.5f)}},
      // Anchor from two points: x of the left eye, y of the mouth.
      {"mixed anchor", {200, 400}, {400, 400}, {300, 600}, "", "", "eye left", "mouth", {100, 300}, {200, 360}},
      // A y name outside the table puts the anchor's y at 0 on both faces.
      {"unknown anchor y", {200, 400}, {400, 400}, {300, 600}, "", "", "eye left", "forehead", {100, 300}, {200, 180}},
      // Frame corners stay on the view's corners; a point just off one is fitted.
      {"corner", {200, 400}, {400, 400}, {300, 600}, "eyes", "eyes-mouth", "mideyes", "mideyes", {320, 0}, {640, 960}},
      {"corner origin", {200, 400}, {400, 400}, {300, 600}, "eyes", "eyes-mouth", "mideyes", "mideyes", {0, 480}, {0, 0}},
      {"near corner", {200, 400}, {400, 400}, {300, 600}, "eyes", "eyes-mouth", "mideyes", "mideyes", {319.5f, 0},
       {639, 960}},
  };
  for (const Case& c : cases) {
    setSessionFace(c.eyeL, c.eyeR, c.mouth);
    const QJsonArray points{pt(c.reference.x, c.reference.y), pt(0, 0), pt(320, 480)};
    MorphPointsComputer computer;
    computer.computeTransformation(transform(points, c.scaleX, c.scaleY, c.anchorX, c.anchorY), view);
    ASSERT_EQ(computer.getSrcPoints().size(), 3u) << c.what;
    const PointF fitted = computer.getSrcPoints()[0];
    EXPECT_NEAR(fitted.x, c.expected.x, 1e-3) << c.what;
    EXPECT_NEAR(fitted.y, c.expected.y, 1e-3) << c.what;
    EXPECT_EQ(computer.getDstPoints()[0], fitted) << c.what;
    EXPECT_EQ(computer.getSrcPoints()[1], PointF(0, 960)) << c.what;
    EXPECT_EQ(computer.getSrcPoints()[2], PointF(640, 0)) << c.what;
  }
}

TEST_F(MorphFittingTest, CornerTestsAreExact) {
  const SizeF base(320, 480);
  for (PointF p : {PointF(0, 0), PointF(320, 0), PointF(0, 480), PointF(320, 480)})
    EXPECT_TRUE(MorphPointsComputer::isCorner(p, base));
  for (PointF p : {PointF(319.5f, 0), PointF(160, 0), PointF(0, 480.01f), PointF(-0.0001f, 0)})
    EXPECT_FALSE(MorphPointsComputer::isCorner(p, base));
  EXPECT_EQ(MorphPointsComputer::convertCornersPoints(PointF(320, 0), base, SizeF(640, 960)), PointF(640, 0));
  EXPECT_EQ(MorphPointsComputer::convertCornersPoints(PointF(12, 34), base, SizeF(640, 960)), PointF(12, 34));
}

TEST_F(MorphFittingTest, ALaterMarkerOfTheSameNameWins) {
  setSessionFace({200, 400}, {400, 400}, {300, 600});
  QJsonObject t = transform(QJsonArray{pt(150, 200), pt(0, 0), pt(320, 480)}, "eyes", "eyes", "mideyes", "mideyes");
  // The first "eye right" would give the reference eyes 50 apart, the later one 100.
  t["srcUserKeyPoints"] = QJsonArray{marker("eye left", 100, 200), marker("eye right", 150, 200),
                                     marker("Eye Right", 400, 200), marker("mouth", 150, 300),
                                     marker("eye right", 200, 200)};
  MorphPointsComputer computer;
  computer.computeTransformation(t, SizeF(640, 960));
  EXPECT_NEAR(computer.getSrcPoints()[0].x, 300.0f, 1e-3);
  EXPECT_NEAR(computer.getSrcPoints()[0].y, 560.0f, 1e-3);
  QJsonObject shifted = t;
  shifted["srcTransformationKeyPoints"] = QJsonArray{pt(160, 200), pt(0, 0), pt(320, 480)};
  computer.computeTransformation(shifted, SizeF(640, 960));
  EXPECT_NEAR(computer.getSrcPoints()[0].x, 320.0f, 1e-3);  // scale 2: 10 becomes 20
}

TEST_F(MorphFittingTest, CoincidingEyesCollapseTheFaceSoNothingIsDeformed) {
  // As after the live screen resets the face: eyes and mouth at zero.
  const QJsonArray src{pt(150, 200), pt(170, 260), pt(320, 480), pt(0, 0)};
  const QJsonArray dst{pt(140, 190), pt(190, 280), pt(320, 480), pt(0, 0)};
  QJsonObject t = transform(src, "eyes", "eyes", "mideyes", "mideyes", dst);
  t["srcTriangles"] = QJsonArray{tri(0, 1, 2), tri(1, 2, 3)};
  writeDefinition(QJsonArray{t});
  KelvoMorphModel model(SizeF(320, 480));
  model.startMorph();
  ASSERT_EQ(model.getSrcTriangles().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const KelvoMorphTriangle& s = model.getSrcTriangles()[i];
    const KelvoMorphTriangle& d = model.getDstTriangles()[i];
    EXPECT_EQ(s.a, d.a);
    EXPECT_EQ(s.b, d.b);
    EXPECT_EQ(s.c, d.c);
  }
  EXPECT_EQ(model.getSrcTriangles()[0].a, PointF(0, 480));  // the user anchor, y up
  EXPECT_EQ(model.getSrcTriangles()[0].c, PointF(320, 0));
}

TEST_F(MorphFittingTest, TheLastEnabledTransformIsTheOneDrawn) {
  const QJsonArray points{pt(10, 10), pt(20, 10), pt(10, 20), pt(30, 30)};
  auto withTriangles = [&](QJsonValue enabled, QJsonArray triangles) {
    QJsonObject t = transform(points, "", "", "", "");
    t["srcTriangles"] = triangles;
    if (enabled.isUndefined()) t.remove("enabled");
    else t["enabled"] = enabled;
    return t;
  };
  struct Case {
    const char* what;
    QJsonArray definition;
    std::size_t triangles;
  };
  const Case cases[] = {
      {"empty", QJsonArray{}, 0},
      {"all disabled", QJsonArray{withTriangles(false, {tri(0, 1, 2)}), withTriangles(0, {tri(0, 1, 2)}),
                                  withTriangles(QJsonValue::Undefined, {tri(0, 1, 2)}),
                                  withTriangles("true", {tri(0, 1, 2)})},
       0},
      {"two enabled", QJsonArray{withTriangles(true, {tri(0, 1, 2)}), withTriangles(1, {tri(0, 1, 2), tri(1, 2, 3)})}, 2},
      {"disabled last", QJsonArray{withTriangles(true, {tri(0, 1, 2), tri(1, 2, 3), tri(0, 2, 3)}),
                                   withTriangles(false, {tri(0, 1, 2)})},
       3},
  };
  for (const Case& c : cases) {
    writeDefinition(c.definition);
    KelvoMorphModel model(SizeF(320, 480));
    model.startMorph();
    EXPECT_EQ(model.getSrcTriangles().size(), c.triangles) << c.what;
    EXPECT_EQ(model.getDstTriangles().size(), c.triangles) << c.what;
  }
}

TEST_F(MorphFittingTest, UnusedKeysChangeNothing) {
  const QJsonArray points{pt(10, 10), pt(20, 10), pt(10, 20)};
  QJsonObject plain = transform(points, "", "", "", "");
  QJsonObject extra = plain;
  extra["dstUserKeyPoints"] = QJsonArray{marker("eye left", 1, 2), 7};
  extra["dstTriangles"] = QJsonArray{tri(90, 91, 92)};
  writeDefinition(QJsonArray{plain});
  KelvoMorphModel a(SizeF(320, 480));
  a.startMorph();
  writeDefinition(QJsonArray{extra});
  KelvoMorphModel b(SizeF(320, 480));
  b.startMorph();
  ASSERT_EQ(a.getSrcTriangles().size(), 1u);
  ASSERT_EQ(b.getSrcTriangles().size(), 1u);
  EXPECT_EQ(a.getSrcTriangles()[0].b, b.getSrcTriangles()[0].b);
  EXPECT_EQ(b.getSrcTriangles()[0].b, PointF(20, 470));
}

TEST_F(MorphFittingTest, BrokenDefinitionsFitNothingAndSayWhy) {
  const QJsonArray points{pt(10, 10), pt(20, 10), pt(10, 20)};
  QJsonObject outOfRange = transform(points, "", "", "", "");
  outOfRange["srcTriangles"] = QJsonArray{tri(0, 1, 3)};
  QJsonObject shortDst = transform(points, "", "", "", "", QJsonArray{pt(1, 1)});
  QJsonObject negative = transform(points, "", "", "", "");
  negative["srcTriangles"] = QJsonArray{tri(0, -1, 2)};
  struct Case {
    const char* what;
    QByteArray text;
    const char* logged;
  };
  const Case cases[] = {
      {"not json", "[{\"enabled\": tr", "not a JSON array"},
      {"not an array", "{\"enabled\": true}", "not a JSON array"},
      {"index out of range", QJsonDocument(QJsonArray{outOfRange}).toJson(), "outside the list"},
      {"negative index", QJsonDocument(QJsonArray{negative}).toJson(), "outside the list"},
      {"short mesh side", QJsonDocument(QJsonArray{shortDst}).toJson(), "fewer mesh-side points"},
      {"not an object", "[3]", "not an object"},
  };
  for (const Case& c : cases) {
    writeDefinition(c.text);
    LogCapture log;
    KelvoMorphModel model(SizeF(320, 480));
    model.startMorph();
    EXPECT_TRUE(model.getSrcTriangles().empty()) << c.what;
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << c.what << ": " << log.lines().join("|").toStdString();
  }
  // A missing file too; a usable transform next to a broken one still fits.
  ResourceLoader::setRoot(dir_.filePath("nowhere"));
  KelvoMorphModel missing(SizeF(320, 480));
  missing.startMorph();
  EXPECT_TRUE(missing.getSrcTriangles().empty());
  writeDefinition(QJsonArray{transform(points, "", "", "", ""), outOfRange});
  KelvoMorphModel mixed(SizeF(320, 480));
  mixed.startMorph();
  EXPECT_EQ(mixed.getSrcTriangles().size(), 1u);
}

TEST_F(MorphFittingTest, TheBundledDefinitionTilesTheViewWithoutFolds) {
  ResourceLoader::setRoot(QString());
  struct Case {
    const char* what;
    SizeF view;
    PointF eyeL, eyeR, mouth;
  };
  const Case cases[] = {
      {"reference face", {320, 480}, {105, 205}, {215, 205}, {160, 310}},
      {"small tilted face", {640, 960}, {250, 420}, {370, 400}, {318, 530}},
      {"face reset", {320, 480}, {0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    setSessionFace(c.eyeL, c.eyeR, c.mouth);
    KelvoMorphModel model(c.view);
    model.startMorph();
    const auto& src = model.getSrcTriangles();
    const auto& dst = model.getDstTriangles();
    ASSERT_GT(src.size(), 50u) << c.what;
    ASSERT_EQ(src.size(), dst.size()) << c.what;
    double srcArea = 0, dstArea = 0, moved = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
      srcArea += triangleArea(src[i]);
      dstArea += triangleArea(dst[i]);
    }
    // Every triangle keeps the orientation of the whole on both sides: none flips over.
    const double orientation = srcArea < 0 ? -1.0 : 1.0;
    for (std::size_t i = 0; i < src.size(); ++i) {
      const double s = triangleArea(src[i]) * orientation, d = triangleArea(dst[i]) * orientation;
      EXPECT_GE(s, 0.0) << c.what << " triangle " << i;
      EXPECT_GE(d, 0.0) << c.what << " triangle " << i;
      moved += std::abs(s - d);
    }
    srcArea *= orientation;
    dstArea *= orientation;
    const double viewArea = double(c.view.width) * c.view.height;
    EXPECT_NEAR(srcArea, viewArea, viewArea * 1e-5) << c.what;
    EXPECT_NEAR(dstArea, viewArea, viewArea * 1e-5) << c.what;
    if (std::string(c.what) == "face reset") EXPECT_EQ(moved, 0.0);
    else EXPECT_GT(moved, viewArea * 0.01) << c.what;
  }
}

}  // namespace

// HairExtractor: the ray fan, the skin line, the hair decisions along a ray, the
// smoothing between rays, the polygons, and the whole detection on a synthetic head.
#include "core/engine/HairExtractor.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "core/engine/VectorUtils.h"
#include "engine/DeviceScope.h"
#include "engine/SyntheticHead.h"

namespace {

using Ray = HairExtractor::Ray;

const PointF kLeftEye(100, 200);
const PointF kRightEye(200, 200);  // level, 100 apart

void expectNear(PointF a, PointF b, float tolerance = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

PointF direction(const Ray& ray) { return vectorNormalize(ray.points[1] - ray.points[0]); }

TEST(HairExtractorRaysTest, LevelEyesFanOutAndTheInnerRaysRunStraightUp) {
  const std::vector<Ray> rays = HairExtractor::castRays(kLeftEye, kRightEye);
  ASSERT_EQ(rays.size(), 24u);
  constexpr float kPi = 3.14159265f;
  for (int i = 0; i < 24; ++i) {
    SCOPED_TRACE(i);
    const Ray& ray = rays[i];
    ASSERT_EQ(ray.points.size(), 16u);
    const bool left = i < 12;
    const int k = left ? i : i - 12;
    // Each eye's fan: 25 degrees below the eye line on the outer side, turning over the head.
    const float theta = left ? -kPi + (k * 2.7052603f / 11 - 0.43633235f) : -(k * 2.7052603f / 11 - 0.43633235f);
    const PointF fan = vectorFromAngle(theta);
    expectNear(ray.startPoint, (left ? kLeftEye : kRightEye) + fan * 65.0f);
    const bool straightUp = k >= 9;
    expectNear(direction(ray), straightUp ? PointF(0, -1) : fan, 1e-4f);
    expectNear(ray.points.front(), ray.startPoint);
    expectNear(ray.points.back(), ray.endPoint, 1e-3f);
    EXPECT_NEAR(pointDistance(ray.startPoint, ray.endPoint), 200.0f, 1e-3f);
  }
  // The outermost rays point 25 degrees below the eye line, away from the face.
  expectNear(direction(rays[0]), PointF(-0.9063f, 0.4226f), 1e-4f);
  expectNear(direction(rays[12]), PointF(0.9063f, 0.4226f), 1e-4f);
}

TEST(HairExtractorRaysTest, FanPositionsWalkFromTheLeftSideOverTheHeadToTheRight) {
  const int expected[24] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12};
  for (int p = 0; p < 24; ++p) EXPECT_EQ(HairExtractor::convertRayIndex(p), expected[p]) << p;
}

TEST(HairExtractorRaysTest, SkinLineLiesOnTheForeheadOrBelowTheEyes) {
  struct Case {
    bool foreheadHair;
    float y;
  };
  for (const Case c : {Case{false, 150.0f}, Case{true, 225.0f}}) {
    SCOPED_TRACE(c.foreheadHair);
    const std::vector<PointF> line = HairExtractor::skinLine(kLeftEye, kRightEye, c.foreheadHair);
    ASSERT_EQ(line.size(), 10u);
    for (size_t i = 0; i < line.size(); ++i) EXPECT_NEAR(line[i].y, c.y, 1e-3f);
    EXPECT_NEAR(line.front().x, 85.0f, 1e-3f);  // 0.15 d outside each eye
    EXPECT_NEAR(line.back().x, 215.0f, 1e-3f);
  }
}

TEST(HairExtractorRaysTest, AutoContrastRectangleSitsOnTheForehead) {
  const RectF r = HairExtractor::autoContrastRect(kLeftEye, kRightEye);
  EXPECT_NEAR(r.x(), 70.0f, 1e-3f);
  EXPECT_NEAR(r.width(), 160.0f, 1e-3f);
  EXPECT_NEAR(r.height(), 130.0f, 1e-3f);
  EXPECT_NEAR(r.maxY(), 200.0f - 15.6f, 1e-3f);  // lower edge 0.156 d above the eyes
}

HairExtractor::Color grey(int v) { return {v / 255.0, v / 255.0, v / 255.0, 1.0}; }
HairExtractor::Color red(int v) { return {v / 255.0, 0.0, 0.0, 1.0}; }

// A ray of samples along y = 100 from x = 10, with the given colours, under a skin
// line of brightness 200 at y = 0.
std::vector<bool> decide(const std::vector<HairExtractor::Color>& colors, float firstX = 10.0f, float step = 10.0f) {
  Ray ray;
  for (size_t j = 0; j < colors.size(); ++j) ray.points.push_back(PointF(firstX + step * j, 100.0f));
  ray.colors = colors;
  const std::vector<PointF> skin = {{0, 0}, {100, 0}, {200, 0}};
  const std::vector<RGBColor> skinColors(3, RGBColor{200, 200, 200});
  return HairExtractor::classify(ray, skin, skinColors, SizeF(200, 200));
}

TEST(HairExtractorClassifyTest, HairIsDarkerThanSkinAndOfASteadyColour) {
  using V = std::vector<bool>;
  struct Case {
    const char* what;
    std::vector<HairExtractor::Color> colors;
    V hair;
  };
  const Case cases[] = {
      {"lighter than the skin", {grey(220), grey(250), grey(180)}, V{false, false, false}},
      {"dark by 50 is not enough, by 51 is", {grey(150), grey(149), grey(149)}, V{false, true, true}},
      // After red 0, red 198 keeps the mean at 99 away; red 199 is 100 away.
      {"a steady run of hair", {red(0), red(198), red(0)}, V{true, true, true}},
      {"a colour leaving the run ends the hair", {red(0), red(199), red(0), grey(10)}, V{true, false, false, false}},
      {"hair after skin", {grey(210), grey(40), grey(60), grey(240)}, V{false, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decide(c.colors), c.hair);
  }
}

TEST(HairExtractorClassifyTest, SamplesBeyondThePictureAreNeverHair) {
  // x = 180, 190, 200 (on the right edge: still examined), 201 and back inside.
  Ray ray;
  ray.points = {{180, 100}, {190, 100}, {200, 100}, {201, 100}, {150, 100}};
  ray.colors = {grey(250), grey(20), grey(20), grey(20), grey(20)};
  const std::vector<PointF> skin = {{0, 0}};
  const std::vector<RGBColor> skinColors = {RGBColor{200, 200, 200}};
  EXPECT_EQ(HairExtractor::classify(ray, skin, skinColors, SizeF(200, 200)),
            (std::vector<bool>{false, true, true, false, false}));
  // Points that are not numbers lie in no picture.
  ray.points = {{NAN, NAN}, {NAN, NAN}, {NAN, NAN}, {NAN, NAN}, {NAN, NAN}};
  EXPECT_EQ(HairExtractor::classify(ray, skin, skinColors, SizeF(200, 200)), std::vector<bool>(5, false));
}

TEST(HairExtractorClassifyTest, ColoursBecomeBytes) {
  const RGBColor c = HairExtractor::getRGBFromColor({0.5, 1.0, 0.0, 1.0});
  EXPECT_EQ(c, (RGBColor{127, 255, 0}));
  for (int v = 0; v < 256; ++v) EXPECT_EQ(HairExtractor::getRGBFromColor(grey(v)).red, v);
  EXPECT_EQ(HairExtractor::getRGBFromColor({0.5, 1.0}), (RGBColor{0, 0, 0}));
}

std::vector<bool> run(int from, int count) {
  std::vector<bool> marks(16, false);
  for (int j = from; j >= 0 && j < from + count && j < 16; ++j) marks[j] = true;
  return marks;
}

std::vector<Ray> raysWithHair(const std::vector<std::vector<bool>>& byRay) {
  std::vector<Ray> rays(24);
  for (int r = 0; r < 24; ++r) {
    rays[r].isHair = byRay[r];
    rays[r].startPoint = PointF(static_cast<float>(r), -1.0f);
    for (int j = 0; j < 16; ++j) rays[r].points.push_back(PointF(static_cast<float>(r), static_cast<float>(j)));
  }
  return rays;
}

TEST(HairExtractorSmoothTest, AStrayRayTakesItsNeighboursStartAndMeanLength) {
  std::vector<std::vector<bool>> marks(24, run(3, 6));
  marks[5] = run(8, 4);  // fan position 5
  marks[6] = run(3, 8);
  std::vector<Ray> rays = raysWithHair(marks);
  HairExtractor::smoothHairZone(rays);
  EXPECT_EQ(rays[5].isHair, run(3, 7));  // 3 + (6 + 8) / 2 = 10: samples 3 ... 9
  EXPECT_EQ(rays[4].isHair, run(3, 6));
  EXPECT_EQ(rays[6].isHair, run(3, 8));
}

TEST(HairExtractorSmoothTest, TheTwoFansMeetOverTheHeadAndTheEndsStay) {
  std::vector<std::vector<bool>> marks(24, run(-1, 0));
  // Positions 10, 11, 12 are rays 10, 11 and 23: the middle one strays.
  marks[10] = run(2, 4);
  marks[11] = run(9, 2);
  marks[23] = run(2, 4);
  // Position 0 (ray 0) strays from position 1 but is never rewritten.
  marks[0] = run(12, 2);
  std::vector<Ray> rays = raysWithHair(marks);
  HairExtractor::smoothHairZone(rays);
  EXPECT_EQ(rays[11].isHair, run(2, 4));
  EXPECT_EQ(rays[0].isHair, run(12, 2));
  // A lone ray between neighbours without hair loses its hair.
  marks = std::vector<std::vector<bool>>(24, run(-1, 0));
  marks[15] = run(4, 3);
  rays = raysWithHair(marks);
  HairExtractor::smoothHairZone(rays);
  EXPECT_EQ(rays[15].isHair, run(-1, 0));
}

TEST(HairExtractorPolygonTest, InnerEdgeOverTheHeadThenTheOuterEdgeBack) {
  // Points here are (ray, sample); (ray, -1) is the ray's start.
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::vector<bool>>> hair;  // by fan position
    std::vector<PointF> polygon;
  };
  const Case cases[] = {
      {"hair all over the head",
       {{2, run(3, 4)}, {3, run(3, 2)}, {4, run(5, 1)}},
       {{2, 3}, {3, 3}, {4, 5}, {4, 5}, {3, 4}, {2, 6}}},
      {"a gap of two rays (a parting) is bridged",
       {{2, run(3, 4)}, {5, run(5, 1)}},
       {{2, 3}, {5, 5}, {5, 5}, {2, 6}}},
      // Position 15 is ray 20.
      {"a cap between the sides' hair: the outline pinches to the rays' starts",
       {{10, run(3, 4)}, {15, run(1, 2)}},
       {{10, 3}, {11, -1}, {23, -1}, {22, -1}, {21, -1}, {20, 1}, {20, 2}, {21, -1}, {22, -1}, {23, -1}, {11, -1}, {10, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<bool>> marks(24, run(-1, 0));
    for (const auto& [p, m] : c.hair) marks[HairExtractor::convertRayIndex(p)] = m;
    const std::vector<PointF> polygon = HairExtractor::hairPolygon(raysWithHair(marks));
    ASSERT_EQ(polygon.size(), c.polygon.size());
    for (size_t i = 0; i < c.polygon.size(); ++i) expectNear(polygon[i], c.polygon[i]);
  }
}

TEST(HairExtractorPolygonTest, EffectPolygonCarriesLowEndsTowardsTheChinAndPushesTheOuterEdgeOut) {
  // Hair down both sides: the ends lie near the eye line.
  const PointF A1(40, 230), A2(260, 230), B2(300, 250), B1(0, 250);
  const std::vector<PointF> pushed = HairExtractor::pushedOut({A1, A2, B2, B1}, kLeftEye, kRightEye);
  ASSERT_EQ(pushed.size(), 8u);
  // 2 d = 200 towards the chin at the left end (front and back) and in the middle.
  expectNear(pushed[0], PointF(40, 430));
  expectNear(pushed[1], A1);
  expectNear(pushed[2], A2);
  expectNear(pushed[3], PointF(260, 430));
  // The second half now lies 200 from its counterpart, along the line through both.
  const PointF firstHalf[] = {pushed[0], A1, A2, pushed[3]};
  const PointF towards[] = {PointF(0, 450), B1, B2, PointF(300, 450)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PointF moved = pushed[7 - i];
    EXPECT_NEAR(pointDistance(moved, firstHalf[i]), 200.0f, 1e-3f);
    expectNear(vectorNormalize(moved - firstHalf[i]), vectorNormalize(towards[i] - firstHalf[i]), 1e-5f);
  }
}

TEST(HairExtractorPolygonTest, PointsThatCoincideGiveNoDirectionToCarryEndsBy) {
  // One ray with a single hair sample: its first and last points coincide.
  const PointF P(150, 60);
  const std::vector<PointF> pushed = HairExtractor::pushedOut({P, P}, kLeftEye, kRightEye);
  ASSERT_EQ(pushed.size(), 2u);
  expectNear(pushed[0], P);
  // Pushed away from the point between the eyes, 2 d out.
  expectNear(pushed[1], PointF(150, -140));
  EXPECT_TRUE(HairExtractor::pushedOut({}, kLeftEye, kRightEye).empty());
}

// A 400 x 600 head: flat skin with a block of brown strands over the top of the
// picture down to y = 120, eyes at y = 220.
QImage head(bool withHair) {
  QImage q(400, 600, QImage::Format_ARGB32_Premultiplied);
  q.fill(QColor(220, 180, 160));
  if (withHair) {
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 400; ++x) q.setPixel(x, y, (x / 4) % 2 ? qRgb(60, 40, 30) : qRgb(100, 70, 50));
  }
  return q;
}

HairExtractor extractorOn(const QImage& picture) {
  HairExtractor h;
  h.setBaseImage(Image(picture));
  h.setLeftEyePos(PointF(150, 220));
  h.setRightEyePos(PointF(250, 220));
  return h;
}

int firstHair(const Ray& ray) {
  for (int j = 0; j < 16; ++j)
    if (ray.isHair[j]) return j;
  return -1;
}

int hairCount(const Ray& ray) { return static_cast<int>(std::count(ray.isHair.begin(), ray.isHair.end(), true)); }

int coveredPixels(const Image& mask) {
  int n = 0;
  const QImage& b = mask.bitmap();
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) n += qAlpha(b.pixel(x, y)) > 0;
  return n;
}

TEST(HairExtractorHeadTest, RaysUpIntoTheHairFindItUntilTheyLeaveThePicture) {
  const DeviceScope device("phone-1x");  // sampling at half size
  HairExtractor h = extractorOn(head(true));
  const Image hairMask = h.getHairZone();
  const std::vector<Ray>& rays = h.rays();
  // The rays straight up enter the hair at sample 3 or 4 (where their windows are
  // mostly in it, and its strands swing there) and leave the picture's top after
  // sample 11 or 12.
  struct Case {
    int ray, first, count;
  };
  for (const Case c : {Case{9, 3, 9}, Case{10, 4, 9}, Case{11, 4, 9}, Case{21, 3, 9}, Case{22, 4, 9}, Case{23, 4, 9}}) {
    SCOPED_TRACE(c.ray);
    EXPECT_EQ(firstHair(rays[c.ray]), c.first);
    EXPECT_EQ(hairCount(rays[c.ray]), c.count);
  }
  // The lowest rays run sideways below the hair.
  for (int r : {0, 1, 12, 13}) EXPECT_EQ(firstHair(rays[r]), -1) << r;

  // Two polygon points for every ray with hair.
  int withHair = 0;
  for (const Ray& ray : rays) withHair += firstHair(ray) >= 0;
  EXPECT_EQ(h.hairZoneCoordinates().size(), 2u * withHair);

  // Masks at half the picture's size; the effect mask reaches further.
  ASSERT_FALSE(hairMask.isNull());
  EXPECT_EQ(hairMask.bitmap().size(), QSize(200, 300));
  const Image effectMask = h.getEffectMaskImage();
  ASSERT_FALSE(effectMask.isNull());
  EXPECT_EQ(effectMask.bitmap().size(), QSize(200, 300));
  EXPECT_GT(coveredPixels(hairMask), 0);
  EXPECT_GT(coveredPixels(effectMask), coveredPixels(hairMask));
  // Nothing of the hair mask lies below the hair block (y 120 = row 60).
  for (int y = 64; y < 300; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(qAlpha(hairMask.bitmap().pixel(x, y)), 0) << x << "," << y;
}

TEST(HairExtractorClassifyTest, OnlyWarmColoursCanBeHair) {
  struct Case {
    const char* name;
    RGBColor colour;
    bool hair;
  } cases[] = {
      {"black hair", {25, 20, 18}, true},
      {"dark brown hair", {60, 40, 30}, true},
      {"auburn hair", {140, 70, 40}, true},
      {"a black hat", {13, 11, 12}, false},
      {"a navy uniform", {14, 13, 18}, false},
      {"a grey coat", {80, 80, 80}, false},
      {"a blue backdrop", {60, 90, 160}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(HairExtractor::hairColoured(c.colour), c.hair) << c.name;
}

// A black hat over the head is as much darker than the skin as black hair, and was
// taken for it: it is neutral, so no hair is found and nothing will be whitened.
TEST(HairExtractorHeadTest, ABlackHatIsNotHair) {
  const DeviceScope device("phone-1x");
  for (const QColor hat : {QColor(13, 11, 12), QColor(20, 22, 40)}) {
    QImage picture = head(false);
    QPainter(&picture).fillRect(QRect(0, 0, 400, 120), hat);
    HairExtractor h = extractorOn(picture);
    h.getHairZone();
    EXPECT_TRUE(h.hairZoneCoordinates().empty()) << hat.name().toStdString();
  }
}

TEST(HairExtractorHeadTest, AHeadWithoutHairGivesNoMask) {
  const DeviceScope device("phone");  // sampling at a quarter size
  HairExtractor h = extractorOn(head(false));
  const Image hairMask = h.getHairZone();
  EXPECT_TRUE(h.hairZoneCoordinates().empty());
  ASSERT_FALSE(hairMask.isNull());
  EXPECT_EQ(hairMask.bitmap().size(), QSize(100, 150));
  EXPECT_EQ(coveredPixels(hairMask), 0);
  EXPECT_TRUE(h.getEffectMaskImage().isNull());
}

TEST(HairExtractorHeadTest, EyesAtOnePlaceOrOffThePictureFindNothing) {
  struct Case {
    PointF left, right;
  };
  for (const Case c : {Case{{150, 220}, {150, 220}}, Case{{-900, -900}, {-800, -900}}, Case{{NAN, 5}, {20, 5}}}) {
    HairExtractor h = extractorOn(head(true));
    h.setLeftEyePos(c.left);
    h.setRightEyePos(c.right);
    h.getHairZone();
    EXPECT_TRUE(h.hairZoneCoordinates().empty());
    EXPECT_TRUE(h.getEffectMaskImage().isNull());
  }
}

// A ray of samples along y = 100 from x = 10, 10 apart, with the colours the contrast
// stretch gave them, their plain colours and how much the picture swings around them
// (in grain units), under a skin line of stretched brightness 200 and plain skin colour.
std::vector<bool> decide(const std::vector<HairExtractor::Color>& colors, const std::vector<RGBColor>& plain,
                         const std::vector<double>& swings, const std::vector<RGBColor>& backdrop = {}) {
  Ray ray;
  for (size_t j = 0; j < colors.size(); ++j) ray.points.push_back(PointF(10.0f + 10.0f * j, 100.0f));
  ray.colors = colors;
  for (RGBColor c : plain) ray.plainColors.push_back({c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0});
  ray.swings = swings;
  const std::vector<PointF> skin = {{0, 0}, {100, 0}, {200, 0}};
  const std::vector<RGBColor> skinColors(3, RGBColor{200, 200, 200});
  const std::vector<RGBColor> plainSkin(3, RGBColor{222, 182, 160});
  return HairExtractor::classify(ray, skin, skinColors, SizeF(200, 200), plainSkin, backdrop);
}

TEST(HairExtractorClassifyTest, HairIsTexturedHairColouredAndNotTheSkin) {
  using V = std::vector<bool>;
  const RGBColor brown{96, 66, 46}, skin{225, 185, 160}, navy{14, 13, 18}, flagRed{180, 40, 50}, warmWall{64, 44, 32};
  const double strands = 4.0, smooth = 0.8;
  struct Case {
    const char* what;
    std::vector<RGBColor> plain;
    std::vector<double> swings;
    V hair;
    std::vector<RGBColor> backdrop = {};
  };
  const RGBColor warmWallGrain{68, 47, 33};
  const Case cases[] = {
      {"strands of brown hair", {brown, brown, brown}, {strands, strands, strands}, V{true, true, true}},
      {"a smooth dark warm backdrop is no hair", {warmWall, warmWall, warmWall}, {smooth, smooth, smooth},
       V{false, false, false}},
      {"hair ends where the picture turns smooth", {brown, brown, brown, brown}, {strands, strands, smooth, strands},
       V{true, true, false, false}},
      {"a sample of the skin's colour ends the hair", {brown, brown, skin, brown}, {strands, strands, strands, strands},
       V{true, true, false, false}},
      {"nothing beyond a dark hat is hair", {navy, brown, brown}, {strands, strands, strands}, V{false, false, false}},
      {"a red flag's stripe is no hair", {flagRed, flagRed, flagRed}, {strands, strands, strands}, V{false, false, false}},
      // Beside a bald skull the window takes in its jagged edge, and swings.
      {"the backdrop's colour ends the ray", {brown, brown, warmWallGrain, brown}, {strands, strands, 2.5, strands},
       V{true, true, false, false}, {warmWall}},
      {"where it swings little, before any hair too", {warmWallGrain, brown, brown}, {2.5, strands, strands},
       V{false, false, false}, {warmWall}},
      {"strong strands of the backdrop's colour are hair", {brown, warmWallGrain, warmWallGrain},
       {strands, strands, strands}, V{true, true, true}, {warmWall}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stretched: every sample well darker than the skin line.
    const std::vector<HairExtractor::Color> stretched(c.plain.size(), grey(40));
    EXPECT_EQ(decide(stretched, c.plain, c.swings, c.backdrop), c.hair);
  }
}

TEST(HairExtractorSmoothTest, ARayWithHairBetweenTwoWithoutLosesIt) {
  struct Case {
    const char* what;
    std::vector<int> positions;  // fan positions with hair
    std::vector<int> kept;
  };
  const Case cases[] = {
      {"a lone ray", {5}, {}},
      {"two neighbours", {5, 6}, {5, 6}},
      {"a lone ray at the fan's end", {0}, {}},
      {"the fans meet over the head", {11, 12}, {11, 12}},
      {"a run and a stray", {2, 3, 4, 9}, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<bool>> marks(24, run(-1, 0));
    for (int p : c.positions) marks[HairExtractor::convertRayIndex(p)] = run(2, 4);
    std::vector<Ray> rays = raysWithHair(marks);
    HairExtractor::dropLoneRays(rays);
    std::vector<int> kept;
    for (int p = 0; p < 24; ++p)
      if (firstHair(rays[HairExtractor::convertRayIndex(p)]) >= 0) kept.push_back(p);
    EXPECT_EQ(kept, c.kept);
  }
}

// A drawn head on a dark warm backdrop: with its hair the rays find hair; bald, the
// backdrop round the skull is as much darker than the skin as hair is, and of hair's
// colour, but smooth: no hair, so the white hair reaches nothing.
TEST(HairExtractorHeadTest, ABaldHeadOnADarkWarmBackdropHasNoHair) {
  const DeviceScope device("phone");
  for (const bool hair : {true, false}) {
    SCOPED_TRACE(hair ? "with hair" : "bald");
    HairExtractor h;
    h.setBaseImage(Image(SyntheticHead::picture(SyntheticHead::Look{hair, QColor(64, 44, 32), 3})));
    h.setLeftEyePos(SyntheticHead::markers().eyeLPos);
    h.setRightEyePos(SyntheticHead::markers().eyeRPos);
    h.getHairZone();
    EXPECT_EQ(h.hairZoneCoordinates().empty(), !hair);
  }
}

}  // namespace

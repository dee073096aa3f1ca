/*
 * Exercises KelvoGrid, a mesh of (w + 1) x (h + 1) vertices kept as interleaved x, y floats in the
 * range -1..1, which the warps move in place. The fixture snapshots the vertices with remember(),
 * and movement() converts old and new positions to pixels so that shifts can be compared with
 * worked values. The tests cover the layout, bad indices and sizes, which stretch types act, the
 * fall-off curves measured in cell steps or in pixels, the circular safe zone's damping, dilation,
 * and that border vertices stay put. Warps accumulate on the same grid, so looping tests call
 * setGrid2D again before each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/engine/KelvoGrid.h"

namespace {

// Maps vertex indices to the vertex's stored grid point, then to pixels.
PointF pixelOf(const KelvoGrid& g, int i, int j) {
  return g.getGrid2DPointPosition(g.getGrid2DPoint(PointF(float(i), float(j))));
}

// Copies two floats per vertex, so snapshots can be compared exactly.
std::vector<float> verticesOf(const KelvoGrid& g) {
  return std::vector<float>(g.grid2D(), g.grid2D() + 2 * g.vertexCount());
}

// 16 x 16 cells of 10 pixels over a 160 x 160 mesh: vertex (i, j) sits exactly at
// pixel (10i, 10j) (a power-of-two cell count keeps the layout exact in floats).
class KelvoGridTest : public ::testing::Test {
 protected:
  // 160 / 10 gives 16 cells per side, so 17 x 17 vertices.
  void SetUp() override { ASSERT_NE(grid.setGrid2D({10, 10}, {160, 160}), nullptr); }

  void remember() { before = verticesOf(grid); }
  // How far vertex (i, j) moved, in pixels, since remember().
  PointF movement(int i, int j) const {
    // Row-major, with width() + 1 vertices per row and two floats each: vertex (3, 4) starts at 2
    // * (3 + 4 * 17) = 142.
    const std::size_t k = 2 * (std::size_t(i) + std::size_t(j) * (grid.width() + 1));
    // Converts the remembered grid coordinates to pixels, so the movement is measured in pixels.
    const PointF was = grid.getGrid2DPointPosition(PointF(before[k], before[k + 1]));
    return pixelOf(grid, i, j) - was;
  }
  void expectMovement(int i, int j, PointF expected, float tolerance = 1e-3f) const {
    const PointF m = movement(i, j);
    EXPECT_NEAR(m.x, expected.x, tolerance) << "vertex " << i << "," << j;
    EXPECT_NEAR(m.y, expected.y, tolerance) << "vertex " << i << "," << j;
  }
  void expectStill(int i, int j) const { expectMovement(i, j, PointF(0, 0)); }
  int movedCount() const {
    const std::vector<float> now = verticesOf(grid);
    int n = 0;
    // Any change to either coordinate counts, however small.
    for (std::size_t k = 0; k < now.size(); k += 2) n += (now[k] != before[k] || now[k + 1] != before[k + 1]);
    return n;
  }

  KelvoGrid grid;
  std::vector<float> before;
};

}  // namespace

TEST_F(KelvoGridTest, LayoutAndVertexAccess) {
  EXPECT_EQ(grid.width(), 16u);
  EXPECT_EQ(grid.height(), 16u);
  EXPECT_EQ(grid.meshSize(), SizeF(160, 160));
  EXPECT_EQ(grid.vertexCount(), 17u * 17u);
  // Index 0 maps to -1 and index 16 to 1, so each index step is 2 / 16. Index 4 gives -1 + 0.5 =
  // -0.5.
  EXPECT_EQ(grid.getGrid2DPoint({0, 0}), PointF(-1, -1));
  EXPECT_EQ(grid.getGrid2DPoint({16, 16}), PointF(1, 1));
  EXPECT_EQ(grid.getGrid2DPoint({4, 12}), PointF(-0.5f, 0.5f));
  // Contiguous x, y per vertex, row j after row j - 1.
  EXPECT_EQ(grid.grid2D()[2 * (4 + 12 * 17)], -0.5f);
  EXPECT_EQ(grid.grid2D()[2 * (4 + 12 * 17) + 1], 0.5f);
  // The image coordinates run 0..1 instead: 4 / 16 and 12 / 16.
  EXPECT_EQ(grid.getGrid2DImage({4, 12}), PointF(0.25f, 0.75f));
  // (x + 1) / 2 * 160: a grid x of 0 gives 80 and a grid y of 0.5 gives 120.
  EXPECT_EQ(grid.getGrid2DPointPosition({0, 0.5f}), PointF(80, 120));

  grid.setGrid2DPointPosition({3, 4}, {33, 47});
  EXPECT_NEAR(pixelOf(grid, 3, 4).x, 33.0f, 1e-4f);
  EXPECT_NEAR(pixelOf(grid, 3, 4).y, 47.0f, 1e-4f);

  // Cell counts are truncated.
  KelvoGrid other;
  // 42 / 4 = 10.5 gives 10 cells and 30 / 4 = 7.5 gives 7.
  ASSERT_NE(other.setGrid2D({4, 4}, {42, 30}), nullptr);
  EXPECT_EQ(other.width(), 10u);
  EXPECT_EQ(other.height(), 7u);
  EXPECT_EQ(other.getGrid2DPoint({10, 7}), PointF(1, 1));
}

TEST_F(KelvoGridTest, OutOfRangeIndicesReadNaNAndWriteNothing) {
  remember();
  // 17 is one past the last index 16; negative and non-finite indices must be refused too.
  for (PointF ij : {PointF(17, 0), PointF(0, 17), PointF(-1, 3), PointF(NAN, 2), PointF(2, INFINITY)}) {
    EXPECT_TRUE(std::isnan(grid.getGrid2DPoint(ij).x));
    grid.setGrid2DPointPosition(ij, {50, 50});
  }
  EXPECT_EQ(movedCount(), 0);
}

TEST(KelvoGridLayoutTest, UnusableSizesLeaveAnEmptyGrid) {
  struct Case {
    const char* name;
    SizeF cell, mesh;
  };
  const Case cases[] = {
      {"zero cell", {0, 10}, {100, 100}},
      {"negative cell", {-4, 4}, {100, 100}},
      {"NaN mesh", {4, 4}, {NAN, 100}},
      {"mesh smaller than a cell", {10, 10}, {9, 100}},
      {"infinite mesh", {4, 4}, {INFINITY, 100}},
      {"absurd cell count", {0.001f, 0.001f}, {1000, 1000}},
  };
  for (const Case& c : cases) {
    KelvoGrid grid;
    // Starting from a valid grid shows that a failed setGrid2D also clears the mesh already there.
    // The absurd case would need 1e6 cells per side.
    ASSERT_NE(grid.setGrid2D({10, 10}, {100, 100}), nullptr);
    EXPECT_EQ(grid.setGrid2D(c.cell, c.mesh), nullptr) << c.name;
    EXPECT_EQ(grid.grid2D(), nullptr) << c.name;
    EXPECT_EQ(grid.vertexCount(), 0u) << c.name;
    // Warps and reads on an empty grid are harmless.
    grid.stretchFromPoint({1, 1}, {5, 5}, 50);
    grid.dilateAtPoint({1, 1}, 50, 1);
    EXPECT_TRUE(std::isnan(grid.getGrid2DPoint({0, 0}).x)) << c.name;
  }
}

TEST_F(KelvoGridTest, OnlyStretchTypes2And3MoveVertices) {
  // Calls without setStretchType elsewhere behave as the index stretch, type 2; every other value
  // only records the start, end and radius.
  for (int type : {0, 1, 4, -1, 99}) {
    grid.setStretchType(type);
    remember();
    grid.stretchFromPoint({80, 80}, {110, 60}, 60);
    EXPECT_EQ(movedCount(), 0) << "type " << type;
    EXPECT_EQ(grid.startPoint(), PointF(80, 80));
    EXPECT_EQ(grid.endPoint(), PointF(110, 60));
    EXPECT_EQ(grid.radius(), 60.0f);
  }
}

TEST_F(KelvoGridTest, IndexStretchBelowOneCellMovesTheNearestVertexWhole) {
  struct Case {
    int curveType;
    float curvePower;
  };
  for (Case c : {Case{0, 1}, Case{0, 3}, Case{1, 1}, Case{1, 3}}) {
    // Rebuilt for each case because every stretch moves the already moved vertices again.
    grid.setGrid2D({10, 10}, {160, 160});
    grid.setCurveType(c.curveType);
    grid.setCurvePower(c.curvePower);
    remember();
    // A radius of 5 is under one 10-pixel cell, so only the nearest vertex moves, by the whole
    // end-minus-start (6, -4), whatever the curve.
    grid.stretchFromPoint({71, 89}, {77, 85}, 5);  // nearest vertex (7, 9) at (70, 90)
    expectMovement(7, 9, {6, -4});
    EXPECT_EQ(movedCount(), 1) << "curve " << c.curveType << " power " << c.curvePower;
  }
}

TEST_F(KelvoGridTest, IndexStretchTieGoesToTheFirstVisitedVertex) {
  struct Case {
    PointF start;
    int i, j;
  };
  // Halfway between two vertices: the smaller i wins, then the smaller j.
  for (Case c : {Case{{85, 60}, 8, 6}, Case{{80, 65}, 8, 6}, Case{{85, 65}, 8, 6}}) {
    grid.setGrid2D({10, 10}, {160, 160});
    remember();
    grid.stretchFromPoint(c.start, c.start + PointF(2, 0), 1);
    expectMovement(c.i, c.j, {2, 0});
    EXPECT_EQ(movedCount(), 1);
  }
}

TEST(KelvoGridReachTest, IndexStretchCountsTheRadiusInHorizontalCellWidths) {
  // Cells 8 wide and 6 high: a radius of 40 pixels is 5 steps both ways, that is
  // 40 pixels across but only 30 up.
  struct Case {
    int curveType;
    float curvePower;
    float kAtFourSteps;
  };
  // At 4 of 5 steps t = 0.8: curve 0 at power 1 gives (1 - 0.8) = 0.2, curve 1 at power 2 gives 1
  // - 0.64 = 0.36, and curve 0 at power 2 gives 0.04.
  for (Case c : {Case{0, 1, 0.2f}, Case{1, 2, 0.36f}, Case{0, 2, 0.04f}}) {
    KelvoGrid grid;
    // 160 / 8 and 120 / 6 give 20 x 15 cells, so rows of 21 vertices, as used below.
    ASSERT_NE(grid.setGrid2D({8, 6}, {160, 120}), nullptr);
    grid.setCurveType(c.curveType);
    grid.setCurvePower(c.curvePower);
    const std::vector<float> before = verticesOf(grid);
    grid.stretchFromPoint({80, 60}, {90, 70}, 40);  // vertex (10, 10)
    auto moved = [&](int i, int j) {
      const std::size_t k = 2 * (std::size_t(i) + std::size_t(j) * 21);
      return pixelOf(grid, i, j) - grid.getGrid2DPointPosition(PointF(before[k], before[k + 1]));
    };
    // Both components of the (10, 10) displacement are 10, so each moves by 10 times the factor.
    const float share = 10 * c.kAtFourSteps;
    for (PointF ij : {PointF(14, 10), PointF(6, 10), PointF(10, 14), PointF(10, 6)}) {
      EXPECT_NEAR(moved(int(ij.x), int(ij.y)).x, share, 1e-3f) << ij.x << "," << ij.y;
      EXPECT_NEAR(moved(int(ij.x), int(ij.y)).y, share, 1e-3f) << ij.x << "," << ij.y;
    }
    EXPECT_NEAR(moved(10, 10).x, 10.0f, 1e-3f);
    // Five steps away, (13, 14) included since sqrt(9 + 16) = 5, lies on the radius and takes
    // nothing.
    for (PointF ij : {PointF(15, 10), PointF(5, 10), PointF(10, 15), PointF(10, 5), PointF(13, 14)}) {
      EXPECT_EQ(moved(int(ij.x), int(ij.y)), PointF(0, 0)) << ij.x << "," << ij.y;
    }
    EXPECT_GT(moved(13, 13).x, 0.0f);  // 4.24 steps
  }
}

TEST_F(KelvoGridTest, PixelStretchFallsOffWithPixelDistance) {
  struct Case {
    int curveType;
    float curvePower;
    float kAtHalfRadius;
  };
  // Vertex (10, 8) is 20 pixels from the start, so t = 0.5: 0.5 for curve 0 at power 1, 1 - 0.25 =
  // 0.75 for curve 1 at power 2, and 0.25 for curve 0 at power 2.
  for (Case c : {Case{0, 1, 0.5f}, Case{1, 2, 0.75f}, Case{0, 2, 0.25f}}) {
    grid.setGrid2D({10, 10}, {160, 160});
    grid.setStretchType(3);
    grid.setCurveType(c.curveType);
    grid.setCurvePower(c.curvePower);
    remember();
    grid.stretchFromPoint({80, 80}, {80, 90}, 40);
    expectMovement(8, 8, {0, 10});
    expectMovement(10, 8, {0, 10 * c.kAtHalfRadius});
    expectMovement(8, 6, {0, 10 * c.kAtHalfRadius});
    expectStill(12, 8);  // exactly at the radius
    expectStill(8, 4);
    // Vertex (11, 10) sits at (110, 100), 30 across and 20 down from the start, so t is about
    // 0.90.
    const float t = std::sqrt(30.0f * 30.0f + 20.0f * 20.0f) / 40.0f;  // vertex (11, 10)
    const float k = c.curveType == 1 ? 1 - std::pow(t, c.curvePower) : std::pow(1 - t, c.curvePower);
    expectMovement(11, 10, {0, 10 * k});
  }
}

TEST_F(KelvoGridTest, SafeZoneGivesFivePercentInsideAndOnTheCircle) {
  // The stretch starts on the zone's circle (normaliser 0), so every vertex's
  // factor is 1: on and inside the circle a vertex takes 5 % of its share,
  // outside it takes the whole share.
  grid.startCircleSafeZoneAtPoint({80, 40}, 40);
  remember();
  grid.stretchFromPoint({80, 80}, {88, 80}, 100);  // 10 steps
  expectMovement(8, 8, {0.05f * 8, 0});            // the start vertex, on the circle
  // Vertex (12, 4) at (120, 40) is sqrt(16 + 16) steps from the start vertex (8, 8), with 10 steps
  // to the radius.
  expectMovement(12, 4, {0.05f * 8 * (1 - std::sqrt(32.0f) / 10), 0});  // on the circle
  // The centre (8, 4) is 4 steps away, so its share is 1 - 4 / 10 = 0.6.
  expectMovement(8, 4, {0.05f * 8 * 0.6f, 0});                          // the centre
  expectMovement(8, 12, {8 * 0.6f, 0});                                 // outside
}

TEST_F(KelvoGridTest, SafeZoneFactorRisesFromZeroOnTheCircle) {
  // Zone radius 20 centred 40 below the start: normaliser D = 20.
  grid.startCircleSafeZoneAtPoint({80, 40}, 20);
  remember();
  grid.stretchFromPoint({80, 80}, {88, 80}, 100);
  expectStill(10, 4);                                    // on the circle: F = 0
  // (11, 4) is 30 pixels from the centre, so it lies 10 past the circle and 1 - (1 - 10 / 20)^5
  // applies. It is 5 steps from (8, 8), giving a share of 0.5.
  expectMovement(11, 4, {8 * 0.5f * (1 - 0.03125f), 0});  // 10 px out: F = 1 - 0.5^5
  expectMovement(8, 4, {0.05f * 8 * 0.6f, 0});            // inside: F clamps to 1
  expectMovement(8, 8, {8, 0});                           // D out: F = 1
  // (8, 15) is 95 pixels from the centre, so 1 - (1 - 75 / 20)^5 is far above 1 and is clamped.
  expectMovement(8, 15, {8 * 0.3f, 0});                   // far out: F clamps to 1

  grid.setGrid2D({10, 10}, {160, 160});
  grid.setSafeZoneCurvePower(2.5f);  // fractional power of a negative base: NaN, then 1
  remember();
  grid.stretchFromPoint({80, 80}, {88, 80}, 100);
  expectMovement(8, 15, {8 * 0.3f, 0});
  expectMovement(11, 4, {8 * 0.5f * (1 - std::pow(0.5f, 2.5f)), 0});
}

TEST_F(KelvoGridTest, PixelStretchSkipsTheInsideOfTheZone) {
  grid.setStretchType(3);
  grid.startCircleSafeZoneAtPoint({80, 40}, 20);
  remember();
  // (8, 7) is 10 pixels from the start, giving a share of 1 - 10 / 50 = 0.8, and 10 pixels outside
  // the circle, giving the zone factor below.
  grid.stretchFromPoint({80, 80}, {88, 80}, 50);  // D = 40 + 50 - 20 = 70
  expectStill(8, 4);
  expectStill(9, 4);
  expectStill(10, 4);  // on the circle: 5 % of a zero share
  const float f = 1 - std::pow(1 - 10.0f / 70.0f, 5.0f);
  expectMovement(8, 7, {8 * 0.8f * f, 0});
}

TEST_F(KelvoGridTest, StoppedZoneIsNotConsulted) {
  for (int type : {2, 3}) {
    KelvoGrid plain;
    plain.setGrid2D({10, 10}, {160, 160});
    plain.setStretchType(type);
    // A reference grid that never had a zone, moved by the same stretch.
    plain.stretchFromPoint({80, 80}, {92, 75}, 60);

    grid.setGrid2D({10, 10}, {160, 160});
    grid.setStretchType(type);
    grid.startCircleSafeZoneAtPoint({80, 60}, 30);
    grid.stopCircleSafeZone();
    EXPECT_FALSE(grid.isCircleSafeZone());
    // Stopping turns the zone off but keeps its centre readable.
    EXPECT_EQ(grid.circleSafeZonePoint(), PointF(80, 60));
    grid.stretchFromPoint({80, 80}, {92, 75}, 60);
    EXPECT_EQ(verticesOf(grid), verticesOf(plain)) << "type " << type;
  }
}

TEST_F(KelvoGridTest, DilationScalesTheOffsetFromTheCentre) {
  struct Case {
    float strength;
    float movedX;  // of the vertex a quarter radius (10 px) to the right
  };
  // A vertex 10 pixels out is a quarter of the radius, and (1 - 0.25)^2 = 0.5625, so the move is
  // strength times 0.5625 times the offset. It is negative for a pinch and points up for vertex
  // (8, 7).
  for (Case c : {Case{0.5f, 0.5f * 0.5625f * 10}, Case{-0.5f, -0.5f * 0.5625f * 10}, Case{0, 0}}) {
    grid.setGrid2D({10, 10}, {160, 160});
    remember();
    grid.dilateAtPoint({80, 80}, 40, c.strength);
    expectMovement(9, 8, {c.movedX, 0});
    expectMovement(8, 7, {0, -c.movedX});
    expectStill(8, 8);   // the centre has no offset
    expectStill(12, 8);  // exactly at the radius
    EXPECT_EQ(grid.startPoint(), PointF(80, 80));
    EXPECT_EQ(grid.radius(), 40.0f);
  }
}

TEST_F(KelvoGridTest, BorderVerticesNeverMove) {
  struct Case {
    const char* name;
    std::function<void(KelvoGrid&)> warp;
  };
  const Case cases[] = {
      {"index stretch", [](KelvoGrid& g) { g.stretchFromPoint({15, 15}, {-60, -60}, 500); }},
      {"pixel stretch",
       [](KelvoGrid& g) {
         g.setStretchType(3);
         g.stretchFromPoint({145, 145}, {220, 220}, 500);
       }},
      {"index stretch with zone",
       [](KelvoGrid& g) {
         g.startCircleSafeZoneAtPoint({80, 80}, 25);  // no vertex lies on this circle
         g.stretchFromPoint({15, 145}, {-60, 220}, 500);
       }},
      {"bulge", [](KelvoGrid& g) { g.dilateAtPoint({80, 80}, 500, 5); }},
      {"pinch", [](KelvoGrid& g) { g.dilateAtPoint({10, 10}, 500, -0.9f); }},
  };
  for (const Case& c : cases) {
    KelvoGrid g;
    g.setGrid2D({10, 10}, {160, 160});
    const std::vector<float> was = verticesOf(g);
    c.warp(g);
    const std::vector<float> now = verticesOf(g);
    int interiorMoved = 0;
    for (int j = 0; j <= 16; ++j) {
      for (int i = 0; i <= 16; ++i) {
        const std::size_t k = 2 * (i + j * 17);
        const bool moved = now[k] != was[k] || now[k + 1] != was[k + 1];
        // Vertices on the outer ring must keep their exact values under each warp.
        if (i == 0 || j == 0 || i == 16 || j == 16) {
          EXPECT_FALSE(moved) << c.name << " border " << i << "," << j;
        } else {
          interiorMoved += moved;
        }
      }
    }
    // 15 x 15 interior vertices; at most one of them may stay where it was.
    EXPECT_GE(interiorMoved, 15 * 15 - 1) << c.name;
  }
}

TEST(KelvoGridSmallTest, NothingMovesWithoutInteriorOrNearbyVertices) {
  KelvoGrid thin;
  // One cell across gives just two vertex columns, both on the border, so no vertex can move.
  ASSERT_NE(thin.setGrid2D({10, 10}, {10, 100}), nullptr);  // one cell across
  const std::vector<float> was = verticesOf(thin);
  thin.stretchFromPoint({5, 50}, {9, 60}, 100);
  thin.setStretchType(3);
  thin.stretchFromPoint({5, 50}, {9, 60}, 100);
  thin.dilateAtPoint({5, 50}, 100, 1);
  EXPECT_EQ(verticesOf(thin), was);

  // No interior vertex within 10000 pixels of the start: the index stretch leaves all.
  KelvoGrid far;
  ASSERT_NE(far.setGrid2D({10, 10}, {200, 200}), nullptr);
  const std::vector<float> farWas = verticesOf(far);
  // The start is tens of thousands of pixels outside the 200 x 200 mesh.
  far.stretchFromPoint({20000, 20000}, {0, 0}, 1e6f);
  EXPECT_EQ(verticesOf(far), farWas);
}

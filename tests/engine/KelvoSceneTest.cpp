/*
 * Tests the scene's warp bookkeeping in two parts: a pure calculation of stretch steps, and scenes
 * with and without a live GLES1 context. Without a grid, warp and curve calls are accepted and
 * leave no grid, texture name 0 and the default step settings. With a context, the first viewport
 * fixes the view size the grid is laid over, and setImage uploads a texture. In these tests the
 * grid appears once a viewport and a grid size have been set, and each warp call is then checked
 * on the grid it reaches.
 */
#include "core/engine/KelvoScene.h"

#include <gtest/gtest.h>

#include "platform/GLES1Context.h"

namespace {

// One expectation for stretchSteps: the stroke from `from` to `to`, the step count and length, and
// each step's start and end in order.
struct StepCase {
  const char* name;
  PointF from, to;
  int32_t numSteps;
  float stepLenght;
  std::vector<std::pair<PointF, PointF>> expected;
};

// The step spacing is (to - from) / numSteps. Step k, for k from 1 to numSteps, starts k spacings
// past `from` and ends stepLenght spacings further on. From (0,0) to (0,40) in 2 steps of 0.5, the
// spacing is 20, so the starts are 20 and 40 and each step is 10 long. The last step can end
// beyond `to`, as at (60,0) for five steps. No steps, negative steps or a stroke of zero length
// give an empty list.
TEST(KelvoSceneTest, SteppedStretchStartsOneStepAlongTheWay) {
  const StepCase cases[] = {
      {"defaults", {100, 100}, {110, 100}, 1, 1.0f, {{{110, 100}, {120, 100}}}},
      {"five steps",
       {0, 0},
       {50, 0},
       5,
       1.0f,
       {{{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}, {{30, 0}, {40, 0}}, {{40, 0}, {50, 0}}, {{50, 0}, {60, 0}}}},
      {"half-length steps", {0, 0}, {0, 40}, 2, 0.5f, {{{0, 20}, {0, 30}}, {{0, 40}, {0, 50}}}},
      {"no steps", {0, 0}, {50, 0}, 0, 1.0f, {}},
      {"negative steps", {0, 0}, {50, 0}, -2, 1.0f, {}},
      {"same point", {30, 30}, {30, 30}, 3, 1.0f, {}},
  };
  for (const StepCase& c : cases) {
    const auto steps = KelvoScene::stretchSteps(c.from, c.to, c.numSteps, c.stepLenght);
    // Sizes are asserted first so the loop never reads past the expected list.
    ASSERT_EQ(steps.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      EXPECT_FLOAT_EQ(steps[k].start.x, c.expected[k].first.x) << c.name << " step " << k;
      EXPECT_FLOAT_EQ(steps[k].start.y, c.expected[k].first.y) << c.name << " step " << k;
      EXPECT_FLOAT_EQ(steps[k].end.x, c.expected[k].second.x) << c.name << " step " << k;
      EXPECT_FLOAT_EQ(steps[k].end.y, c.expected[k].second.y) << c.name << " step " << k;
    }
  }
}

// With no viewport and no grid size set, none of these calls creates a grid or a texture, and the
// step settings keep 1 and 1.0.
TEST(KelvoSceneTest, WithoutAGridWarpsChangeNothing) {
  KelvoScene scene;
  scene.stretchFromPoint({10, 10}, {20, 20}, 30);
  scene.dilateAtPoint({10, 10}, 30, 0.5f);
  scene.startCircleSafeZoneAtPoint({10, 10}, 5);
  scene.stopCircleSafeZone();
  scene.setCurvePower(2);
  scene.setSafeZoneCurvePower(3);
  EXPECT_EQ(scene.grid(), nullptr);
  EXPECT_EQ(scene.textureName(), 0u);
  EXPECT_EQ(scene.numSteps(), 1);
  EXPECT_EQ(scene.stepLenght(), 1.0f);
}

// Each GL test gets a fresh GLES1 context, and SetUp stops the test with the context's error text
// before any GL call if it is not valid.
class KelvoSceneGLTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context_->isValid()) << context_->errorString().toStdString(); }
  std::unique_ptr<GLES1Context> context_ = GLES1Context::create();
};

// Only the first viewport sets viewSize. The second call still changes the GL viewport to 100 x
// 100. Cells of 8 give 640 / 8 = 80 columns and 960 / 8 = 120 rows, over a mesh of the first view
// size.
TEST_F(KelvoSceneGLTest, FirstViewportFixesTheGridLayout) {
  KelvoScene scene;
  scene.setViewportRect(RectF(5, 7, 640, 960));
  scene.setViewportRect(RectF(0, 0, 100, 100));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 100);
  EXPECT_EQ(viewport[3], 100);
  EXPECT_EQ(scene.viewSize(), SizeF(640, 960));
  scene.setGridSize(SizeF(8, 8));
  EXPECT_EQ(scene.gridSize(), SizeF(8, 8));
  EXPECT_EQ(scene.width(), 80u);
  EXPECT_EQ(scene.height(), 120u);
  ASSERT_NE(scene.grid(), nullptr);
  EXPECT_EQ(scene.grid()->meshSize(), SizeF(640, 960));
}

// A 640 x 960 photo takes a 1024-wide texture. Setting the image again may keep the name or
// replace it, but a replaced name must no longer be a texture.
TEST_F(KelvoSceneGLTest, ImageIsUploadedAndWarpsReachTheGrid) {
  QImage bitmap(640, 960, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::white);
  KelvoScene scene;
  scene.setImage(Image(bitmap));
  ASSERT_NE(scene.texture(), nullptr);
  EXPECT_EQ(scene.texture()->width(), 1024u);
  EXPECT_NE(scene.textureName(), 0u);
  const uint32_t first = scene.textureName();
  scene.setImage(Image(bitmap));
  EXPECT_EQ(glIsTexture(first) == GL_TRUE, scene.textureName() == first) << "old texture deleted";

  scene.setViewportRect(RectF(0, 0, 640, 960));
  scene.setGridSize(SizeF(8, 8));
  // With the default single step, the stroke (100,100) to (110,100) reaches the grid one step
  // along, from (110,100) to (120,100), with the radius unchanged.
  scene.stretchFromPoint({100, 100}, {110, 100}, 40);
  EXPECT_EQ(scene.grid()->startPoint(), PointF(110, 100));
  EXPECT_EQ(scene.grid()->endPoint(), PointF(120, 100));
  EXPECT_EQ(scene.grid()->radius(), 40.0f);
  // Zero steps yield no stretch steps, so the grid keeps the earlier stretch.
  scene.setNumSteps(0);
  scene.stretchFromPoint({300, 300}, {310, 300}, 40);
  EXPECT_EQ(scene.grid()->startPoint(), PointF(110, 100)) << "no steps: nothing reaches the grid";
  // Dilation sets the grid's start point directly, whatever the step count.
  scene.dilateAtPoint({200, 210}, 30, 0.5f);
  EXPECT_EQ(scene.grid()->startPoint(), PointF(200, 210));
  scene.startCircleSafeZoneAtPoint({50, 60}, 12);
  EXPECT_TRUE(scene.grid()->isCircleSafeZone());
  EXPECT_EQ(scene.grid()->circleSafeZonePoint(), PointF(50, 60));
  scene.stopCircleSafeZone();
  EXPECT_FALSE(scene.grid()->isCircleSafeZone());
  scene.setCurvePower(2.5f);
  scene.setSafeZoneCurvePower(3.5f);
  EXPECT_EQ(scene.grid()->curvePower(), 2.5f);
  EXPECT_EQ(scene.grid()->safeZoneCurvePower(), 3.5f);
}

}  // namespace

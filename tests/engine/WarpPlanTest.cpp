#include "core/engine/WarpPlan.h"

#include <gtest/gtest.h>

#include "core/engine/KelvoScene.h"
#include "platform/GLES1Context.h"

namespace {

WarpPlan everyKindOfCall() {
  WarpPlan plan;
  plan.setNumSteps(3);
  plan.setStepLenght(0.5f);
  plan.setCurvePower(1.3f);
  plan.setSafeZoneCurvePower(2.0f);
  plan.setGridCurveType(1);
  plan.setGridStretchType(3);
  plan.startCircleSafeZoneAtPoint({50, 60}, 12);
  plan.stretchFromPoint({100, 100}, {130, 100}, 40);
  plan.dilateAtPoint({200, 210}, 30, 0.5f);
  return plan;
}

// Settings of the scene and of its grid come through, in order; the last warp is the
// grid's last recorded one.
TEST(WarpPlanTest, CallsReachTheSceneAndItsGrid) {
  const auto context = GLES1Context::create();
  ASSERT_TRUE(context->isValid());
  KelvoScene scene;
  scene.setViewportRect(RectF(0, 0, 320, 480));
  scene.setGridSize(SizeF(8, 8));
  everyKindOfCall().applyTo(scene);
  EXPECT_EQ(scene.numSteps(), 3);
  EXPECT_EQ(scene.stepLenght(), 0.5f);
  const KelvoGrid* grid = scene.grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->curvePower(), 1.3f);
  EXPECT_EQ(grid->safeZoneCurvePower(), 2.0f);
  EXPECT_EQ(grid->curveType(), 1);
  EXPECT_EQ(grid->stretchType(), 3);
  EXPECT_TRUE(grid->isCircleSafeZone());
  EXPECT_EQ(grid->startPoint(), PointF(200, 210));
}

// The picture work of a secondary first runs its mesh work on an empty scene: nothing
// there may be touched, the grid's own settings included.
TEST(WarpPlanTest, AnEmptySceneTakesNoCall) {
  KelvoScene scene;
  everyKindOfCall().applyTo(scene);
  EXPECT_EQ(scene.grid(), nullptr);
}

}  // namespace

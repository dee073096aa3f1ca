#include "core/engine/WarpPlan.h"

#include <cstdint>

#include "core/engine/KelvoScene.h"

void WarpPlan::apply(const std::vector<Op>& ops, KelvoScene& scene) {
  KelvoGrid* grid = scene.grid();
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::Kind::CurvePower: scene.setCurvePower(op.value); break;
      case Op::Kind::NumSteps: scene.setNumSteps(static_cast<int32_t>(op.value)); break;
      case Op::Kind::StepLenght: scene.setStepLenght(op.value); break;
      case Op::Kind::SafeZoneCurvePower: scene.setSafeZoneCurvePower(op.value); break;
      case Op::Kind::GridCurveType:
        if (grid) grid->setCurveType(static_cast<int32_t>(op.value));
        break;
      case Op::Kind::GridStretchType:
        if (grid) grid->setStretchType(static_cast<int32_t>(op.value));
        break;
      case Op::Kind::Stretch: scene.stretchFromPoint(op.point, op.toPoint, op.radius); break;
      case Op::Kind::Dilate: scene.dilateAtPoint(op.point, op.radius, op.value); break;
      case Op::Kind::StartSafeZone: scene.startCircleSafeZoneAtPoint(op.point, op.radius); break;
      case Op::Kind::StopSafeZone: scene.stopCircleSafeZone(); break;
    }
  }
}

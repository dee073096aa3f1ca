// The scene calls of an effect's mesh pass, recorded as plain values before they are
// made: an effect builds its plan from the face model (a pure computation that tests
// can read call by call), then applies it to the scene.
#pragma once

#include <vector>

#include "platform/Geometry.h"

class KelvoScene;

class WarpPlan {
 public:
  // One scene call.
  struct Op {
    enum class Kind {
      CurvePower,
      NumSteps,
      StepLenght,
      SafeZoneCurvePower,
      GridCurveType,
      GridStretchType,
      Stretch,
      Dilate,
      StartSafeZone,
      StopSafeZone
    };
    Kind kind;
    PointF point;      // stretch start, dilation or zone centre
    PointF toPoint;    // stretch end
    float radius = 0;  // stretch, dilation or zone radius
    float value = 0;   // the setting's value, or the dilation strength
  };

  void setCurvePower(float power) { set(Op::Kind::CurvePower, power); }
  void setNumSteps(int steps) { set(Op::Kind::NumSteps, static_cast<float>(steps)); }
  void setStepLenght(float length) { set(Op::Kind::StepLenght, length); }
  void setSafeZoneCurvePower(float power) { set(Op::Kind::SafeZoneCurvePower, power); }
  // Settings of the scene's grid itself; a scene without a grid skips them.
  void setGridCurveType(int type) { set(Op::Kind::GridCurveType, static_cast<float>(type)); }
  void setGridStretchType(int type) { set(Op::Kind::GridStretchType, static_cast<float>(type)); }
  void stretchFromPoint(PointF from, PointF toPoint, float withRadius) {
    ops_.push_back({Op::Kind::Stretch, from, toPoint, withRadius, 0.0f});
  }
  void dilateAtPoint(PointF at, float withRadius, float andStrenght) {
    ops_.push_back({Op::Kind::Dilate, at, {}, withRadius, andStrenght});
  }
  void startCircleSafeZoneAtPoint(PointF at, float withRadius) {
    ops_.push_back({Op::Kind::StartSafeZone, at, {}, withRadius, 0.0f});
  }
  void stopCircleSafeZone() { ops_.push_back({Op::Kind::StopSafeZone, {}, {}, 0.0f, 0.0f}); }

  const std::vector<Op>& ops() const { return ops_; }
  // Makes the calls, in order. A scene without a grid ignores every one of them.
  static void apply(const std::vector<Op>& ops, KelvoScene& scene);
  void applyTo(KelvoScene& scene) const { apply(ops_, scene); }

 private:
  void set(Op::Kind kind, float value) { ops_.push_back({kind, {}, {}, 0.0f, value}); }
  std::vector<Op> ops_;
};

// One warp on the grid sizes of real photos: 80 x 120 cells (640 x 960 photo,
// scale 2) and 192 x 256 cells (768 x 1024 photo, scale 1).
#include <benchmark/benchmark.h>

#include "core/engine/KelvoGrid.h"

namespace {

struct GridSize {
  SizeF cell, mesh;
};

GridSize sizeFor(const benchmark::State& state) {
  return state.range(0) == 0 ? GridSize{{8, 8}, {640, 960}} : GridSize{{4, 4}, {768, 1024}};
}

void setLabel(benchmark::State& state, const KelvoGrid& grid) {
  state.SetLabel(std::to_string(grid.width()) + "x" + std::to_string(grid.height()));
}

void BM_KelvoGridStretch(benchmark::State& state) {
  const GridSize size = sizeFor(state);
  KelvoGrid grid;
  grid.setGrid2D(size.cell, size.mesh);
  grid.setStretchType(static_cast<int32_t>(state.range(1)));
  grid.startCircleSafeZoneAtPoint({size.mesh.width / 2, size.mesh.height / 2}, 60);
  const PointF start(size.mesh.width / 2, size.mesh.height / 3);
  float sign = 1;
  for (auto _ : state) {
    // Back and forth keeps the mesh near its layout however long the run.
    grid.stretchFromPoint(start, start + PointF(3 * sign, 2 * sign), 150);
    sign = -sign;
    benchmark::DoNotOptimize(grid.grid2D());
  }
  setLabel(state, grid);
}

void BM_KelvoGridDilate(benchmark::State& state) {
  const GridSize size = sizeFor(state);
  KelvoGrid grid;
  grid.setGrid2D(size.cell, size.mesh);
  const PointF centre(size.mesh.width / 2, size.mesh.height / 2);
  float strength = 0.1f;
  for (auto _ : state) {
    grid.dilateAtPoint(centre, 200, strength);
    strength = -strength;
    benchmark::DoNotOptimize(grid.grid2D());
  }
  setLabel(state, grid);
}

}  // namespace

BENCHMARK(BM_KelvoGridStretch)->ArgsProduct({{0, 1}, {2, 3}})->ArgNames({"grid", "type"});
BENCHMARK(BM_KelvoGridDilate)->Arg(0)->Arg(1)->ArgName("grid");

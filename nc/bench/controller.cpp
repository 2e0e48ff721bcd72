// One nc-controller call: idle axes, and axes each running a buffered move.
#include <benchmark/benchmark.h>

#include "nc/tests/nc_move_fixture.h"

static void BM_ControllerIdleAxes(benchmark::State &state) {
  KernelFixture *k = new KernelFixture(static_cast<int>(state.range(0)));
  for (auto _ : state) NC_ControllerHandler(nullptr, 0);
  delete k;
}
BENCHMARK(BM_ControllerIdleAxes)->Arg(1)->Arg(32)->Arg(100);

// Every axis runs a long absolute move; each call is one cycle in the middle of it.
static void BM_ControllerMovingAxes(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  MoveFixture *k = new MoveFixture(n);
  for (int a = 0; a < n; ++a) k->post(a, AxisCmd_Absolute, 1e9, MC_Buffered, 50.0);
  k->step(500);
  for (auto _ : state) k->step();
  delete k;
}
BENCHMARK(BM_ControllerMovingAxes)->Arg(1)->Arg(100);

// One nc-controller call: idle axes, axes each running a buffered move, and axes each following
// a sheet on its height sensor. Fails when a cycle allocates.
#include <benchmark/benchmark.h>

#include "nc/bench/alloc_counter.h"
#include "nc/tests/nc_sheet_fixture.h"

static void BM_ControllerIdleAxes(benchmark::State &state) {
  KernelFixture *k = new KernelFixture(static_cast<int>(state.range(0)));
  const long before = g_allocations.load();
  for (auto _ : state) NC_ControllerHandler(nullptr, 0);
  check_no_allocation(state, before);
  delete k;
}
BENCHMARK(BM_ControllerIdleAxes)->Arg(1)->Arg(32)->Arg(100);

// Every axis runs a long absolute move; each call is one cycle in the middle of it.
static void BM_ControllerMovingAxes(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  MoveFixture *k = new MoveFixture(n);
  for (int a = 0; a < n; ++a) k->post(a, AxisCmd_Absolute, 1e9, MC_Buffered, 50.0);
  k->step(500);
  const long before = g_allocations.load();
  for (auto _ : state) k->step();
  check_no_allocation(state, before);
  delete k;
}
BENCHMARK(BM_ControllerMovingAxes)->Arg(1)->Arg(100);

// Every axis follows a sheet 1 below its head, on the sensor reading converted by the kernel; each
// call is one cycle of closed-loop following.
static void BM_ControllerFollowingAxes(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  MoveFixture *k = new MoveFixture(n);
  const uint32_t reading = ReadingFor(1.0);
  for (int a = 0; a < n; ++a) {
    FollowParameters(k->para(a));
    IdentityFit(k->aux().Axis[a].stCali);
    k->pins(a).heightCap = reading;
    Axis_Buf_t e{};
    e.Type = AxisCmd_FollowIn;
    e.BufferMode = MC_Aborting;
    e.BufData.MoveFollowIn.setH1 = 1.0f;
    k->post(a, e);
  }
  k->step(500);
  for (int a = 0; a < n; ++a)
    if (k->priv(a).stFollow.plan.follow.iFollowIn != 20) state.SkipWithError("not following");
  const long before = g_allocations.load();
  for (auto _ : state) k->step();
  check_no_allocation(state, before);
  delete k;
}
BENCHMARK(BM_ControllerFollowingAxes)->Arg(1)->Arg(100);

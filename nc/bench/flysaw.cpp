// Cost of catch-up planning, which runs inside the control cycle twice per flying-saw command (at
// intake and in the first gearing cycle): its slowest branch, the stop, move and restart profile
// whose peak velocity must be lowered by bisection, and a direct profile. Target: well below 20
// microseconds each. Every benchmark fails when the planner allocates.
#include <benchmark/benchmark.h>

#include "nc/NC_FlySaw.h"
#include "nc/bench/alloc_counter.h"

namespace {

NC_GearPosInput Input(double v_slave, double distance, double acc, double dcc) {
  NC_GearPosInput in{};
  in.master_pos = 0.0;
  in.master_vel = 20.0;
  in.master_sync = 10.0036;  // 0.5 s and a bit
  in.slave_pos = 0.0;
  in.slave_vel = v_slave;
  in.slave_sync = distance;
  in.ratio = 2.0;
  in.v_max = 60.0;
  in.acc = acc;
  in.dcc = dcc;
  in.jerk = 1e5;
  in.T = 0.001;
  return in;
}

void time_plan(benchmark::State &state, const NC_GearPosInput &in, int move) {
  const NC_FlySaw probe = NC_PlanGearPos(in);
  if (!probe.flag || probe.Para.move != move) {
    state.SkipWithError("the input does not reach the branch this benchmark times");
    return;
  }
  const long before = g_allocations.load();
  for (auto _ : state) {
    NC_FlySaw f = NC_PlanGearPos(in);
    benchmark::DoNotOptimize(f);
  }
  check_no_allocation(state, before);
}

// From rest, a short move before accelerating, braking much weaker than accelerating: the
// shortened move misses its distance and the peak is bisected.
void BM_FlySawRestartLoweredPeak(benchmark::State &state) { time_plan(state, Input(0.0, 0.45, 1000.0, 200.0), 14); }
BENCHMARK(BM_FlySawRestartLoweredPeak);

// Moving at the geared velocity with no time to stop and come back: the scaled direct table.
void BM_FlySawDirect(benchmark::State &state) {
  NC_GearPosInput in = Input(40.0, 7.8, 1000.0, 1000.0);
  in.master_sync = 4.004;  // 0.2 s and a bit
  time_plan(state, in, 8);
}
BENCHMARK(BM_FlySawDirect);

void BM_FlySawVelocity(benchmark::State &state) {
  const long before = g_allocations.load();
  for (auto _ : state) {
    NC_FlySaw f = NC_PlanGearVel(-10.0, 20.0, 1.5, 1000.0, 500.0, 1e5, 0.001);
    benchmark::DoNotOptimize(f);
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_FlySawVelocity);

}  // namespace

// Cost of the administration blocks in one PLC scan: power, status read and status mirror for each
// of the 26 axis globals of the machine program (the goal is well under 10 us per scan, without
// allocation), and a live follow-in entry refreshed at every call.
#include <benchmark/benchmark.h>

#include <array>

#include "nc/bench/alloc_counter.h"
#include "plc/interface/MC_Follow.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/MC_Status.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

constexpr int kAxes = 26;

void AxisAdministrationScan(benchmark::State& state) {
  NcStandIn nc;
  std::array<AXIS_REF, kAxes> axes{};
  for (int a = 0; a < kAxes; ++a) {
    axes[a].NCADDR = a;
    nc.set_state(a, a % 2 ? MC_Axis_StandStill : MC_Axis_DiscreteMotion);
    nc.axis(a).Special[SpecialCmd_Power].Power.Status = 1;
  }
  Out power, read;
  IEC_BOOL f[8] = {};
  const long before = g_allocations.load();
  for (auto _ : state) {
    for (AXIS_REF& axis : axes) {
      MC_Power(&axis, true, true, true, &power.Done, &power.Active, &power.Error, &power.ErrorID);
      MC_ReadStatus(&axis, true, &read.Done, &read.Busy, &read.Error, &read.ErrorID, &f[0], &f[1], &f[2], &f[3],
                    &f[4], &f[5], &f[6], &f[7]);
      MC_AxisStatus(&axis);
    }
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
  state.counters["axes"] = kAxes;
}
BENCHMARK(AxisAdministrationScan);

void FollowInLiveCall(benchmark::State& state) {
  NcStandIn nc;
  Block b;
  auto call = [&] {
    MC_MoveFollowIn2(&b.axis, true, &b.fs, false, 1.0, 2.5, 0.2, 40.0, 400.0, 400.0, 1e4, MC_Aborting, &b.out.Done,
                     &b.out.Busy, &b.out.Active, &b.out.Error, &b.out.ErrorID);
  };
  call();
  nc_ring::mark_active(nc.buf(0, b.fs.bufId));
  const long before = g_allocations.load();
  for (auto _ : state) {
    call();
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
  if (b.fs.iFollowInState != STATE_RUN) state.SkipWithError("not following");
}
BENCHMARK(FollowInLiveCall);

}  // namespace

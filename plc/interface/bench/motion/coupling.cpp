// Cost of the coupling, profile, torque and channel blocks in the PLC scan: a held dynamic gear
// feeding its ratio, a torque block feeding its torque, a profile post with its form, a channel
// element appended.
#include <benchmark/benchmark.h>

#include "nc/bench/alloc_counter.h"
#include "plc/interface/ITP_Channel.h"
#include "plc/interface/MC_Gear.h"
#include "plc/interface/MC_Profile.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

#define OUTPUTS(b) &(b).out.Done, &(b).out.Busy, &(b).out.Active, &(b).out.CommandAborted, &(b).out.Error, &(b).out.ErrorID

void HeldDynamicGear(benchmark::State& state) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  nc.set_state(1, MC_Axis_StandStill);
  Block slave(1);
  AXIS_REF master{};
  double ratio = 1.0;
  MC_GearInDyn(&master, &slave.axis, true, &slave.fs, ratio, 0.0, 0.0, 0.0, MC_Aborting, OUTPUTS(slave));
  nc_ring::finish_done(nc.cmd(1, slave.fs.bufId));
  const long before = g_allocations.load();
  for (auto _ : state) {
    ratio += 1e-6;
    MC_GearInDyn(&master, &slave.axis, true, &slave.fs, ratio, 0.0, 0.0, 0.0, MC_Aborting, OUTPUTS(slave));
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
  if (slave.fs.iGearInState != STATE_RUN) state.SkipWithError("not in gear");
}
BENCHMARK(HeldDynamicGear);

void RunningTorque(benchmark::State& state) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  double torque = 1.0;
  auto call = [&] {
    MC_TorqueControl(&b.axis, true, &b.fs, false, torque, 100.0, 10.0, 0.0, 0.0, 0.0, MC_Positive_Direction,
                     MC_Aborting, OUTPUTS(b));
  };
  call();
  nc_ring::mark_active(nc.buf(0, b.fs.bufId));
  const long before = g_allocations.load();
  for (auto _ : state) {
    torque += 1e-6;
    call();
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
}
BENCHMARK(RunningTorque);

// A rising edge of a 20-point position profile: the form written and published, the entry posted;
// the consumer's release of both and a fresh FunctionState are timed with it.
void ProfilePost(benchmark::State& state) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  _MC_TP_REF table{};
  table.PAIRSNUM = PROFILE_POINT_NUM;
  for (int i = 0; i < PROFILE_POINT_NUM; ++i) table.TP[i] = _MC_TP{0.01, 0.5 * i};
  Block b;
  const long before = g_allocations.load();
  for (auto _ : state) {
    MC_PositionProfile(&b.axis, &table, true, &b.fs, false, 1.0, 1.0, 0.0, MC_Buffered, OUTPUTS(b));
    nc_ring::pop(nc.axis(0).BufQueue);
    nc_ring::pop(nc.axis(0).FormQueue);
    b.fs = FunctionState{};
  }
  check_no_allocation(state, before);
}
BENCHMARK(ProfilePost);

void ChannelAppend(benchmark::State& state) {
  NcStandIn nc;
  MC_Chan_data_t& chan = nc.hal().Chan[0];
  chan.Status.Mode = ItpMode_Auto;
  chan.Status.State = ItpState_Buffer;
  NCI_CHAN_REF ref{};
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ITP_AppendLine(&ref, 10.0, 20.0, 100.0));
    nc_ring::pop(chan.BufQueue);
  }
  check_no_allocation(state, before);
}
BENCHMARK(ChannelAppend);

}  // namespace

// One nc-controller call: idle axes, axes each running a buffered move, axes each following a
// sheet on its height sensor, and the full load of interpolation channels running blended paths
// beside axes on buffered moves. Fails when the cycle allocates.
#include <benchmark/benchmark.h>

#include "nc/bench/alloc_counter.h"
#include "nc/bench/channel_machine.h"
#include "nc/tests/nc_channel_fixture.h"
#include "nc/tests/nc_sheet_fixture.h"

static void BM_ControllerIdleAxes(benchmark::State &state) {
  KernelFixture *k = new KernelFixture(static_cast<int>(state.range(0)));
  const long before = g_allocations.load();
  for (auto _ : state) NC_ControllerHandler(nullptr, 0);
  check_no_allocation(state, before);
  delete k;
}
BENCHMARK(BM_ControllerIdleAxes)->Arg(1)->Arg(32)->Arg(100);

// Idle axes as sim/hal-timing.sh sets them up: limits configured, drives switched off, nothing queued.
static void BM_ControllerIdleConfiguredAxes(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  KernelFixture *k = new KernelFixture(n);
  for (int a = 0; a < n; ++a) {
    MC_Axis_para &p = k->para(a);
    p.bData[EncoderDir] = 1;
    p.dData[AxisVeloMax] = 1000.0;
    p.dData[AxisAcc] = p.dData[AxisDcc] = 8000.0;
    p.dData[AxisJerk] = 200000.0;
    p.dData[VelocityScaleFactor] = 1.0;
    k->pins(a).driveStatus = KernelFixture::kReadyToSwitchOn;
  }
  for (int i = 0; i < 200; ++i) NC_ControllerHandler(nullptr, 0);
  const long before = g_allocations.load();
  for (auto _ : state) NC_ControllerHandler(nullptr, 0);
  check_no_allocation(state, before);
  delete k;
}
BENCHMARK(BM_ControllerIdleConfiguredAxes)->Arg(100);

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
// call is one cycle of closed-loop following. With `suppressed` the PLC has switched on the
// vibration, resonance and edge suppressions of every axis.
static void ControllerFollowing(benchmark::State &state, bool suppressed) {
  const int n = static_cast<int>(state.range(0));
  MoveFixture *k = new MoveFixture(n);
  const uint32_t reading = ReadingFor(1.0);
  for (int a = 0; a < n; ++a) {
    FollowParameters(k->para(a));
    IdentityFit(k->aux().Axis[a].stCali);
    k->pins(a).heightCap = reading;
    if (suppressed) {
      SuppressionsOn(k->hal().Axis[a].Special);
      k->hal().Axis[a].Special[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable = 1;
    }
    k->post(a, FollowInEntry(1.0f));
  }
  k->step(500);
  for (int a = 0; a < n; ++a)
    if (k->priv(a).stFollow.plan.follow.iFollowIn != 20) state.SkipWithError("not following");
  const long before = g_allocations.load();
  for (auto _ : state) k->step();
  check_no_allocation(state, before);
  delete k;
}
static void BM_ControllerFollowingAxes(benchmark::State &state) { ControllerFollowing(state, false); }
BENCHMARK(BM_ControllerFollowingAxes)->Arg(1)->Arg(100);
static void BM_ControllerFollowingSuppressed(benchmark::State &state) { ControllerFollowing(state, true); }
BENCHMARK(BM_ControllerFollowingSuppressed)->Arg(1)->Arg(100);

using ncbench::ChannelMachine;
using ncbench::kChannels;

// Steady load: every channel runs its contour (topped up as the PLC would), the other axes their moves.
static void BM_ControllerChannels(benchmark::State &state) {
  ChannelCycle *k = ChannelMachine();
  ncbench::StartContours(k);
  const long before = g_allocations.load();
  for (auto _ : state) {
    ncbench::TopUpContours(k);
    k->step();
  }
  check_no_allocation(state, before);
  for (int c = 0; c < kChannels; ++c) {
    if (k->state(c) != ItpState_Running) state.SkipWithError("a channel stopped");
  }
  delete k;
}
BENCHMARK(BM_ControllerChannels);

// The burst cycle: every channel, its path queue empty, takes five elements that fill it with blended
// corners and runs its look-ahead over the full queue.
static void BM_ControllerChannelBurst(benchmark::State &state) {
  ChannelCycle *k = ChannelMachine();
  const long before = g_allocations.load();
  for (auto _ : state) {
    state.PauseTiming();
    for (int c = 0; c < kChannels; ++c) {
      k->command(ItpCmd_Reset, 0, c);
    }
    k->step(5);
    for (int c = 0; c < kChannels; ++c) {
      k->feed(100.0, c);
      k->corner(ItpCorner_Circle, 0.05, c);
      const double x = k->pos(2 * c), y = k->pos(2 * c + 1);
      for (int e = 1; e <= 5; ++e) k->line(x + 10.0 * e, y + (e % 2) * 10.0, 0.0, c);
      k->start(c);
    }
    state.ResumeTiming();
    k->step();
  }
  check_no_allocation(state, before);
  for (int c = 0; c < kChannels; ++c) {
    if (MQ_Itp_GetUsedQ(&k->chan(c).stItpQueue) != 9) state.SkipWithError("a path queue is not full");
  }
  delete k;
}
BENCHMARK(BM_ControllerChannelBurst);

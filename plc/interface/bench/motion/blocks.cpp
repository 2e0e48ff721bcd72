// Cost of motion block calls in the PLC scan: an idle call, a call polling its running entry, a
// post, and a scan of 139 block instances (as many as the configuration's global instances).
#include <benchmark/benchmark.h>

#include <vector>

#include "nc/bench/alloc_counter.h"
#include "plc/interface/MC_Home.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Parameter.h"
#include "plc/interface/MC_Posting.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

void Abs(Block& b, bool execute) {
  MC_MoveAbsolute(&b.axis, execute, &b.fs, 10.0, 5.0, 100.0, 100.0, 1000.0, MC_Positive_Direction, MC_Buffered,
                  &b.out.Done, &b.out.Busy, &b.out.Active, &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
}

void IdleCall(benchmark::State& state) {
  NcStandIn nc;
  Block b;
  const long before = g_allocations.load();
  for (auto _ : state) {
    Abs(b, false);
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
}
BENCHMARK(IdleCall);

void PollingCall(benchmark::State& state) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  Abs(b, true);
  nc_ring::mark_active(nc.buf(0, b.fs.bufId));
  const long before = g_allocations.load();
  for (auto _ : state) {
    Abs(b, true);
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
  if (b.fs.iMoveState != STATE_RUN) state.SkipWithError("not polling");
}
BENCHMARK(PollingCall);

// A rising edge that posts: admission, building the entry and the insert; the consumer's pop and a
// fresh FunctionState for the next edge are timed with it.
void PostingCall(benchmark::State& state) {
  NcStandIn nc;
  nc.set_state(0, MC_Axis_StandStill);
  Block b;
  const long before = g_allocations.load();
  for (auto _ : state) {
    Abs(b, true);
    nc_ring::pop(nc.axis(0).BufQueue);
    b.fs = FunctionState{};
  }
  check_no_allocation(state, before);
}
BENCHMARK(PostingCall);

void Insert(benchmark::State& state) {
  NcStandIn nc;
  Axis_Buf_t e{};
  e.Type = AxisCmd_Absolute;
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(InsertSingleBuf(0, e));
    nc_ring::pop(nc.axis(0).BufQueue);
  }
  check_no_allocation(state, before);
}
BENCHMARK(Insert);

// 139 instances on 26 axes: moves polling their running entries, stops, homings and parameter
// writes idle, parameter reads enabled.
void ScanOf139Blocks(benchmark::State& state) {
  NcStandIn nc;
  std::vector<Block> blocks(139);
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i].axis.NCADDR = static_cast<int32_t>(i % 26);
    nc.set_state(blocks[i].axis.NCADDR, MC_Axis_StandStill);
  }
  double value = 0.0;
  auto scan = [&] {
    for (size_t i = 0; i < blocks.size(); ++i) {
      Block& b = blocks[i];
      switch (i % 5) {
        case 0:
        case 1: Abs(b, true); break;
        case 2:
          MC_Stop(&b.axis, false, &b.fs, 1.0, 1.0, &b.out.Done, &b.out.Busy, &b.out.CommandAborted, &b.out.Error,
                  &b.out.ErrorID);
          break;
        case 3:
          MC_Home(&b.axis, false, &b.fs, 0.0, MC_Direct, 0, false, &b.out.Done, &b.out.Busy, &b.out.Active,
                  &b.out.CommandAborted, &b.out.Error, &b.out.ErrorID);
          break;
        default:
          MC_ReadParameter(&b.axis, true, &b.fs, AxisVeloMax, ReadMode_Cycle, &b.out.Done, &b.out.Busy, &b.out.Error,
                           &b.out.ErrorID, &value);
          break;
      }
    }
  };
  scan();  // the moves post in the first scan and poll from then on
  const long before = g_allocations.load();
  for (auto _ : state) {
    scan();
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
}
BENCHMARK(ScanOf139Blocks);

}  // namespace

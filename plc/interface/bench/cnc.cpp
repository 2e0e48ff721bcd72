// Cost of the task-controller exchange in the PLC cycle: one command posted into the ring, the
// channel and axis mirrors, and the message mirror with a message waiting. Every benchmark fails when
// the code under test allocates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cnc_bytes.h"
#include "nc/bench/alloc_counter.h"
#include "plc/interface/orvex_cmd_ring.h"
#include "plc/interface/orvex_mirror.h"

namespace {

using namespace cnc_bytes;

// Zeroed memory laid out as the task controller's segment, with ambrelplcCncData pointing at it
// for the object's lifetime. Only one may exist at a time, since they share that global pointer.
struct Segment {
  // Words of 64 bits keep the storage aligned for 8-byte fields; adding 7 rounds the size up to
  // whole words.
  std::vector<uint64_t> storage = std::vector<uint64_t>((kSegmentBytes + 7) / 8, 0);
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
  Segment() {
    ambrelplcCncData = reinterpret_cast<ambrelplc_cnc_data_t*>(storage.data());
    putText(bytes(), kTaskFile, "/home/korvel/Plexaro/ORVEX/orvexChannel0/a-long-part-program-name.nc");
    put<int32_t>(bytes(), kTaskMode, 2);
    put<int32_t>(bytes(), kTaskState, 4);
  }
  // The pointer is cleared before the storage is freed, so it never dangles.
  ~Segment() { ambrelplcCncData = nullptr; }
  // The task controller takes everything posted so far.
  void drain() { put<int32_t>(bytes(), kReadNumber, get<int32_t>(bytes(), kWriteNumber)); }
};

void BM_PostAxisParameter(benchmark::State& state) {
  Segment s;
  // Counted after the segment is built, so its own allocation is left out.
  const long before = g_allocations.load();
  double v = 0;
  for (auto _ : state) {
    // The value changes on each pass, so every post carries a new velocity.
    benchmark::DoNotOptimize(orvexAxisSetMaxVelocity(3, v += 1.0));
    // Emptying the ring after each post keeps it from filling up over the run; this small cost is
    // timed too.
    s.drain();
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_PostAxisParameter);

void BM_PostCheckedJog(benchmark::State& state) {
  Segment s;
  orvex_Axis_Ref ref{};
  ref.orvexAddr = 2;
  int error = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvexAxisJog(&ref, 100.0, &error));
    s.drain();
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_PostCheckedJog);

void BM_PlanOpen(benchmark::State& state) {
  Segment s;
  orvex_Channel_Ref ch{};
  ch.orvexAddr = 12;
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvexTaskPlanOpen(&ch, "jobs/sheet-2mm.nc"));
    s.drain();
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_PlanOpen);

void BM_UpdateChannel(benchmark::State& state) {
  Segment s;
  // Static, so the mirror keeps its contents when the library calls this function again with
  // another iteration count.
  static orvex_Channel_Ref ch{};
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvexUpdateChannel(&ch));
    // Makes the compiler treat the mirrored data as read, so the writes are not optimised away.
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_UpdateChannel);

void BM_UpdateAllAxes(benchmark::State& state) {
  Segment s;
  orvex_Axis_Ref refs[9]{};
  orvex_axis_stat stats[9]{};
  for (int k = 0; k < 9; ++k) refs[k].orvexAddr = k;
  const long before = g_allocations.load();
  for (auto _ : state) {
    // One iteration updates nine axes, so the reported time is for all nine together.
    for (int k = 0; k < 9; ++k) benchmark::DoNotOptimize(orvexUpdateAxis(&stats[k], &refs[k]));
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_UpdateAllAxes);

void BM_UpdateErrorWithAMessage(benchmark::State& state) {
  Segment s;
  static orvex_Channel_Ref ch{};
  // The text and type are written once; only the flag changes inside the loop.
  putText(s.bytes(), kErrorStr, "[1234] cutting head collision");
  put<int32_t>(s.bytes(), kErrorType, 4);
  const long before = g_allocations.load();
  for (auto _ : state) {
    // Raised on every pass so that each update finds a message waiting; the raise is part of the
    // measured time.
    raiseFlag(s.bytes(), kErrorFlag);
    benchmark::DoNotOptimize(orvexUpdateError(&ch));
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_UpdateErrorWithAMessage);

}  // namespace

// One period of the segmod sampler with all 20 channels on: HAL pins (linked and not), signals,
// parameters and PLC variables of every width. Fails when the period allocates.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "capture/segmod/segmod0.h"
#include "capture/tests/support/fake_hal_memory.h"
#include "nc/bench/alloc_counter.h"
#include "plc/runtime/plc_segment.h"

namespace {

// PlcHeaderFn is a plain function pointer, so the benchmark's buffer reaches PlcHeader through
// this global, which must be set before the first unitSample.
uint8_t* g_plc = nullptr;
void* PlcHeader(int plcid) { return plcid == 0 ? g_plc : nullptr; }

void BM_UnitSampleTwentyChannels(benchmark::State& state) {
  std::unique_ptr<segmod::SEGMOD_MOMERY> mem(new segmod::SEGMOD_MOMERY);
  // Zeroed selectors pick half 0 in both groups, and unitSetIdle leaves them alone. They never
  // flip here, so from the 1,000th period on each channel rewrites element 999.
  std::memset(mem.get(), 0, sizeof(segmod::SEGMOD_MOMERY));
  segmod::unitSetIdle(mem.get());
  std::vector<uint8_t> plc(PLC_SEGMENT_BYTES, 0);
  g_plc = plc.data();
  FakeHalMemory hal;
  const uint32_t linked = hal.pin(1.0);
  const uint32_t sig = hal.signal(hal.value(2.0));
  hal.link(linked, sig);
  const uint32_t pin = hal.pin(int32_t{-3});
  const uint32_t par = hal.param(hal.value(4u));
  for (int i = 0; i < 20; ++i) {
    segmod::SCOPEMEMORY& ch = mem->scopecom[i / 10][i % 10];
    // Four channels per source kind: i = 13 is group 1, channel 3, and reads the parameter.
    switch (i % 5) {
      case 0: ch.hal_datatype = 0; ch.haloffset = linked; ch.typeflag = 9; break;
      case 1: ch.hal_datatype = 0; ch.haloffset = pin; ch.typeflag = 6; break;
      case 2: ch.hal_datatype = 1; ch.haloffset = sig; ch.typeflag = 9; break;
      case 3: ch.hal_datatype = 2; ch.haloffset = par; ch.typeflag = 2; break;
      default: ch.isplcoffset = 1; ch.offset = PLC_M_OFFSET + 3 * i; ch.typeflag = static_cast<int16_t>(i % 10); break;
    }
    ch.readflag = 0;
  }
  const capture::HalMemory view = hal.view();
  // Read after the setup, so that the allocations made there do not count.
  const long before = g_allocations.load();
  for (auto _ : state) {
    segmod::unitSample(mem.get(), view, PlcHeader);
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
  // The vector behind the pointer is destroyed on return.
  g_plc = nullptr;
}
BENCHMARK(BM_UnitSampleTwentyChannels);

}  // namespace

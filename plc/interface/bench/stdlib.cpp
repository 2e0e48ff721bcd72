// Cost of the standard timers and edges and of the focus-shift model in the PLC cycle, and of a
// program scan that runs a thousand timers. Every benchmark fails when the code under test allocates.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "nc/bench/alloc_counter.h"
#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/plc_clock.h"

namespace {

void tick() {
  __CURRENT_TIME1.tv_nsec += 1000000;
  if (__CURRENT_TIME1.tv_nsec >= 1000000000) {
    __CURRENT_TIME1.tv_nsec -= 1000000000;
    __CURRENT_TIME1.tv_sec += 1;
  }
}

template <class B>
void init(B* b, void (*init)(B*, BOOL)) {
  std::memset(static_cast<void*>(b), 0, sizeof *b);
  init(b, 0);
}

// A TON that is timing: the common case of a scan.
void BM_TonTiming(benchmark::State& state) {
  TON t;
  init(&t, TON_init__);
  t.IN.value = 1;
  t.PT.value = IEC_TIME{1000000, 0};
  const long before = g_allocations.load();
  for (auto _ : state) {
    TON_body__(&t);
    tick();
    benchmark::DoNotOptimize(t.Q.value);
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_TonTiming);

void BM_RTrig(benchmark::State& state) {
  R_TRIG r;
  init(&r, R_TRIG_init__);
  const long before = g_allocations.load();
  for (auto _ : state) {
    r.CLK.value ^= 1;
    R_TRIG_body__(&r);
    benchmark::DoNotOptimize(r.Q.value);
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_RTrig);

// The model while heating, a switch every 10 s.
void BM_FocusShift(benchmark::State& state) {
  LC_FOCUSSHIFT fs;
  init(&fs, LC_FOCUSSHIFT_init__);
  fs.LASERPOWER.value = 2000;
  fs.SHIFTPOWER.value = 3000;
  fs.SHIFTAMP.value = 1.0;
  long n = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    if (++n % 10000 == 0) fs.LASERENABLE.value ^= 1;
    LC_FOCUSSHIFT_body__(&fs);
    tick();
    benchmark::DoNotOptimize(fs.SHIFTVALUE.value);
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_FocusShift);

// One program scan of 1,000 timers with various presets and inputs (the 1 ms tick's budget is
// shared with everything else the scan does).
void BM_ThousandTimersPerScan(benchmark::State& state) {
  std::vector<TON> timers(1000);
  for (size_t i = 0; i < timers.size(); ++i) {
    init(&timers[i], TON_init__);
    timers[i].PT.value = IEC_TIME{0, static_cast<int32_t>((i % 50) * 1000000)};
  }
  long scan = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    for (size_t i = 0; i < timers.size(); ++i) {
      timers[i].IN.value = ((scan + static_cast<long>(i)) % 97) != 0;
      TON_body__(&timers[i]);
    }
    tick();
    ++scan;
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_ThousandTimersPerScan);

}  // namespace

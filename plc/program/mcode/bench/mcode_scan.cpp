// One main-scan's worth of the M-code service (FB_CNCMNUMBLE, then FB_CNCMCONTROL): with nothing
// pending, and in the scan of a PLC reset (800 entries and the flag list cleared).
#include <benchmark/benchmark.h>

#include "plc/program/mcode/tests/mcode_fixture.h"

namespace {

void BM_McodeScanIdle(benchmark::State& state) {
  McodeScan m;
  for (auto _ : state) m.scan();
}
BENCHMARK(BM_McodeScanIdle);

void BM_McodeScanReset(benchmark::State& state) {
  McodeScan m;
  for (auto _ : state) {
    G(G_BPLCRESETBUFFER) = 1;
    m.entry(112) = 1;
    m.scan();
  }
}
BENCHMARK(BM_McodeScanReset);

}  // namespace

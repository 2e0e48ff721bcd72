// One period's worth of the M-code table with nothing pending and the four user-I/O blocks: the
// M-code block and FB_USERDEFINELISTEN of a main scan, the alarm and input blocks of a warning scan.
// The goal is under 10 us together, without allocation.
#include <benchmark/benchmark.h>

#include "plc/program/userio/tests/userio_fixture.h"

namespace {

void BM_McodeAndUserIoIdle(benchmark::State& state) {
  UserIoScan u;
  for (auto _ : state) {
    u.scan();
    u.warning_scan();
  }
}
BENCHMARK(BM_McodeAndUserIoIdle);

// The scan of an all-off request: 96 outputs and a full function table.
void BM_UserOutputsAllOff(benchmark::State& state) {
  UserIoScan u;
  for (int k = 1; k <= USERIO_OUTPUTS; ++k) u.set_function(k, 72.0 + k % 16);
  for (auto _ : state) {
    G(G_BUSERDEFINECONTROLOUTPUTM) = 1;
    G(G_DUSERDEFINECONTROLOUTPUTINDEXM) = 100.0;
    u.scan();
    u.scan();
  }
}
BENCHMARK(BM_UserOutputsAllOff);

}  // namespace

// The panel exchange per main scan: the status upload alone, and a download scan copying all 274
// machine-parameter slots.
#include <benchmark/benchmark.h>

#include "plc/program/exchange/tests/exchange_fixture.h"

namespace {

void BM_StatusUpload(benchmark::State& state) {
  ExchangeScan x;
  for (auto _ : state) FB_UPLOADPLCSTATUSTOHMI_body__(&x.up);
}
BENCHMARK(BM_StatusUpload);

void BM_ParameterDownloadCopy(benchmark::State& state) {
  ExchangeScan x;
  for (int i = 0; i < 500; ++i) x.slot(i, i + 0.5);
  for (auto _ : state) {
    x.save();
    FB_DOWNLOADAXISPARATOPLC_body__(&x.down);
  }
}
BENCHMARK(BM_ParameterDownloadCopy);

}  // namespace

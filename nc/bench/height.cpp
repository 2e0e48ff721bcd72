// Height of an axis from its sensor reading: the per-axis mapping and the reference curve, as
// every configured axis runs it each cycle.
#include <benchmark/benchmark.h>

#include "nc/tests/nc_sheet_fixture.h"

static void BM_GetH(benchmark::State &state) {
  KernelFixture k(1);
  AuxCalibration_t &c = k.aux().Axis[0].stCali;
  // A full mapping: 30 breakpoints over the curve's range, each segment the identity.
  c.Fit_Num = AUX_FIT_NUM;
  for (int i = 0; i < AUX_FIT_NUM; ++i) {
    c.Fit_Cap[i] = 2153794 + 3600 * i;
    c.Fit_Factor[i][0] = 0.0;
    c.Fit_Factor[i][1] = 1.0;
  }
  uint32_t reading = 2153804;
  for (auto _ : state) {
    k.pins(0).heightCap = reading;
    benchmark::DoNotOptimize(NC_GetH(0));
    reading = reading >= 2258492 ? 2153804 : reading + 997;
  }
}
BENCHMARK(BM_GetH);

static void BM_ReferenceCurve(benchmark::State &state) {
  NC_CaliInit();
  int reading = 2153804;
  for (auto _ : state) {
    benchmark::DoNotOptimize(getH(reading));
    reading = reading >= 2258492 ? 2153804 : reading + 997;
  }
}
BENCHMARK(BM_ReferenceCurve);

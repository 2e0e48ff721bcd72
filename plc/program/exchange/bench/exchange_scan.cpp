// The panel exchange per main scan: the status upload alone, a download scan copying all 274
// machine-parameter slots, a technology download scan (nine layers and their curves), an unpacking
// scan of a high-power layer, and an idle scan of the three layer blocks.
#include <benchmark/benchmark.h>

#include "plc/program/exchange/tests/layer_fixture.h"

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

void BM_TechnologyDownload(benchmark::State& state) {
  LayerScan x;
  FB_DOWNLOADTECHDATATOPLC& b = x.dl.FBDOWNLOADTECHDATATOPLC;
  for (auto _ : state) {
    x.byte(kTechnologySaveFlagAt) = 1;
    FB_DOWNLOADTECHDATATOPLC_body__(&b);
  }
}
BENCHMARK(BM_TechnologyDownload);

void BM_HighPowerUnpack(benchmark::State& state) {
  LayerScan x;
  FB_HLAYERARRTOLAYEROBJ& b = x.dl.FBHLAYERARRTOLAYEROBJ;
  G(G_NTOOLNUM) = 2;
  G(G_BOLASERENABLE) = 1;  // the power request waits
  for (auto _ : state) {
    x.byte(kHighPowerSaveFlagAt) = 1;
    FB_HLAYERARRTOLAYEROBJ_body__(&b);
  }
}
BENCHMARK(BM_HighPowerUnpack);

void BM_LayerBlocksIdle(benchmark::State& state) {
  LayerScan x;
  FB_DATALISTEN& d = x.dl;
  FB_DOWNLOADTECHDATATOPLC_body__(&d.FBDOWNLOADTECHDATATOPLC);
  FB_HLAYERARRTOLAYEROBJ_body__(&d.FBHLAYERARRTOLAYEROBJ);
  FB_ZEROFOCUSCAL_body__(&d.ZEROFOCUSCAL);
  for (auto _ : state) {
    FB_DOWNLOADTECHDATATOPLC_body__(&d.FBDOWNLOADTECHDATATOPLC);
    FB_HLAYERARRTOLAYEROBJ_body__(&d.FBHLAYERARRTOLAYEROBJ);
    FB_ZEROFOCUSCAL_body__(&d.ZEROFOCUSCAL);
  }
}
BENCHMARK(BM_LayerBlocksIdle);

}  // namespace

// Scans of the capacitive calibration block: the start edge (the 20,001-entry cache filled), the
// success scan (the cache copied into the table) and an ordinary scan with the table look-up.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

struct Bench {
  SegmentBuffer seg;
  ScanClock clock;
  FB_ZAXISCALCONTROL* cal = static_cast<FB_ZAXISCALCONTROL*>(std::calloc(1, sizeof(FB_ZAXISCALCONTROL)));
  Bench() {
    config_init__();
    NA_Axis_Z = 100;
    FB_ZAXISCALCONTROL_init__(cal, 0);
    ST_CALIBRATEDATA& t = *__GET_GLOBAL_STCALDATALIST();
    for (int i = 0; i <= 20000; ++i) {
      t.NSENSORVALUE[i] = 1000u + 10u * i;
      t.DACTUALHEIGHT[i] = 0.001 * i;
    }
    *__GET_GLOBAL_G_NCALPOINTNUM() = 20000;
    *__GET_GLOBAL_G_NZENDSENSOR() = 1000u + 10u * 20000;
    *__GET_GLOBAL_G_BISCAL() = 1;
    *__GET_GLOBAL_G_NIZSENSORVALUE() = 77777;
  }
  ~Bench() { std::free(cal); }
  void scan() {
    FB_ZAXISCALCONTROL_body__(cal);
    clock.tick();
  }
};

void BM_HeightLookUpScan(benchmark::State& state) {
  Bench b;
  for (auto _ : state) b.scan();
}
BENCHMARK(BM_HeightLookUpScan);

// Two scans per iteration: the start edge and the scan that drops the request.
void BM_CalibrationStartEdgeScanPair(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.cal->BCALSTART.value = 1;
    b.scan();
    b.cal->BCALSTART.value = 0;
    b.cal->NCALIBRATESTATE.value = 0;
    b.scan();
  }
}
BENCHMARK(BM_CalibrationStartEdgeScanPair);

void BM_CalibrationSuccessScan(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.cal->NCALIBRATESTATE.value = 10;
    b.cal->NCOUNT.value = 200;
    b.scan();
  }
}
BENCHMARK(BM_CalibrationSuccessScan);

}  // namespace

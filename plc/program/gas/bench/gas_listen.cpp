// One scan of the gas container with oxygen on through its calibration table, the supply, valve and
// head pressure checks active and the calibrations idle: the gas's share of the main program's scan
// (goal: under 5 us, no allocation).
#include <benchmark/benchmark.h>

#include <cstring>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/gas/gas_blocks.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

template <class T, class V>
void put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}

void BM_GasListenScanOxygenOn(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  ST_DAARRAY table{};
  for (int i = 0; i < 21; ++i) {
    table.DAOUTPUTVOL[i] = 0.5 * i;
    table.ACTUALPRESSURE[i] = 1.2 * i;
  }
  put(__GET_GLOBAL_G_DAOXGENOUTPUTARR(), table);
  put(__GET_GLOBAL_G_DAOXGENGROUPNUM(), 21);
  put(__GET_GLOBAL_G_BCHECKOXGENDA(), 1);
  put(__GET_GLOBAL_G_DOXYGEN_MAXVALUE(), 25.0);
  put(__GET_GLOBAL_G_DOXYMAXFBFROMHMI(), 25.0);
  put(__GET_GLOBAL_G_DOXYGEN_MAXPRESSUREVALUE(), 10.0);
  put(__GET_GLOBAL_G_DOXYGEN_MAXFEEDPERCENTANCE(), 80.0);
  put(__GET_GLOBAL_G_DDELAYTIME(), 1000.0);
  put(__GET_GLOBAL_G_UIOXYGENFEEDPRESSURE(), 30000);
  put(__GET_GLOBAL_G_BBAROCEPTORENABLE(), 1);
  put(__GET_GLOBAL_G_BCLOSELGRGASWARN(), 1);
  put(__GET_GLOBAL_G_BCLOSELGRGASALARM(), 1);
  put(__GET_GLOBAL_G_BCUTHEADCOOLENABLE(), 1);
  put(__GET_GLOBAL_G_BLASERCUTTINGENABLE(), 1);
  put(__GET_GLOBAL_G_UGAS_TYPE(), 1);
  put(__GET_GLOBAL_G_BGAS_ENABLE(), 1);
  put(__GET_GLOBAL_G_NQUARNCUTGASPRESSUREACT(), 12.0);

  auto* listen = reinterpret_cast<FB_GASLISTEN*>(seg.bytes() + PLC_GAS_PLACES::GASLISTEN);
  FB_GASLISTEN_init__(listen, 0);
  LREAL pressure = 0.0;
  for (auto _ : state) {
    pressure = pressure >= 24.0 ? 0.0 : pressure + 0.01;  // the request sweeps the whole table
    put(__GET_GLOBAL_G_DOXYGEN_PRESSURE(), pressure);
    FB_GASLISTEN_body__(listen);
    clock.tick();
  }
  if (*__GET_GLOBAL_G_BOOXYGENVALVE() == 0) state.SkipWithError("the oxygen valve is not open");
}
BENCHMARK(BM_GasListenScanOxygenOn);

}  // namespace

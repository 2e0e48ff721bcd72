// One scan of the laser container with the laser on, cutting with its layer's values and all three
// speed curves of the layer on: the cost of the laser's share of the main program's scan.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/process/laser.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

template <class T, class V>
void put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}

void curve(LREAL (&xpt)[7], LREAL (&ypt)[7], LREAL (&b)[6]) {
  for (int i = 0; i < 7; ++i) {
    xpt[i] = 20.0 * i;
    ypt[i] = i == 0 ? 10.0 : 100.0;
  }
  for (int i = 0; i < 6; ++i) b[i] = 1.0;
}

void BM_LaserListenScanCuttingWithCurves(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  auto& layer = reinterpret_cast<ST_MULTIL_TECGDATA*>(__GET_GLOBAL_G_TECHDATA())->MULTILTECHDATA[0];
  curve(layer.POWER_DATA.DPOWERXPT, layer.POWER_DATA.DPOWERYPT, layer.POWER_DATA.DPOWERB);
  curve(layer.POWER_DATA.DDUTYXPT, layer.POWER_DATA.DDUTYYPT, layer.POWER_DATA.DDUTYB);
  curve(layer.POWER_DATA.DFREXPT, layer.POWER_DATA.DFREYPT, layer.POWER_DATA.DFREB);
  layer.POWER_DATA.BOPENPOWERCTL = layer.POWER_DATA.BOPENDUTYCTL = layer.POWER_DATA.BOPENFRECTL = 1;
  put(__GET_GLOBAL_G_NTOOLNUM(), 1);
  put(__GET_GLOBAL_G_NCURCUTSTATE(), 1);
  put(__GET_GLOBAL_G_DCURCUTCMDSPEED(), 6.0);
  put(__GET_GLOBAL_G_BLASERPOWERONHMI(), 1);
  put(__GET_GLOBAL_G_BGAS_ENABLE(), 1);
  put(__GET_GLOBAL_G_NMAXPOWER(), 3000);
  put(__GET_GLOBAL_G_NPOWER(), 1500);
  put(__GET_GLOBAL_G_NPWMFREQ(), 5000);
  put(__GET_GLOBAL_G_NPWMDUTY(), 60.0);
  put(__GET_GLOBAL_G_BLASERCUTTINGENABLE(), 1);

  auto* listen = reinterpret_cast<FB_LASERLISTEN*>(seg.bytes() + PLC_LASER_PLACES::LASERLISTEN);
  FB_LASERLISTEN_init__(listen, 0);
  LREAL speed = 0.0;
  for (auto _ : state) {
    speed = speed >= 120.0 ? 0.0 : speed + 0.5;  // the path speed sweeps every curve segment
    put(__GET_GLOBAL_G_FIXYCURRENTSPEEDFILTER(), speed);
    FB_LASERLISTEN_body__(listen);
    clock.tick();
  }
  if (*__GET_GLOBAL_G_BOLASERENABLE() == 0) state.SkipWithError("the laser is not on");
}
BENCHMARK(BM_LaserListenScanCuttingWithCurves);

}  // namespace

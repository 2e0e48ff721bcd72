// One task-3 scan of the fly-cut laser with its queue kept full: an event every scan, each delayed
// by ten scans, so that every scan ages ten entries, takes one out into the pattern and records the
// event in the monitor. And one scan of the four process auxiliaries of the cutting container while a
// cut runs through its end zone with the pulse ramp.
#include <benchmark/benchmark.h>

#include <cstring>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/process/fly_laser.h"
#include "plc/program/process/process_aux.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

template <class T, class V>
void put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}
template <class T>
T get(const T* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void BM_FlyLaserScanFullQueue(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  put(__GET_GLOBAL_G_NTOOLNUM(), 5);
  put(__GET_GLOBAL_G_DCURPLCSTATE(), 1.0);
  put(__GET_GLOBAL_G_FFLYCUTCOMMUNICATIONCYCLE(), 9.5);
  auto* fly = static_cast<FB_VKT2000FLY_MICRO*>(::operator new(sizeof(FB_VKT2000FLY_MICRO)));
  std::memset(static_cast<void*>(fly), 0, sizeof *fly);
  FB_VKT2000FLY_MICRO_init__(fly, 0);
  UDINT on = 0, off = 0;
  DINT peak = 0;
  for (auto _ : state) {
    if (on == off) {
      put(__GET_GLOBAL_G_NIQTRLASERON_CNCPIN(), ++on);
      put(__GET_GLOBAL_G_NIQTRLASERONTIME_CNCPIN(), 100);
    } else {
      put(__GET_GLOBAL_G_NIQTRLASEROFF_CNCPIN(), ++off);
      put(__GET_GLOBAL_G_NIQTRLASEROFFTIME_CNCPIN(), 700);
    }
    FB_VKT2000FLY_MICRO_body__(fly);
    if (fly->FB_VKT3000PWM.NQUEUEDCOUNT.value > peak) peak = fly->FB_VKT3000PWM.NQUEUEDCOUNT.value;
    clock.tick();
  }
  if (state.iterations() > 20 && peak < 10) state.SkipWithError("the queue never filled");
  ::operator delete(fly);
}
BENCHMARK(BM_FlyLaserScanFullQueue);

void BM_ProcessAuxiliariesScanInTheEndZone(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  auto& layer = reinterpret_cast<ST_MULTIL_TECGDATA*>(__GET_GLOBAL_G_TECHDATA())->MULTILTECHDATA[0];
  layer.DIRECUT_CUTTING.NSLOWSTARTCUTENABLE = 1;
  layer.DIRECUT_CUTTING.DSLOWSTARTCUTDIS = 1.0e9;
  layer.DIRECUT_CUTTING.DSPEEDRATIO = 50.0;
  layer.DIRECUT_CUTTING.NCOOLTIME = 100;
  put(__GET_GLOBAL_G_NTOOLNUM(), 1);
  put(__GET_GLOBAL_G_FIXYCURRENTSPEEDFILTER(), 0.001);
  put(__GET_GLOBAL_G_BPREFECTENDCUTCONTROLOPEN(), 1);
  put(__GET_GLOBAL_G_BOPENCLEANAFTERPIERC(), 1);
  put(__GET_GLOBAL_G_BNLAYERSTARTSTATE(), 500);
  put(__GET_GLOBAL_G_NLAYERSTARTSTATETEST(), 500);
  put(__GET_GLOBAL_G_BIPERFECTENDCUTENABLEM62P9(), 1);
  FB_COOL cool{};
  FB_PROCESSENDSIGNALCONTROL end{};
  FB_SLOWSTARTANDENDCUT slow{};
  FB_CLEANAFTERPIERC clean{};
  FB_COOL_init__(&cool, 0);
  FB_PROCESSENDSIGNALCONTROL_init__(&end, 0);
  FB_SLOWSTARTANDENDCUT_init__(&slow, 0);
  FB_CLEANAFTERPIERC_init__(&clean, 0);
  int n = 0;
  for (auto _ : state) {
    if (++n % 200 == 0) put(__GET_GLOBAL_G_BCOOLM(), 1);  // a cooling pause now and then
    FB_COOL_body__(&cool);
    FB_PROCESSENDSIGNALCONTROL_body__(&end);
    FB_SLOWSTARTANDENDCUT_body__(&slow);
    FB_CLEANAFTERPIERC_body__(&clean);
    clock.tick();
  }
  if (state.iterations() > 100 && get(__GET_GLOBAL_G_SLOWSTARTENDCUTSTATE()) != 20)
    state.SkipWithError("not in the end zone");
}
BENCHMARK(BM_ProcessAuxiliariesScanInTheEndZone);

}  // namespace

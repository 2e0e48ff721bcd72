// One scan of the cutting container in four situations: idle, a start waiting for following
// (state 425), cutting with the following monitor (500) and a leapfrog end waiting for the rapid
// move (415). The instance is set into the state; nothing answers, so it stays there.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/process/cutting_listen.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

template <class T, class V>
void put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}

void scan_in(benchmark::State& state, INT start, INT end) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  put(__GET_GLOBAL_G_NTOOLNUM(), 1);
  put(__GET_GLOBAL_G_NTOOLNUMPREVM101(), 1);
  put(__GET_GLOBAL_G_DIG00TIME_REM(), 5.0);
  put(__GET_GLOBAL_G_FZAXISHEIGHT(), 1.0);
  put(__GET_GLOBAL_G_BGAS_ENABLE(), 1);
  ST_TECHDATAH& layer = *__GET_GLOBAL_CURUSELAYEROBJ();
  layer.DIRECUT_CUTTING.FCUTTING_HEIGHT = 1.0;
  layer.DIRECUT_CUTTING.FCUTTING_SPEED = 6.0;
  reinterpret_cast<AXIS_REF*>(__GET_GLOBAL_AXIS_Z())->NCTOPLC.AXISSTATE = start == 500 ? 9 : 2;
  reinterpret_cast<MC_MOVEFOLLOWIN2*>(__GET_GLOBAL_G_ZFOLLOWIN())->DONE.value = 1;

  std::unique_ptr<FB_CUTTINGLISTEN> cl(static_cast<FB_CUTTINGLISTEN*>(::operator new(sizeof(FB_CUTTINGLISTEN))));
  std::memset(static_cast<void*>(cl.get()), 0, sizeof(FB_CUTTINGLISTEN));
  FB_CUTTINGLISTEN_init__(cl.get(), 0);
  FB_PROCESSFOLLWOCUTHIGHTPOWER& f = cl->FBPROCESSFOLLOWCUTHIGHTPOWER;
  f.NLAYERSTARTSTATE.value = start;
  f.NLAYERENDSTATE.value = end;
  for (auto _ : state) {
    FB_CUTTINGLISTEN_body__(cl.get());
    clock.tick();
  }
  if (f.NLAYERSTARTSTATE.value != start || f.NLAYERENDSTATE.value != end) state.SkipWithError("left the state");
}

void BM_CuttingListenIdle(benchmark::State& state) { scan_in(state, 0, 0); }
void BM_CuttingListenStartWaitingForFollowing(benchmark::State& state) { scan_in(state, 425, 0); }
void BM_CuttingListenCutting(benchmark::State& state) { scan_in(state, 500, 0); }
void BM_CuttingListenLeapfrogEnd(benchmark::State& state) { scan_in(state, 0, 415); }
BENCHMARK(BM_CuttingListenIdle);
BENCHMARK(BM_CuttingListenStartWaitingForFollowing);
BENCHMARK(BM_CuttingListenCutting);
BENCHMARK(BM_CuttingListenLeapfrogEnd);

}  // namespace

// Cost of the alarm table's writers in one main scan (NC alarms, machine alarms with the general
// axes, the laser shut-off) and of the clearing scan, on a segment over plain memory. Every group
// and guard is on, all 30 slaves counted with some down, gas and axis alarms come and go, so every
// row runs. The goal is under 10 µs for the main-scan three and for the clearing scan, with nothing
// allocated.
#include <benchmark/benchmark.h>

#include <cstring>

#include "plc/program/alarm/alarm_clearing.h"
#include "plc/program/alarm/machine_alarms.h"
#include "plc/program/alarm/nc_alarms.h"
#include "plc/program/process/laser.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

template <class B>
B* make(void (*init)(B*, BOOL)) {
  B* b = static_cast<B*>(::operator new(sizeof(B)));
  std::memset(static_cast<void*>(b), 0, sizeof(B));
  init(b, 0);
  return b;
}

void MainScanAlarms(benchmark::State& state) {
  SegmentBuffer seg;
  config_init__();
  auto* nc = make(FB_NCALARMHANDLE_init__);
  auto* machine = make(FB_ALARMHANDLE_init__);
  auto* shutoff = make(FB_ALARMCLOSELASER_init__);
  *__GET_GLOBAL_G_NFAXISCONTROLTYPE() = 2;
  *__GET_GLOBAL_G_NMACHINETYPE() = 1;
  *__GET_GLOBAL_G_BFLYCUTSLAVEAXISOPEN() = 1;
  *__GET_GLOBAL_G_BAXISOPEN() = 1;
  *__GET_GLOBAL_G_BSWINGAXISOPEN() = 1;
  *__GET_GLOBAL_G_TABLE_MODLE() = 3;
  *__GET_GLOBAL_G_BSWITCHTABLEOPEN() = 1;
  *__GET_GLOBAL_G_NSLAVENUMS() = 30;
  for (int i = 0; i < 11; ++i) __GET_GLOBAL_G_BOPENAXISCONTROLARR()->table[i] = 1;
  *__GET_GLOBAL_G_BOAIRVALVE() = 1;
  *__GET_GLOBAL_G_BOOXYGENVALVE() = 1;
  BOOL* signals[] = {__GET_GLOBAL_G_BAIRPRESSUREALARM(), __GET_GLOBAL_G_BOXYGENMAXPRESSUREALARM(),
                     __GET_GLOBAL_G_BZFOLLOWWARNING(), __GET_GLOBAL_G_BUSERDEFINEALARM7(),
                     __GET_GLOBAL_G_BPIERCINGHEIGHTALARM(), __GET_GLOBAL_G_BBAROCEPTORALARM2()};
  ST_COMMUNICATIONCHECK& check = *__GET_GLOBAL_G_BCOMMUNICATIONCHECK();
  uint32_t period = 0;
  for (auto _ : state) {
    if (period % 16 == 0) {
      for (BOOL* s : signals) *s = !*s;
      check.SLAVESTATEOP[period / 16 % 30] = !check.SLAVESTATEOP[period / 16 % 30];
      __GET_GLOBAL_G_ZMOVEREL()->ERRORID.value = static_cast<USINT>(period / 16 % 3 * 10);
      __GET_GLOBAL_AXIS_Z()->NCTOPLC.ERRORCODE = static_cast<int32_t>(period / 16 % 4);
      *__GET_GLOBAL_G_NHIGHTWAITALARM() = static_cast<INT>(period / 16 % 6);
    }
    FB_NCALARMHANDLE_body__(nc);
    FB_ALARMHANDLE_body__(machine);
    FB_ALARMCLOSELASER_body__(shutoff);
    updateTime();
    ++period;
    benchmark::ClobberMemory();
  }
  ::operator delete(nc);
  ::operator delete(machine);
  ::operator delete(shutoff);
}
BENCHMARK(MainScanAlarms);

void ClearingScan(benchmark::State& state) {
  SegmentBuffer seg;
  config_init__();
  auto* clear = make(FB_CLEARNCALARM_init__);
  for (auto _ : state) {
    clear->NCLEARSTATE.value = CLEAR_TABLE;
    FB_CLEARNCALARM_body__(clear);
    updateTime();
    benchmark::ClobberMemory();
  }
  ::operator delete(clear);
}
BENCHMARK(ClearingScan);

}  // namespace

// Cost of the input, signal-tower and laser-dot blocks in one PLC period, on a segment over plain
// memory: the filter and the dot (task 1), the signal, home and tower blocks (task 2). Every contact
// toggles now and then, the lamps flash and the dot sequence runs, so the timers and the writes work.
// The goal is well under 5 µs for the five together, with nothing allocated.
#include <benchmark/benchmark.h>

#include "plc/program/machine/input_signals.h"
#include "plc/program/machine/run_frame_laser_dot.h"
#include "plc/program/machine/signal_tower.h"
#include "plc/program/machine/tests/block_places.h"
#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

void FiveBlocksOnePeriod(benchmark::State& state) {
  SegmentBuffer seg;
  auto* filter = &seg.record<FB_IOINPUTFILTER>(kIoInputFilterAt);
  auto* signals = &seg.record<FB_HARDSINGALHANDLE>(kHardSignalHandleAt);
  auto* homes = &seg.record<FB_HOMESIGNALCHECK>(kHomeSignalCheckAt);
  auto* tower = &seg.record<FB_TRICOLOURLIGHT>(kTricolourLightAt);
  auto* dot = &seg.record<FB_RUNFRAMELASERDOT>(kRunFrameLaserDotAt);
  FB_IOINPUTFILTER_init__(filter, 0);
  FB_HARDSINGALHANDLE_init__(signals, 0);
  FB_HOMESIGNALCHECK_init__(homes, 0);
  FB_TRICOLOURLIGHT_init__(tower, 0);
  FB_RUNFRAMELASERDOT_init__(dot, 0);
  set(__GET_GLOBAL_G_NFILTERTIMEHMI(), 10.0);
  *__GET_GLOBAL_G_BOREDLIGHT() = *__GET_GLOBAL_G_BREDLIGHTFLASHENABLE() = 1;
  *__GET_GLOBAL_G_FREDLIGHTONTIME() = *__GET_GLOBAL_G_FREDLIGHTOFFTIME() = 20;
  *__GET_GLOBAL_G_BOGREENLIGHT() = 1;
  *__GET_GLOBAL_G_BZABSDONE() = *__GET_GLOBAL_G_BZLIFTINGDONE() = 1;
  CNC_MCONTROL* m = __GET_GLOBAL_M();

  BOOL* contacts[] = {__GET_GLOBAL_G_BIZAXISPOSLIMIT(), __GET_GLOBAL_G_BICONTROLPANELEMERGENCYSTOP(),
                      __GET_GLOBAL_G_BIXAXISHOMESIGNAL(), __GET_GLOBAL_G_BIGRATINGALARM1()};
  uint32_t period = 0;
  for (auto _ : state) {
    if (period % 16 == 0)
      for (BOOL* c : contacts) *c = !*c;
    if (period % 200 == 0) {  // dot on, then off
      m->PARAMETER_P[64] = (period / 200) % 2 ? 2.0 : 1.0;
      m->ENABLE[64] = 1;
    }
    FB_IOINPUTFILTER_body__(filter);
    FB_RUNFRAMELASERDOT_body__(dot);
    FB_HARDSINGALHANDLE_body__(signals);
    FB_HOMESIGNALCHECK_body__(homes);
    FB_TRICOLOURLIGHT_body__(tower);
    updateTime();
    ++period;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FiveBlocksOnePeriod);

}  // namespace

// One PLC period of the three programs as the module links them, the blocks not built yet being
// placeholders: the one-scan flags, the overrides, the containers, the emergency stop and the ring.
#include <benchmark/benchmark.h>

#include "plc/program/programs.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_program_bodies.h"
#include "segment_buffer.h"

namespace {

void BM_OnePeriodOfTheThreePrograms(benchmark::State& state) {
  SegmentBuffer seg(0);
  config_init__();
  auto* prg = reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1);
  auto* ext = reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2);
  auto* cncpin = reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3);
  const LREAL mode = 2.0;
  std::memcpy(__GET_GLOBAL_G_DCURMODE(), &mode, sizeof mode);
  int16_t state_number = 0;
  for (auto _ : state) {
    // Every period a command, a toggling emergency stop and a new sequence state.
    *__GET_GLOBAL_G_BPLCSTART() = 1;
    *__GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP() ^= 1;
    *__GET_GLOBAL_G_NHPOWERSTATE() = ++state_number;
    PRG_Q7MVERSION2_body__(prg);
    PRG_CNCPIN_body__(cncpin);
    PRG_Q7MVERSION2EXT_body__(ext);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OnePeriodOfTheThreePrograms);

}  // namespace

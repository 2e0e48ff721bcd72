// One task-3 scan of the gantry block and one main scan of the drive blocks (monitor, control with
// its three drives, power check), powered and stepping on, on a PLC memory segment at its start state.
#include <benchmark/benchmark.h>

#include <cstring>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/auxiliary/auxiliary_listen.h"
#include "plc/program/axis/gantry.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

template <class B>
B* initialised(void (*init)(B*, BOOL)) {
  static B block;
  std::memset(static_cast<void*>(&block), 0, sizeof block);
  init(&block, 0);
  return &block;
}

void BM_GantryAndDriveBlocksOneScan(benchmark::State& state) {
  SegmentBuffer seg;
  config_init__();
  ScanClock clock;
  FB_GANTRYLISTEN* gantry = initialised(FB_GANTRYLISTEN_init__);
  FB_AUXILIARYLISTEN* aux = initialised(FB_AUXILIARYLISTEN_init__);
  *__GET_GLOBAL_G_BALLAXISPOWER() = 1;
  *__GET_GLOBAL_G_BGANTRYCALENABLE() = 1;
  *__GET_GLOBAL_G_NISTATUSWORD_X() = 7;
  *__GET_GLOBAL_G_NISTATUSWORD_Y() = 7;
  *__GET_GLOBAL_G_NISTATUSWORD_Y1() = 7;
  const double scale = 0.001;
  std::memcpy(__GET_GLOBAL_G_DYAXISOUTPUT_SCALE(), &scale, sizeof scale);
  double cmd = 0.0;
  for (auto _ : state) {
    cmd += 10.0;
    std::memcpy(__GET_GLOBAL_G_FIMOTIONPOSCMD(), &cmd, sizeof cmd);
    FB_GANTRYLISTEN_body__(gantry);
    FB_SERVOMONITOR_body__(&aux->SERVOMONITOR);
    FB_SERVOCONTROL_body__(&aux->SERVOCONTROL);
    FB_AXISENABLEJUDGE_body__(&aux->AXISENABLEJUDGE);
    clock.tick();
  }
}
BENCHMARK(BM_GantryAndDriveBlocksOneScan);

}  // namespace

// One main scan of the fly-cut supervisor with its executor running every instance body, against
// an NC memory segment that nothing consumes, while the slave is coupled and the line runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "nc/NC_shm.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/tests/plc_scan.h"
#include "plc/program/flycut/FB_FLYCUTLINSTEN.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

struct Bench {
  SegmentBuffer seg;
  ScanClock clock;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  FB_FLYCUTLINSTEN* fly = static_cast<FB_FLYCUTLINSTEN*>(std::calloc(1, sizeof(FB_FLYCUTLINSTEN)));
  Bench() {
    NcShmem = nc;
    config_init__();
    NA_Axis_FlyCutMaster = 6;
    NA_Axis_FlyCutSlave = 7;
    NA_Axis_FlyCutLoad = 8;
    NA_g_BAxis = 9;
    NA_g_X1Axis = 10;
    FB_FLYCUTLINSTEN_init__(fly, 0);
    nc->Axis[6].NcToPlc.iState[NTP_AxisState] = 7;
    for (int a = 7; a <= 9; ++a) nc->Axis[a].NcToPlc.iState[NTP_AxisState] = 8;
    *__GET_GLOBAL_G_BFLYCUTPOWERENABLE() = 1;
    *__GET_GLOBAL_G_BFLYCUTMASTERVELEXECUTE() = 1;
    *__GET_GLOBAL_G_BFLYCUTGEARINEXECUTE() = 1;
  }
  ~Bench() {
    NcShmem = nullptr;
    NA_Axis_FlyCutMaster = NA_Axis_FlyCutSlave = NA_Axis_FlyCutLoad = NA_g_BAxis = NA_g_X1Axis = 100;
    std::free(fly);
    std::free(nc);
  }
};

void BM_FlyCutListenCoupled(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    FB_FLYCUTLINSTEN_body__(b.fly);
    b.clock.tick();
  }
}
BENCHMARK(BM_FlyCutListenCoupled);

}  // namespace


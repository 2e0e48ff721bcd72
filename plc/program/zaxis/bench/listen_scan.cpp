// One main scan of the Z container with its executor running the 24 instance bodies, against an NC
// memory segment that nothing consumes: Z standing idle, and Z following with a follow-in held and
// the path coordinate moving.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "nc/NC_shm.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/tests/plc_scan.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

constexpr int kZ = 3;

struct Bench {
  SegmentBuffer seg;
  ScanClock clock;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  FB_ZAXISLISTEN* z = static_cast<FB_ZAXISLISTEN*>(std::calloc(1, sizeof(FB_ZAXISLISTEN)));
  Bench(int32_t axis_state) {
    NcShmem = nc;
    config_init__();
    NA_Axis_Z = kZ;
    FB_ZAXISLISTEN_init__(z, 0);
    nc->Axis[kZ].NcToPlc.iState[NTP_AxisState] = axis_state;
    *__GET_GLOBAL_G_ZPOWERENABLE() = 1;
  }
  ~Bench() {
    NcShmem = nullptr;
    NA_Axis_Z = 100;
    std::free(z);
    std::free(nc);
  }
};

void BM_ZAxisListenIdle(benchmark::State& state) {
  Bench b(2);
  for (auto _ : state) {
    FB_ZAXISLISTEN_body__(b.z);
    b.clock.tick();
  }
}
BENCHMARK(BM_ZAxisListenIdle);

void BM_ZAxisListenFollowing(benchmark::State& state) {
  Bench b(9);
  *__GET_GLOBAL_G_BZFOLLOWEXECUTE() = 1;
  double coord = 0.0;
  for (auto _ : state) {
    coord += 0.01;
    std::memcpy(__GET_GLOBAL_G_FIZFOLLOWCOORD(), &coord, sizeof coord);
    FB_ZAXISLISTEN_body__(b.z);
    b.clock.tick();
  }
}
BENCHMARK(BM_ZAxisListenFollowing);

}  // namespace

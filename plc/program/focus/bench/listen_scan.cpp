// One main scan of the focus container: the servo focus axis with its executor running the eight
// instance bodies against an NC memory segment that nothing consumes, and the BS06K analog head
// answering a request every 200 scans.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "nc/NC_shm.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/tests/plc_scan.h"
#include "plc/program/focus/FB_FAXISLISTEN.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

constexpr int kF = 4;

struct Bench {
  SegmentBuffer seg;
  ScanClock clock;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  FB_FAXISLISTEN* f = static_cast<FB_FAXISLISTEN*>(std::calloc(1, sizeof(FB_FAXISLISTEN)));
  explicit Bench(INT type) {
    NcShmem = nc;
    config_init__();
    NA_g_FAxis = kF;
    FB_FAXISLISTEN_init__(f, 0);
    nc->Axis[kF].NcToPlc.iState[NTP_AxisState] = 2;
    *__GET_GLOBAL_G_NFAXISCONTROLTYPE() = type;
    *__GET_GLOBAL_G_BOFHOMEDONE() = 1;
    *__GET_GLOBAL_G_BFPOWERENABLE() = 1;
  }
  ~Bench() {
    NcShmem = nullptr;
    NA_g_FAxis = 100;
    std::free(f);
    std::free(nc);
  }
  void scan(benchmark::State& state) {
    long n = 0;
    for (auto _ : state) {
      if (++n % 200 == 0) {
        const LREAL target = static_cast<LREAL>(n % 7);
        std::memcpy(__GET_GLOBAL_G_DZOOMPOSITION(), &target, sizeof target);
        *__GET_GLOBAL_G_BFOCUSENABLE() = 1;
      }
      FB_FAXISLISTEN_body__(f);
      clock.tick();
    }
  }
};

void BM_FocusListenServo(benchmark::State& state) {
  Bench b(2);
  b.scan(state);
}
BENCHMARK(BM_FocusListenServo);

void BM_FocusListenAnalogHead(benchmark::State& state) {
  Bench b(10);
  b.scan(state);
}
BENCHMARK(BM_FocusListenAnalogHead);

}  // namespace

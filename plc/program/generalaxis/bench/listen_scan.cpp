// One main scan of the general-axis container with all ten axes configured and powered, standing
// idle, plus one scan of the swing-axis container, against an NC memory segment that nothing
// consumes (the two together are meant to stay under 10 us).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "nc/NC_shm.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/tests/plc_scan.h"
#include "plc/program/blocks/FB_GENERALAXISLISTEN.h"
#include "plc/program/blocks/FB_SWINGAXISLISTEN.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

struct Bench {
  SegmentBuffer seg;
  ScanClock clock;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  FB_GENERALAXISLISTEN* general = static_cast<FB_GENERALAXISLISTEN*>(std::calloc(1, sizeof(FB_GENERALAXISLISTEN)));
  FB_SWINGAXISLISTEN* swing = static_cast<FB_SWINGAXISLISTEN*>(std::calloc(1, sizeof(FB_SWINGAXISLISTEN)));
  Bench() {
    NcShmem = nc;
    config_init__();
    int* params[] = {&NA_g_GeneralAxis0, &NA_g_GeneralAxis1, &NA_g_GeneralAxis2, &NA_g_GeneralAxis3,
                     &NA_g_GeneralAxis4, &NA_g_GeneralAxis5, &NA_g_GeneralAxis6, &NA_g_GeneralAxis7,
                     &NA_g_GeneralAxis8, &NA_g_GeneralAxis9};
    for (int i = 0; i < kGeneralAxes; ++i) {
      *params[i] = i;
      nc->Axis[i].NcToPlc.iState[NTP_AxisState] = 2;
      __GET_GLOBAL_G_BOPENAXISCONTROLARR()->table[i] = 1;
      __GET_GLOBAL_G_BAXISPOWERENABLEARR()->table[i] = 1;
    }
    NA_g_SwingAxis = 10;
    nc->Axis[10].NcToPlc.iState[NTP_AxisState] = 2;
    *__GET_GLOBAL_G_BSWINGAXIS_ENABLE() = 1;
    FB_GENERALAXISLISTEN_init__(general, 0);
    FB_SWINGAXISLISTEN_init__(swing, 0);
  }
  ~Bench() {
    NcShmem = nullptr;
    std::free(swing);
    std::free(general);
    std::free(nc);
  }
};

void BM_GeneralAndSwingAxesIdle(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    FB_GENERALAXISLISTEN_body__(b.general);
    FB_SWINGAXISLISTEN_body__(b.swing);
    b.clock.tick();
  }
}
BENCHMARK(BM_GeneralAndSwingAxesIdle);

}  // namespace

// One main scan of the focus container: the servo focus axis with its executor running the eight
// instance bodies against an NC memory segment that nothing consumes, the BS06K analog head, and the
// BS12KE fieldbus head with every alarm row raised and its climate alarms; a request every 200 scans.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <initializer_list>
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
  // between_scans: what the devices do between two scans.
  void scan(benchmark::State& state, void (*between_scans)() = nullptr) {
    long n = 0;
    for (auto _ : state) {
      if (between_scans) between_scans();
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

// The BS12KE head reports the set-point back at once; all its fault bits and error words are set.
void BM_FocusListenFieldbusHeadAllAlarms(benchmark::State& state) {
  Bench b(12);
  *__GET_GLOBAL_G_NIBS12KECOERRCODE() = 1;
  *__GET_GLOBAL_G_NIBS12KFOCUSMOTORERRORCODE() = 1;
  for (BOOL* bit : {__GET_GLOBAL_G_BIBS12KELENSE(), __GET_GLOBAL_G_BIBS12KEBODY(), __GET_GLOBAL_G_BIBS12KEERR_RS485(),
                    __GET_GLOBAL_G_BIBS12KEERR_UP(), __GET_GLOBAL_G_BIBS12KEERR_DOWN(), __GET_GLOBAL_G_BIBS12KEERR_FCS(),
                    __GET_GLOBAL_G_BIBS12KEERR_COL(), __GET_GLOBAL_G_BIBS12KEERR_CAV(), __GET_GLOBAL_G_BIBS12KEERR_CUT(),
                    __GET_GLOBAL_G_BIBS12KELINK_UP(), __GET_GLOBAL_G_BIBS12KELINK_DOWN(),
                    __GET_GLOBAL_G_BIBS12KELINK_FCS(), __GET_GLOBAL_G_BIBS12KELINK_COL(),
                    __GET_GLOBAL_G_BIBS12KELINK_CAV(), __GET_GLOBAL_G_BIBS12KELINK_CUT(),
                    __GET_GLOBAL_G_BBSKEPROTECTLENSTEMPERALARMENABLE()})
    *bit = 1;
  b.scan(state, [] { *__GET_GLOBAL_G_NIBS12KACTUALFOCUS() = *__GET_GLOBAL_G_NOPOSITIONSETFOCUS(); });
}
BENCHMARK(BM_FocusListenFieldbusHeadAllAlarms);

}  // namespace

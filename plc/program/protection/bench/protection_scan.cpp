// One main scan of the Z protections and the edge finding while searches run: the five top blocks
// (edge points, auto crop and off-board crop each searching, the run-frame protection watching, the
// sheet-edge protection on in both instances) and the Z container's table soft limit and nozzle-change
// test. The scan must not allocate: operator new is counted over the timed loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/protection/find_edge.h"
#include "plc/program/protection/protection.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counted, then served as the library's own operator new serves it (its operator delete frees).
__attribute__((noinline)) void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

namespace {

template <class T, class V>
void put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}

template <class B>
struct Owned {
  B* b = static_cast<B*>(std::calloc(1, sizeof(B)));
  explicit Owned(void (*init)(B*, BOOL)) { init(b, 0); }
  ~Owned() { std::free(b); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

// Z following at 1.0 over an exchange table, the program running at XY speed 20.0.
void machine_following() {
  config_init__();
  NA_Axis_Z = 100;  // no NC axis: the blocks read AXIS_Z's mirror only
  AXIS_REF& z = *__GET_GLOBAL_AXIS_Z();
  z.NCTOPLC.AXISSTATE = 9;
  z.NCTOPLC.HOMINGSTATE = 1;
  z.NCTOPLC.ACTPOS = -5.0;
  put(__GET_GLOBAL_G_FZFOLLOWHEIGHT(), 1.0);
  put(__GET_GLOBAL_G_DFOLLOWHEIGHTM(), 1.0);
  put(__GET_GLOBAL_G_FZAXISHEIGHT(), 1.0);
  put(__GET_GLOBAL_G_FZCOORDINATE(), -5.0);
  put(__GET_GLOBAL_G_DCURPLCSTATE(), 1.0);
  put(__GET_GLOBAL_G_FIXYCURRENTSPEEDFILTER(), 20.0);
  put(__GET_GLOBAL_G_FLIFTCOORD(), -2.0);
  put(__GET_GLOBAL_G_TABLE_MODLE(), 6);
  put(__GET_GLOBAL_G_BHIGHTTABLEF_INPLACE(), 1);
  put(__GET_GLOBAL_G_BSWITCHTABLEOPEN(), 1);
  put(__GET_GLOBAL_G_BOPENZAIXSSOFTLIMIT(), 1);
  put(__GET_GLOBAL_G_NZENDSENSOR(), 50000u);
  put(__GET_GLOBAL_G_NIZSENSORVALUE(), 60500u);  // nozzle off: the test arms
}

void BM_ProtectionsAndEdgeSearchesScan(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  machine_following();
  Owned<FB_AUTOPARALLE> points(FB_AUTOPARALLE_init__);
  Owned<FB_AUTOCROP> crop(FB_AUTOCROP_init__);
  Owned<FB_OFFBOARDCROP> off_board(FB_OFFBOARDCROP_init__);
  Owned<FB_RUNFRAMEPROTECTION> run_frame(FB_RUNFRAMEPROTECTION_init__);
  Owned<FB_EDGEPROTECTION> trigger_randf(FB_EDGEPROTECTION_init__);
  Owned<FB_EDGEPROTECTION> edge(FB_EDGEPROTECTION_init__);
  Owned<FB_ZAXISNEGSOFTLIMIT> soft_limit(FB_ZAXISNEGSOFTLIMIT_init__);
  Owned<FB_NOZZLEREPLACETEST> nozzle(FB_NOZZLEREPLACETEST_init__);
  for (FB_EDGEPROTECTION* e : {trigger_randf.b, edge.b}) {
    e->BOPENEDGEPROTECTION.value = 1;
    put(&e->DEDGEPROTECTIONBORDER.value, 2.0);
  }

  // M114 P1 Q2.0, M113 P2.0, M142 H1 P2.0 and the run frame with its protection.
  put(__GET_GLOBAL_G_NAUTOFINDEDGEPOINTNUM(), 1);
  put(__GET_GLOBAL_G_DAUTOFINDEDGEBORDER(), 2.0);
  put(__GET_GLOBAL_G_BAUTOFINDEDGEENABLE(), 1);
  put(__GET_GLOBAL_G_DBODER(), 2.0);
  put(__GET_GLOBAL_G_AUTOCROPTRIG(), 1);
  put(__GET_GLOBAL_G_FOCUTTINGSPEED(), 1000.0);
  put(__GET_GLOBAL_G_DBORDERFORCUTEDGE(), 2.0);
  put(__GET_GLOBAL_G_OFFBOARDCROPFINDEAGEA(), 1);
  put(__GET_GLOBAL_G_BRUNFRAMESTATUSFB(), 1);
  put(__GET_GLOBAL_G_BRUNFRAMEPROTCTENABLE(), 1);

  LREAL gap = 1.0;
  const auto scan = [&] {
    gap = gap > 1.0 ? 0.98 : 1.02;  // the sheet's surface under the head, no edge
    put(__GET_GLOBAL_G_FZAXISHEIGHT(), gap);
    FB_ZAXISNEGSOFTLIMIT_body__(soft_limit.b);
    FB_NOZZLEREPLACETEST_body__(nozzle.b);
    FB_RUNFRAMEPROTECTION_body__(run_frame.b);
    FB_EDGEPROTECTION_body__(trigger_randf.b);
    FB_AUTOPARALLE_body__(points.b);
    FB_AUTOCROP_body__(crop.b);
    FB_OFFBOARDCROP_body__(off_board.b);
    FB_EDGEPROTECTION_body__(edge.b);
    clock.tick();
  };
  for (int i = 0; i < 20; ++i) scan();
  const auto searching = [&] {
    return points.b->FINDEDGE.EXECUTE.value && crop.b->FINDEDGE.EXECUTE.value && off_board.b->FINDEDGE.EXECUTE.value &&
           run_frame.b->RUNFRAMESTATE.value == 10;
  };
  if (!searching()) {
    state.SkipWithError("the searches did not start");
    return;
  }

  const long before = allocations.load();
  for (auto _ : state) scan();
  if (allocations.load() != before) state.SkipWithError("the scan allocated");
  if (!searching()) state.SkipWithError("a search ended during the run");
}
BENCHMARK(BM_ProtectionsAndEdgeSearchesScan);

}  // namespace

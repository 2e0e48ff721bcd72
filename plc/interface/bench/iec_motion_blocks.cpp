// One scan of every global motion block instance of the configuration, idle and polling, on a
// PLC memory segment initialised as at start, against the NC kernel core's segment.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "global_table.h"
#include "plc/interface/iec_motion_blocks.h"
#include "plc/interface/tests/motion/motion_support.h"
#include "plc/runtime/config_init.h"
#include "segment_buffer.h"

namespace {

struct Scan {
  void (*body)(void*);
  void* instance;
};

std::vector<Scan> global_motion_instances() {
  struct Body {
    const char* type;
    void (*body)(void*);
  };
  static const Body bodies[] = {
#define BODY_OF(B) {#B, [](void* p) { B##_body__(static_cast<B*>(p)); }},
      PLC_MOTION_BLOCK_TYPES(BODY_OF)
#undef BODY_OF
  };
  std::vector<Scan> scans;
  for (const GlobalRow& r : configuration_rows())
    if (r.kind == GlobalRow::block)
      for (const Body& b : bodies)
        if (std::strcmp(b.type, r.type) == 0) scans.push_back({b.body, const_cast<void*>(r.get())});
  return scans;
}

void BM_GlobalMotionInstancesOneScan(benchmark::State& state) {
  SegmentBuffer seg;
  config_init__();
  KernelScan kernel(1);
  const std::vector<Scan> scans = global_motion_instances();
  if (scans.size() != 139) state.SkipWithError("expected the 139 global motion instances");
  for (auto _ : state)
    for (const Scan& s : scans) s.body(s.instance);
  state.counters["instances"] = static_cast<double>(scans.size());
}
BENCHMARK(BM_GlobalMotionInstancesOneScan)->Unit(benchmark::kMicrosecond);

}  // namespace

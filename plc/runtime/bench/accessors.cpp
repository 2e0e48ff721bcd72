// Cost of a program's guarded write to a global and of a read through a block's reference.
#include <benchmark/benchmark.h>

#include <vector>

#include "plc/runtime/configuration0.h"

namespace {

struct Bound {
  std::vector<uint64_t> storage = std::vector<uint64_t>((PLC_SEGMENT_BYTES + 7) / 8);
  __IEC_LREAL_p ref{};
  Bound() {
    plc_bind_segment(storage.data());
    configuration0_bind();
    ref.value = SegmentRef<LREAL>::of(__GET_GLOBAL_G_DVERSION());
  }
};

void GuardedWrite(benchmark::State& state) {
  Bound b;
  double v = 0.0;
  for (auto _ : state) {
    PLC_SET_GLOBAL(G_DVERSION, b.ref, v);
    v += 1.0;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(GuardedWrite);

void ReadThroughReference(benchmark::State& state) {
  Bound b;
  for (auto _ : state) benchmark::DoNotOptimize(*b.ref.value);
}
BENCHMARK(ReadThroughReference);

}  // namespace

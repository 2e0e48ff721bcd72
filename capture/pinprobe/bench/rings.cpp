// One period of the pinprobe producer with both rings on and a consumer that keeps up. Fails when
// the period allocates.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "capture/pinprobe/getCNCInfoMod.h"
#include "capture/tests/support/fake_hal_memory.h"
#include "nc/bench/alloc_counter.h"

namespace {

uint32_t g_pins[2];
bool Lookup(uint32_t offsets[2]) {
  offsets[0] = g_pins[0];
  offsets[1] = g_pins[1];
  return true;
}

void BM_PinprobeBothRings(benchmark::State& state) {
  std::unique_ptr<pinprobe::SEGMOD_MOMERY> mem(new pinprobe::SEGMOD_MOMERY);
  std::memset(mem.get(), 0, sizeof(pinprobe::SEGMOD_MOMERY));
  FakeHalMemory hal;
  g_pins[0] = hal.pin(1.0);
  g_pins[1] = hal.pin(2.0);
  hal.link(g_pins[1], hal.signal(hal.value(3.0)));
  pinprobe::Probe probe;
  probe.mem = mem.get();
  probe.hal = hal.view();
  probe.lookup = Lookup;
  pinprobe::pinprobeStart(probe);
  mem->scopereadFlag = 1;
  pinprobe::unitHandler(probe);  // the one-time lookup
  const long before = g_allocations.load();
  for (auto _ : state) {
    pinprobe::unitHandler(probe);
    for (auto& ring : mem->scopecom) ring.readindex = ring.writeindex;  // the consumer keeps up
    benchmark::ClobberMemory();
  }
  check_no_allocation(state, before);
}
BENCHMARK(BM_PinprobeBothRings);

}  // namespace

// One nc-controller call as the 1 ms thread sees it: between two calls a period of other work has
// gone through the caches. Each iteration first writes over a buffer, then times the call alone:
// 64 MB, more than the last-level cache, so every record the cycle touches comes from memory
// again; or 1 MB, the core's own caches only, as when the other threads of the period ran on the
// same core while the shared cache kept the records. The pin values sit one to a cache line, as the HAL gives each pin (or signal) its own
// record, instead of the fixture's packed block. Reports the median call (median_us) and its share per axis (per_axis_ns) next to the
// targets of the real-time side; the HAL's own timing under the real thread is sim/hal-timing.sh.
// Fails when the cycle allocates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "nc/bench/alloc_counter.h"
#include "nc/bench/channel_machine.h"
#include "nc/tests/nc_channel_fixture.h"

namespace {

// A buffer of `mb` megabytes written over, one write per cache line.
class Evictor {
 public:
  explicit Evictor(int mb) : buf_(static_cast<size_t>(mb) << 20) {}
  void run() {
    for (size_t i = 0; i < buf_.size(); i += 64) buf_[i] = static_cast<uint8_t>(buf_[i] + 1);
    benchmark::ClobberMemory();
  }

 private:
  std::vector<uint8_t> buf_;
};

// Times of the iterations, kept without allocating inside the timed loop.
class CallTimes {
 public:
  static constexpr int kMax = 4096;
  void add(double s) {
    if (n_ < kMax) t_[n_++] = s;
  }
  double median() {
    if (n_ == 0) return 0.0;
    std::nth_element(t_, t_ + n_ / 2, t_ + n_);
    return t_[n_ / 2];
  }

 private:
  double t_[kMax];
  int n_ = 0;
};

// Moves every pin value of the kernel's pin table into a cache line of its own, keeping its value.
class HalLikePins {
 public:
  HalLikePins() : table_(*g_NC.pin) {
    constexpr size_t kAxisPins = sizeof(NC_Pin_axis_t) / sizeof(void *);
    constexpr size_t kChanPins = sizeof(NC_Pin_chan_t) / sizeof(void *);
    cells_.resize(NC_AXIS_SLOT_NUM * kAxisPins + NC_CHANNEL_SLOT_NUM * kChanPins);
    size_t next = 0;
    auto move = [&](void *entry) {
      void *where;
      std::memcpy(&where, entry, sizeof where);
      if (where == nullptr) return;
      Cell &c = cells_[next++];
      std::memcpy(c.bytes, where, 8);
      void *to = c.bytes;
      std::memcpy(entry, &to, sizeof to);
    };
    for (auto &axis : table_.Pin)
      for (size_t i = 0; i < kAxisPins; ++i) move(reinterpret_cast<void **>(&axis) + i);
    for (auto &chan : table_.Chan)
      for (size_t i = 0; i < kChanPins; ++i) move(reinterpret_cast<void **>(&chan) + i);
    g_NC.pin = &table_;
  }
  // Every drive stand-in follows its command.
  void follow_drives(int axes) {
    for (int a = 0; a < axes; ++a) *table_.Pin[a].fMotorPosFb = *table_.Pin[a].fMotorPosCmd;
  }

 private:
  struct alignas(64) Cell {
    uint8_t bytes[64];
  };
  NC_Pin_control_t table_;
  std::vector<Cell> cells_;
};

constexpr int kIterations = 400;

// Runs `call` cold in every iteration; `between` is the fixture's own work between two calls
// (feedback of the drive stand-ins, topping up queues), done before the caches are evicted.
template <class Call, class Between>
void Cold(benchmark::State &state, int evict_mb, int axes, double target_us, Call call, Between between) {
  Evictor ev(evict_mb);
  auto *times = new CallTimes;
  const long before = g_allocations.load();
  for (auto _ : state) {
    between();
    ev.run();
    const auto t0 = std::chrono::steady_clock::now();
    call();
    const auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    times->add(s);
  }
  check_no_allocation(state, before);
  const double med = times->median();
  state.counters["median_us"] = med * 1e6;
  state.counters["per_axis_ns"] = med * 1e9 / axes;
  if (target_us > 0.0) state.counters["target_us"] = target_us;
  delete times;
}

void Controller() { NC_ControllerHandler(nullptr, 0); }

}  // namespace

static void BM_ColdIdleAxes(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  KernelFixture *k = new KernelFixture(n);
  k->cycle(10);
  auto *pins = new HalLikePins;
  Cold(state, static_cast<int>(state.range(1)), n, 0.0, Controller, [] {});
  delete pins;
  delete k;
}
BENCHMARK(BM_ColdIdleAxes)->Args({100, 64})->Args({100, 1})->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

static void BM_ColdMovingAxes(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  MoveFixture *k = new MoveFixture(n);
  for (int a = 0; a < n; ++a) k->post(a, AxisCmd_Absolute, 1e9, MC_Buffered, 50.0);
  k->step(500);
  auto *pins = new HalLikePins;
  Cold(state, static_cast<int>(state.range(1)), n, 0.0, Controller, [pins, n] { pins->follow_drives(n); });
  delete pins;
  delete k;
}
BENCHMARK(BM_ColdMovingAxes)->Args({100, 64})->Args({100, 1})->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

// The moving load the real-time side is held to: 100 axes moving, 12 of their pairs as channels.
static void BM_ColdChannels(benchmark::State &state) {
  using ncbench::kAxes;
  ChannelCycle *k = ncbench::ChannelMachine();
  ncbench::StartContours(k);
  auto *pins = new HalLikePins;
  Cold(state, static_cast<int>(state.range(0)), kAxes, 30.0, Controller, [k, pins] {
    pins->follow_drives(kAxes);
    ncbench::TopUpContours(k);
  });
  for (int c = 0; c < ncbench::kChannels; ++c)
    if (k->state(c) != ItpState_Running) state.SkipWithError("a channel stopped");
  delete pins;
  delete k;
}
BENCHMARK(BM_ColdChannels)->Arg(64)->Arg(1)->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

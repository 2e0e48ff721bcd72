// Cost of the task functions with empty program scans on a pin block over plain memory: task 1
// alone (gate, idle M-code handshake, 800 inputs in, clock, 626 outputs out) and the three calls of
// one period of the PLC thread.
#include <benchmark/benchmark.h>

#include "plc/interface/CNCInterface.h"
#include "plc/runtime/plc_tasks.h"
#include "segment_buffer.h"
#include "tasks/pin_storage.h"

namespace {

struct Machine {
  SegmentBuffer seg;
  PinStorage pins;
  Cnc_Mcontrol request{};  // no request pending
  Machine() { muserCommand = &request; }
  ~Machine() { muserCommand = nullptr; }
};

void Task1(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    pf_Q7MVersion2_0_Task1(&m.pins.block, 1000000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Task1);

void OnePeriod(benchmark::State& state) {
  Machine m;
  for (auto _ : state) {
    pf_Q7MVersion2_0_Task1(&m.pins.block, 1000000);
    pf_Q7MVersion2_0_Task3(&m.pins.block, 1000000);
    pf_Q7MVersion2_0_Task2(&m.pins.block, 1000000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(OnePeriod);

}  // namespace

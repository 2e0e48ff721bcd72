// How long a jog stop and an emergency stop take, from the call over TCP until the answer and until
// tasksim has printed the command it read, while many clients flood the engine with SDO reads (the
// EtherCAT tool a stand-in that answers after 50 ms; a client whose call found the SDO queue full
// tries again after as long). Goal: every stop answered and read within 250 ms
// with 200 flooding clients (a stop never waits for a call slot, and SDO calls hold none); tasksim
// itself reads every 10 ms.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/tests/engine_process.hh"
#include "engine/tests/sdo_stand.hh"

namespace {

using Clock = std::chrono::steady_clock;

void BM_StopUnderSdoFlood(benchmark::State& state) {
  engine_test::SdoStand stand(engine_test::SdoStand::Tool::Answers);
  engine_test::Machine machine("engine_bench_stop", stand.environment());
  std::atomic<bool> flooding{true};
  std::vector<std::thread> flood;
  for (int k = 0; k < state.range(0); ++k) {
    flood.emplace_back([&] {
      engine_test::Client client(machine.port());
      while (flooding) {
        if (client->Th_ReadSDOData(1, 0x6041, 0, 6) != 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the flood under way
  engine_test::Client client(machine.port());
  double worst = 0;
  int k = 0;
  for (auto _ : state) {
    const bool estop = (k++ % 2) != 0;
    const auto began = Clock::now();
    if (estop) {
      client->Th_sendEstop();
    } else {
      client->Th_sendJogStop(0);
    }
    const std::string expected = estop ? "505 " : "120 ";
    for (std::string line; (line = machine.tasksim().nextLine(std::chrono::seconds(30))).rfind(expected, 0) != 0;) {
      if (line.empty()) {
        state.SkipWithError("the task controller did not read the stop");
        break;
      }
    }
    const double s = std::chrono::duration<double>(Clock::now() - began).count();
    state.SetIterationTime(s);
    worst = std::max(worst, s);
  }
  state.counters["worst_ms"] = worst * 1000;
  flooding = false;
  for (std::thread& t : flood) t.join();
}
BENCHMARK(BM_StopUnderSdoFlood)->Arg(0)->Arg(200)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

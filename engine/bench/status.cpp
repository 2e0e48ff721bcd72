// Th_updateStatus over loopback TCP, against the engine program on tasksim's status (every member
// filled), and against a bare echo server of the same thread-pool frame that answers a stored copy
// of that very snapshot. Goals: the engine's round trip within 1.5 times the echo's; at least 3,000
// calls per second in total from 15 clients at once. Beside them, Th_getEngineVersion from 15 clients
// at once: the cost of the server frame itself, per call.

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/tests/engine_process.hh"
#include "rpc/server_frame.hh"

namespace {

using EngineThrift::Interface::Th_EMC_STAT;

// The simulated task controller with every status member set, and the engine over it.
engine_test::Machine& machine() {
  static engine_test::Machine m("engine_bench");
  static bool filled = [] { return m.tasksim().control("fill") == "ok fill"; }();
  (void)filled;
  return m;
}

// Answers Th_updateStatus with a stored record; nothing else.
class EchoHandler : public EngineThrift::Interface::EngineServiceNull {
 public:
  explicit EchoHandler(Th_EMC_STAT status) : status_(std::move(status)) {}
  void Th_updateStatus(Th_EMC_STAT& out) override { out = status_; }

 private:
  Th_EMC_STAT status_;
};

struct Echo {
  Echo() : port(engine_test::freePort()) {
    Th_EMC_STAT snapshot;
    engine_test::Client(machine().port())->Th_updateStatus(snapshot);
    auto handler = std::make_shared<EchoHandler>(snapshot);
    rpc::ServerFrame frame;
    frame.bind = "127.0.0.1";
    frame.port = port;
    server = std::make_unique<rpc::Server>(std::make_shared<EngineThrift::Interface::EngineServiceProcessor>(handler),
                                           frame);
    serving = std::thread([this] { server->serve(); });
    while (!engine_test::accepting(port)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Echo() {
    server->stop();
    serving.join();
  }
  int port;
  std::unique_ptr<rpc::Server> server;
  std::thread serving;
};

Echo& echo() {
  static Echo e;
  return e;
}

void roundTrips(benchmark::State& state, int port) {
  engine_test::Client client(port);
  Th_EMC_STAT status;
  for (auto _ : state) {
    client->Th_updateStatus(status);
    benchmark::DoNotOptimize(status);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_EngineUpdateStatus(benchmark::State& state) { roundTrips(state, machine().port()); }
BENCHMARK(BM_EngineUpdateStatus)->UseRealTime();

void BM_EchoUpdateStatus(benchmark::State& state) { roundTrips(state, echo().port); }
BENCHMARK(BM_EchoUpdateStatus)->UseRealTime();

// 15 clients at once, each on a connection of its own: items per second is the engine's total.
void BM_EngineUpdateStatus15Clients(benchmark::State& state) { roundTrips(state, machine().port()); }
BENCHMARK(BM_EngineUpdateStatus15Clients)->Threads(15)->UseRealTime();

// A call that touches nothing of the machine, 15 clients at once: items per second is the total.
void BM_EngineVersion15Clients(benchmark::State& state) {
  engine_test::Client client(machine().port());
  std::string version;
  for (auto _ : state) {
    client->Th_getEngineVersion(version);
    benchmark::DoNotOptimize(version);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineVersion15Clients)->Threads(15)->UseRealTime();

}  // namespace

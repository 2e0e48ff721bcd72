// The largest information answers over loopback TCP, from the generated client's call to the decoded
// record, against the ecatserver program on the default simulated bus. Goal: configinfo_each (an
// answer of 7,207,751 bytes) within 300 ms. pdoinfo_each (3,646,201 bytes) and sdoinfo_each are
// reported beside it, and the server's peak resident memory after 15 concurrent configinfo_each calls.

#include <benchmark/benchmark.h>

#include "ecatserver/tests/ecatserver_process.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ecatserver_test;

EcatServer &server()
{
    static EcatServer s;
    static const bool started = s.process->nextLine() == "start1 server";
    if (!started)
        std::abort();
    return s;
}

// A kibibyte figure of the server's /proc status ("VmHWM", "VmRSS").
double serverMemoryKiB(const char *field)
{
    std::ifstream status("/proc/" + std::to_string(server().process->pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(line.find(':') + 1));
    }
    return 0;
}

// The processor time the server has used so far, in milliseconds.
double serverCpuMs()
{
    std::ifstream stat("/proc/" + std::to_string(server().process->pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the program's name
    std::string field;
    double ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14 || k == 15)  // utime, stime
            ticks += std::stod(field);
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Calls the method over and over; server_cpu_ms is the server's processor time per call.
template <class Answer, void (ethercatClient::*Method)(Answer &)>
void roundTrips(benchmark::State &state)
{
    Client client(server().port);
    auto answer = std::make_unique<Answer>();
    const double before = serverCpuMs();
    for (auto _ : state) {
        (client.rpc.get()->*Method)(*answer);
        benchmark::DoNotOptimize(*answer);
    }
    if (state.threads() == 1)
        state.counters["server_cpu_ms"] = (serverCpuMs() - before) / static_cast<double>(state.iterations());
}

void BM_ConfiginfoEach(benchmark::State &state) { roundTrips<configinfo_all, &ethercatClient::configinfo_each>(state); }
BENCHMARK(BM_ConfiginfoEach)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdoinfoEach(benchmark::State &state) { roundTrips<pdoinfo_all, &ethercatClient::pdoinfo_each>(state); }
BENCHMARK(BM_PdoinfoEach)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SdoinfoEach(benchmark::State &state) { roundTrips<sdoinfo_all, &ethercatClient::sdoinfo_each>(state); }
BENCHMARK(BM_SdoinfoEach)->Unit(benchmark::kMillisecond)->UseRealTime();

// 15 clients at once, each on a connection (and a worker) of its own; the server's peak resident
// memory is reported after them.
void BM_ConfiginfoEach15Clients(benchmark::State &state)
{
    roundTrips<configinfo_all, &ethercatClient::configinfo_each>(state);
    if (state.thread_index() == 0) {
        state.counters["server_peak_MiB"] = serverMemoryKiB("VmHWM:") / 1024;
        state.counters["server_now_MiB"] = serverMemoryKiB("VmRSS:") / 1024;
    }
}
BENCHMARK(BM_ConfiginfoEach15Clients)->Threads(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

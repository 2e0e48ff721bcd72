// The largest information answers over loopback TCP, from the generated client's call to the decoded
// record, against the ecatserver program on the default simulated bus. Goal: configinfo_each (an
// answer of 7,207,751 bytes) within 300 ms. pdoinfo_each (3,646,201 bytes) and sdoinfo_each are
// reported beside it, and the server's peak resident memory after 15 concurrent configinfo_each calls.
// Beside them: slavenum from 15 clients at once (calls per second in total), and the server's memory
// while 200 connections are open and idle.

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

// A short listing, 15 clients at once: items per second is the total.
void BM_Slavenum15Clients(benchmark::State &state)
{
    Client client(server().port);
    for (auto _ : state)
        benchmark::DoNotOptimize(client->slavenum());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Slavenum15Clients)->Threads(15)->UseRealTime();

// 200 connections that each sent a call and then stay idle (a panel that crashed, connections left
// half-open): the server's resident and virtual memory with them, beside its resident memory before
// (after the benchmarks above, so their answers' memory is counted in both), and how long a new
// client waits for its answer.
void BM_IdleConnections200(benchmark::State &state)
{
    const double before = serverMemoryKiB("VmRSS:");
    for (auto _ : state) {
        std::vector<std::unique_ptr<Client>> idle;
        for (int k = 0; k < 200; ++k) {
            idle.push_back(std::make_unique<Client>(server().port));
            (*idle.back())->send_slavenum();  // its answer is never read
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));  // every connection taken up by the server
        state.counters["rss_before_MiB"] = before / 1024;
        state.counters["rss_idle200_MiB"] = serverMemoryKiB("VmRSS:") / 1024;
        state.counters["vm_idle200_MiB"] = serverMemoryKiB("VmSize:") / 1024;
        state.counters["threads_idle200"] = serverMemoryKiB("Threads:");
        Client probe(server().port);
        const auto start = std::chrono::steady_clock::now();
        probe->send_slavenum();
        state.counters["answered_within_2s"] = probe.answerWithin(std::chrono::milliseconds(2000)) ? 1 : 0;
        state.counters["answer_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
}
BENCHMARK(BM_IdleConnections200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

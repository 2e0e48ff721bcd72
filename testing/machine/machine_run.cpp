// The long run of the machine harness, started by hand (README.md, "Running one test or one benchmark"):
//
//   machine_run [--first SEED] [--seeds N] [--seconds S] [--minutes M] [--shrink RUNS] [--quiet]
//   machine_run --trace SEED FROM TO [--seconds S]
//   machine_run --events SEED [--seconds S]
//
// runs seeds FIRST, FIRST + 1, ... each for S seconds of machine time (default 300) until N seeds
// (default unlimited) or M minutes of machine time in all (default 60) have run, prints a line per
// seed and the report of every failure (seed, invariant, state, the event log, and the log shrunk
// within RUNS runs, default 200), and exits 1 when any seed failed. `machine_run --first 17 --seeds 1`
// replays seed 17; --trace prints the state of every scan of seed SEED from FROM to TO ms (the time of
// the report) and the failure; --events prints the events of seed SEED without running them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"

int main(int argc, char** argv) {
  long first = 1, seeds = -1, seconds = 300, minutes = 60, shrink = 200;
  bool quiet = false;
  long trace_seed = -1, trace_from = 0, trace_to = 0, events_seed = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&](long& out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      out = std::strtol(argv[++i], nullptr, 10);
    };
    if (a == "--first") {
      value(first);
    } else if (a == "--seeds") {
      value(seeds);
    } else if (a == "--seconds") {
      value(seconds);
    } else if (a == "--minutes") {
      value(minutes);
    } else if (a == "--shrink") {
      value(shrink);
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--events") {
      value(events_seed);
    } else if (a == "--trace") {
      value(trace_seed);
      value(trace_from);
      value(trace_to);
    } else {
      std::fprintf(stderr,
                   "usage: machine_run [--first SEED] [--seeds N] [--seconds S] [--minutes M] [--shrink RUNS] "
                   "[--quiet]\n"
                   "       machine_run --trace SEED FROM TO [--seconds S]\n"
                   "       machine_run --events SEED [--seconds S]\n");
      return 2;
    }
  }
  if (events_seed >= 0) {
    for (const Event& e : GenerateEvents(static_cast<uint32_t>(events_seed), seconds * 1000))
      std::printf("%s\n", e.text().c_str());
    return 0;
  }
  if (trace_seed >= 0) {
    const uint32_t seed = static_cast<uint32_t>(trace_seed);
    const RunOutcome o = RunEvents(GenerateConfig(seed), GenerateEvents(seed, seconds * 1000), seconds * 1000,
                                   [&](const ScanState& s) {
                                     if (s.t >= trace_from && s.t <= trace_to) std::printf("%s\n", ScanLine(s).c_str());
                                   });
    if (o.failed()) std::printf("failed at %ld ms: %s: %s\n", o.failure.at, o.failure.invariant.c_str(),
                                o.failure.message.c_str());
    return o.failed() ? 1 : 0;
  }
  const long budget_ms = minutes * 60000;
  long machine_ms = 0, failed = 0, ran = 0;
  Coverage coverage;
  const auto wall0 = std::chrono::steady_clock::now();
  for (long seed = first; (seeds < 0 || ran < seeds) && machine_ms < budget_ms; ++seed, ++ran) {
    long ms = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string report = RunSeed(static_cast<uint32_t>(seed), seconds * 1000, static_cast<int>(shrink), &ms, &coverage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    machine_ms += ms;
    if (!report.empty()) {
      ++failed;
      std::printf("seed %ld FAILED after %.1f s of machine time (%.1f s wall)\n%s\n", seed, ms / 1000.0, wall,
                  report.c_str());
    } else if (!quiet) {
      std::printf("seed %ld passed %.1f s of machine time (%.1f s wall)\n", seed, ms / 1000.0, wall);
    }
    std::fflush(stdout);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  std::printf("%ld seeds, %ld failed, %.1f min of machine time in %.1f min\n", ran, failed, machine_ms / 60000.0,
              wall / 60.0);
  std::printf("went through: %s\n", coverage.text().c_str());
  return failed == 0 ? 0 : 1;
}

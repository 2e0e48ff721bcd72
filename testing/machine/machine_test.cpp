// The whole machine under random event sequences (harness.h): a fixed set of seeds, each a run of
// events with every invariant checked in every scan, and the harness's own checks (a clean job runs
// through, a run replays, every invariant catches its fault).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "harness.h"
#include "machine.h"
#include "observer.h"
#include "plc/runtime/tests/global_access.h"

namespace {

// The seeds of the CI run and the machine time of each; MACHINE_SEEDS and MACHINE_SECONDS change
// them for a run by hand (the long run is machine_run).
constexpr uint32_t kFirstSeed = 1;
constexpr int kSeeds = 30;
constexpr long kSecondsPerSeed = 150;

long env(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtol(v, nullptr, 10) : fallback;
}

// A job of two contours on layer 1, cut without any event besides its start.
Program clean_job() {
  return {ProgramLine::mcode(102), ProgramLine::mcode(101, 1), ProgramLine::mcode(108),
          ProgramLine::move(10, 10, 500), ProgramLine::mcode(104), ProgramLine::move(60, 10, 100),
          ProgramLine::move(60, 60, 100), ProgramLine::mcode(105, 50), ProgramLine::move(100, 60, 500),
          ProgramLine::mcode(104), ProgramLine::move(150, 60, 100), ProgramLine::mcode(105, -1),
          ProgramLine::move(150, 100, 500), ProgramLine::mcode(103)};
}

TEST(MachineHarness, ACleanJobPiercesCutsAndEndsWithEveryInvariantHolding) {
  Machine m;
  Observer observer;
  ASSERT_TRUE(m.make_ready());
  Event start;
  start.kind = EventKind::kCycleStart;
  start.program = clean_job();
  ApplyEvent(start, m, observer);
  long gate_ms = 0, following_ms = 0;
  for (int i = 0; i < 20000 && m.tc.running(); ++i) {
    m.cycle();
    const ScanState& s = observer.observe(m);
    for (const NamedInvariant& inv : kInvariants) ASSERT_EQ(inv.check(s), "") << inv.name << " at " << s.t;
    gate_ms += s.gate;
    following_ms += s.z_following;
  }
  EXPECT_FALSE(m.tc.running()) << "the job ran to its end";
  EXPECT_GT(gate_ms, 1000) << "the laser cut both contours";
  EXPECT_GT(following_ms, 1000) << "Z followed the sheet while cutting";
  EXPECT_NEAR(m.tc.x(), 150.0, 1e-9);
  EXPECT_NEAR(m.tc.y(), 100.0, 1e-9);
}

TEST(MachineHarness, ASeedReplaysScanForScan) {
  const Events a = GenerateEvents(12345, 20000), b = GenerateEvents(12345, 20000);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].text(), b[i].text());
  const MachineConfig config = GenerateConfig(12345);
  const RunOutcome first = RunEvents(config, a, 20000), second = RunEvents(config, b, 20000);
  EXPECT_EQ(first.failure.invariant, second.failure.invariant);
  EXPECT_EQ(first.failure.at, second.failure.at);
  EXPECT_EQ(first.failure.state, second.failure.state);
}

// Each invariant on a scan that breaks it and on one that keeps it.
TEST(MachineHarness, EveryInvariantCatchesItsFault) {
  ScanState quiet;
  for (const NamedInvariant& inv : kInvariants) EXPECT_EQ(inv.check(quiet), "") << inv.name;
  struct Case {
    const char* what;
    int invariant;
    void (*spoil)(ScanState&);
  };
  const Case cases[] = {
      {"a gate 600 ms after a program stop", 0,
       [](ScanState& s) {
         s.stop = {true, "program stop", 600};
         s.gate = true;
       }},
      {"Z still moving 600 ms after a reset", 0,
       [](ScanState& s) {
         s.stop = {true, "reset", 600, 0.0, 1.0};
         s.z.position = -3.0;
       }},
      {"the gate with no sequence cutting", 1, [](ScanState& s) { s.gate = true; }},
      {"the gate with gas type 7", 1,
       [](ScanState& s) {
         s.gate = true;
         s.start_state = 500;
         s.gas_type = 7;
       }},
      {"an axis at standstill with a velocity", 2,
       [](ScanState& s) {
         s.z.state = 2;
         s.z.velocity = 3.0;
       }},
      {"the Z brake open 10 ms without the drive", 3, [](ScanState& s) { s.z_brake_unheld_ms = 10; }},
      {"the nozzle 1 mm into the sheet while following", 3,
       [](ScanState& s) {
         s.z_following = true;
         s.follow_start_gap = 2.0;
         s.gap = -1.0;
       }},
      {"M112 P-5 completed with Z at 0", 4,
       [](ScanState& s) {
         s.mcode.code = 112;
         s.mcode.p = -5.0;
         s.mcode.completed = true;
       }},
      {"M111 pending for 121 s without an alarm", 4,
       [](ScanState& s) {
         s.mcode.code = 111;
         s.mcode.age_ms = 121000;
       }},
      {"a wrapped alarm number", 5, [](ScanState& s) { s.alarm[318] = -26768; }},
      {"a layer start waiting 121 s without an alarm", 5, [](ScanState& s) { s.wait = {"layer start", 419, 121000}; }},
      {"a located output that is not a number", 6, [](ScanState& s) { s.bad_outputs = "__QL0_37"; }},
  };
  for (const Case& c : cases) {
    ScanState s;
    c.spoil(s);
    EXPECT_NE(kInvariants[c.invariant].check(s), "") << c.what;
  }
}

// The CI run: every seed runs its machine time without a failure; a failure prints the seed, the
// failure, and the event log shrunk to a shorter one that fails the same way.
TEST(MachineHarness, FixedSeedsRunWithoutAFailure) {
  const long seeds = env("MACHINE_SEEDS", kSeeds), seconds = env("MACHINE_SECONDS", kSecondsPerSeed);
  for (long k = 0; k < seeds; ++k) {
    const uint32_t seed = kFirstSeed + static_cast<uint32_t>(k);
    const std::string report = RunSeed(seed, seconds * 1000, 100);
    EXPECT_EQ(report, "") << "replay with: build/testing/machine/machine_run --first " << seed
                          << " --seeds 1 --seconds " << seconds;
  }
}

}  // namespace

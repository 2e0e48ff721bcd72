// A run of the machine through an event list with every invariant checked after every cycle, the
// shrinking of a failing list to a shorter one that fails the same way, and the report a failure
// prints: the seed, the failure, and the event log that replays it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "events.h"
#include "machine.h"
#include "observer.h"

struct Failure {
  std::string invariant;  // empty while nothing failed
  std::string message;
  long at = -1;           // ms after the machine was ready
  std::string state;      // the machine's state in that scan, in a few lines
};

struct RunOutcome {
  Failure failure;
  long ran_ms = 0;
  Coverage coverage;
  bool failed() const { return !failure.invariant.empty(); }
};

// Makes the machine ready, then runs `events` for `duration_ms`, checking the invariants after every
// cycle; stops at the first failure.
// `on_scan`, when given, sees every scan's state (machine_run's --trace), and the run goes on after a
// failure (only the first is kept).
RunOutcome RunEvents(const MachineConfig& config, const Events& events, long duration_ms,
                     const std::function<void(const ScanState&)>& on_scan = nullptr);
// One line of a scan's state, for a trace.
std::string ScanLine(const ScanState& s);

// A shorter list that still fails the same invariant, from removing events while it does (at most
// `max_runs` runs).
Events ShrinkEvents(const MachineConfig& config, const Events& events, const RunOutcome& failing, int max_runs);

// The report of a failure: seed, invariant, message, state, and the events to replay it.
std::string FailureReport(uint32_t seed, const MachineConfig& config, const Events& events,
                          const RunOutcome& outcome);

// Runs seed `seed` for `duration_ms`; on a failure shrinks it (within `shrink_runs` runs) and returns
// the report, otherwise an empty string.
std::string RunSeed(uint32_t seed, long duration_ms, int shrink_runs, long* ran_ms = nullptr,
                    Coverage* coverage = nullptr);

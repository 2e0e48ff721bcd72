/*
 * Plays an event list against a fresh simulated machine one millisecond at a time and checks every
 * invariant on the state after each cycle. The first violation becomes the run's outcome, with a
 * readable dump of that scan. RunSeed ties it together: it generates configuration and events,
 * runs them, and on a failure writes a report and looks for a shorter list that breaks the same
 * invariant. Shrinking replays whole runs from the start, so it depends on equal input giving
 * equal runs.
 */
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "machine.h"
#include "observer.h"

namespace {

std::string describe(const ScanState& s) {
  char buf[600];
  std::snprintf(buf, sizeof buf,
                "  layer start %d, end %d, piercing %d; laser request %d, gate %d, power word %d; gas request %d, "
                "type %u, master %d, valves %d%d%d, word %d\n"
                "  Z state %d at %.4f, v %.4f, gap %.4f, brake %d, drive %d; focus state %d at %.4f, v %.4f\n"
                "  M code %d (age %ld ms); longest wait: %s in %d for %ld ms; motion requests: %s\n",
                s.start_state, s.end_state, s.piercing_state, s.laser_request, s.gate, s.power_word, s.gas_request,
                s.gas_type, s.master_valve, s.valve[0], s.valve[1], s.valve[2], s.gas_word, s.z.state, s.z.position,
                s.z.velocity, s.gap, s.z_brake_open, s.z_drive_enabled, s.focus.state, s.focus.position,
                s.focus.velocity, s.mcode.code, s.mcode.age_ms, s.wait.sequence, s.wait.state, s.wait.age_ms,
                s.motion_requests.empty() ? "none" : s.motion_requests.c_str());
  std::string out = buf;
  out += "  alarms:";
  bool any = false;
  // Alarms go straight into the string, as index and value of the non-zero entries, because their
  // number varies too much for the fixed buffer.
  for (int i = 0; i < 400; ++i)
    if (s.alarm[i] != 0) out += " [" + std::to_string(i) + "]=" + std::to_string(s.alarm[i]), any = true;
  for (int i = 0; i < 200; ++i)
    if (s.nc_alarm[i] != 0) out += " nc[" + std::to_string(i) + "]=" + std::to_string(s.nc_alarm[i]), any = true;
  if (!any) out += " none";
  return out + "\n";
}

}  // namespace

// Gives one scan as a single line without a line break; snprintf cuts it at 399 characters.
std::string ScanLine(const ScanState& s) {
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "%7ld start %3d end %3d pierce %3d | req %d gate %d freq %u duty %u | gas %d t%u m%d v%d%d%d w%d | "
                "Z s%d %.4f v%.4f gap %.4f brake %d | F s%d %.4f v%.4f | M%d %s",
                s.t, s.start_state, s.end_state, s.piercing_state, s.laser_request, s.gate, s.frequency_word,
                s.duty_word, s.gas_request, s.gas_type, s.master_valve, s.valve[0], s.valve[1], s.valve[2],
                s.gas_word, s.z.state, s.z.position, s.z.velocity, s.gap, s.z_brake_open, s.focus.state,
                s.focus.position, s.focus.velocity, s.mcode.code, s.motion_requests.c_str());
  return buf;
}

// Expects events sorted by time: the loop stops at the first one not yet due, so an earlier one
// behind it would be applied late.
RunOutcome RunEvents(const MachineConfig& config, const Events& events, long duration_ms,
                     const std::function<void(const ScanState&)>& on_scan) {
  RunOutcome out;
  auto machine = std::make_unique<Machine>(config);
  Machine& m = *machine;
  Observer observer;
  if (!m.make_ready()) {
    out.failure = {"machine ready", "the drives did not come up or Z and the focus did not home", 0, ""};
    return out;
  }
  observer.start_clock(m);
  // Ends of held buttons and faults, by time.
  std::vector<std::pair<long, const Event*>> ends;
  size_t next = 0;
  for (long t = 0; t < duration_ms; ++t) {
    while (next < events.size() && events[next].at <= t) {
      const Event& e = events[next++];
      ApplyEvent(e, m, observer);
      // Points into the caller's list, which stays unchanged for the whole run. An end due at or
      // after duration_ms is never carried out.
      if (e.duration > 0) ends.emplace_back(t + e.duration, &e);
    }
    // Runs after this millisecond's new events, so a release due now also clears the same input if
    // it was pressed just above.
    for (auto it = ends.begin(); it != ends.end();) {
      if (it->first <= t) {
        EndEvent(*it->second, m, observer);
        it = ends.erase(it);
      } else {
        ++it;
      }
    }
    m.cycle();
    const ScanState& s = observer.observe(m);
    if (on_scan) on_scan(s);
    for (const NamedInvariant& inv : kInvariants) {
      // Keeps the first failure only; when several invariants break in one scan, the earlier entry
      // of kInvariants is reported.
      if (out.failed()) break;
      std::string message = inv.check(s);
      if (!message.empty()) {
        out.failure = {inv.name, message, s.t, describe(s)};
        out.ran_ms = t + 1;
        out.coverage = observer.coverage();
        // With a scan callback the run goes on to duration_ms, so the trace also shows what
        // follows the failure; ran_ms still marks the failing scan.
        if (!on_scan) return out;
      }
    }
  }
  if (!out.failed()) out.ran_ms = duration_ms;
  out.coverage = observer.coverage();
  return out;
}

// Expects a failing outcome. Removed events leave the others at their original times. Eight events
// are tried in chunks of 4, then 2, then 1, and each size is repeated until a pass removes nothing
// or max_runs is used up. Only lists that failed are kept, so the result is at worst the original
// list.
Events ShrinkEvents(const MachineConfig& config, const Events& events, const RunOutcome& failing, int max_runs) {
  Events best = events;
  long horizon = failing.failure.at + 2000;
  int runs = 0;
  // Remove chunks of events, halving the chunk while nothing can go, as delta debugging does.
  for (size_t chunk = std::max<size_t>(1, best.size() / 2); chunk >= 1 && runs < max_runs; chunk /= 2) {
    bool removed = true;
    while (removed && runs < max_runs) {
      removed = false;
      for (size_t i = 0; i < best.size() && runs < max_runs;) {
        Events candidate;
        candidate.reserve(best.size());
        for (size_t k = 0; k < best.size(); ++k)
          if (k < i || k >= i + chunk) candidate.push_back(best[k]);
        ++runs;
        const RunOutcome o = RunEvents(config, candidate, horizon);
        // Must be the same invariant; otherwise shrinking could drift to an unrelated failure. The
        // horizon then follows the new failure time, which shortens later replays when it comes
        // earlier.
        if (o.failed() && o.failure.invariant == failing.failure.invariant) {
          best = std::move(candidate);
          horizon = o.failure.at + 2000;
          removed = true;
        } else {
          // Moves on only after a failed removal; after a successful one the next events have slid
          // into position i.
          i += chunk;
        }
      }
    }
    if (chunk == 1) break;
  }
  return best;
}

std::string FailureReport(uint32_t seed, const MachineConfig& config, const Events& events,
                          const RunOutcome& outcome) {
  std::string r = "seed " + std::to_string(seed) + " (" + config.text() + "): invariant \"" +
                  outcome.failure.invariant + "\" failed at " + std::to_string(outcome.failure.at) +
                  " ms: " + outcome.failure.message + "\n";
  r += outcome.failure.state;
  r += "events (" + std::to_string(events.size()) + "):\n";
  for (const Event& e : events) r += e.text() + "\n";
  return r;
}

// Returns an empty string if no invariant failed. ran_ms and coverage may be null; they describe
// the first run alone, and coverage is added to what the caller has gathered.
std::string RunSeed(uint32_t seed, long duration_ms, int shrink_runs, long* ran_ms, Coverage* coverage) {
  const MachineConfig config = GenerateConfig(seed);
  const Events events = GenerateEvents(seed, duration_ms);
  const RunOutcome outcome = RunEvents(config, events, duration_ms);
  if (ran_ms) *ran_ms = outcome.ran_ms;
  if (coverage) coverage->add(outcome.coverage);
  if (!outcome.failed()) return "";
  std::string report = FailureReport(seed, config, events, outcome);
  if (shrink_runs > 0) {
    const Events shorter = ShrinkEvents(config, events, outcome, shrink_runs);
    // ShrinkEvents returns only the list, so one more run supplies its failure and state. The
    // shorter report is added only if that run fails and events were really removed.
    const RunOutcome again = RunEvents(config, shorter, outcome.failure.at + 2000);
    if (again.failed() && shorter.size() < events.size())
      report += "shrunk to " + std::to_string(shorter.size()) + " events:\n" +
                FailureReport(seed, config, shorter, again);
  }
  return report;
}

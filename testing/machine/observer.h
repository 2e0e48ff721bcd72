// Fills the ScanState of the invariants from the machine after each cycle, carrying the few things
// that need a past: the state when a stop came, the machine when an M code was posted, how long
// each sequence has waited, where an axis was when its command ended.
#pragma once

#include <string>

#include "invariants.h"
#include "machine.h"

// How much of the machine a run went through: milliseconds in a few kinds of state, and events.
struct Coverage {
  long gate_ms = 0, following_ms = 0, piercing_ms = 0, paused_ms = 0, table_moving_ms = 0, z_moving_ms = 0;
  long mcodes_completed = 0, stops = 0, alarms_raised = 0;
  void add(const Coverage& o);
  std::string text() const;
};

class Observer {
 public:
  // A program stop, reset or emergency stop came now (before the cycle that takes it).
  void stop_event(Machine& m, const char* what);
  // An operator action that may start motion again ends the stop's watch.
  void operator_event() { stop_ = StopScan{}; }

  // Times count from here (the machine made ready).
  void start_clock(const Machine& m) { origin_ = m.now(); }
  // The state of the cycle that just ran.
  const ScanState& observe(Machine& m);
  const Coverage& coverage() const { return coverage_; }

 private:
  struct Sequence {
    const char* name;
    int state = 0;
    long since = 0;
  };
  void axis(Machine& m, int a, AxisScan& out, AxisScan& last);
  void alarms(ScanState& s);
  void mcode(Machine& m, ScanState& s);
  void waits(Machine& m, ScanState& s);
  static void requests(Machine& m, ScanState& s);
  static void outputs(Machine& m, ScanState& s);

  ScanState s_;
  Coverage coverage_;
  long origin_ = 0;
  StopScan stop_;
  long stop_at_ = 0;
  long last_alarm_raise_ = -1;
  int16_t last_alarm_[400] = {};
  int16_t last_nc_alarm_[200] = {};
  int posted_code_ = 0;
  long posted_at_ = 0;
  double z_at_post_ = 0.0;
  Sequence sequences_[6] = {{"layer start"}, {"layer end"}, {"piercing"}, {"Z lift"}, {"exchange table"},
                            {"table preparation"}};
};

// What a kernel axis needs to stop from velocity v and acceleration a at its configured deceleration
// and jerk, with a few cycles of reaction: an acceleration that still drives it on first ramps down
// to the deceleration at the jerk.
double StoppingDistance(Machine& m, int axis, double v, double a);

// What must hold in every scan of the whole machine, each a plain function of one scan's machine state
// (ScanState). The observer (observer.h) fills the state after each cycle; the few things that need a
// past (the state when a stop came, the position when an M code was posted, how long a sequence has
// waited) are carried in it as values of this scan.
#pragma once

#include <cstdint>
#include <string>

// One kernel axis as the invariants see it.
struct AxisScan {
  int state = 0;            // MC_Axis_... of the kernel
  double position = 0.0;    // set position
  double velocity = 0.0;    // set velocity
  double acceleration = 0.0;  // set acceleration
  double stop_distance = 0.0;  // what it needs to stop from this velocity at its deceleration
  // Since the axis left motion without a command (error stop, stopping, or a command that ended),
  // where it was then and what it needed to stop; `unguided` while that lasts.
  bool unguided = false;
  double unguided_from = 0.0, unguided_room = 0.0;
};

// A program stop, reset or emergency stop being watched: what came, how long ago, and each axis's
// position and stopping distance when it came.
struct StopScan {
  bool active = false;
  const char* event = "";
  long since_ms = 0;
  double z_from = 0.0, z_room = 0.0, focus_from = 0.0, focus_room = 0.0;
};

// The M code of the request record: pending, and the machine as it was when it was posted.
struct McodeScan {
  int code = 0;             // pending M code, 0 for none
  double p = 0, q = 0, h = 0;
  long age_ms = 0;          // since it was posted
  bool completed = false;   // the PLC completed it in this scan (not a withdrawal)
  bool alarm_since_post = false;
  double z_at_post = 0.0;
  bool operator_wait = false;  // the code waits for the operator by design (M116, M302, ...)
};

// The longest wait among the machine's sequences.
struct WaitScan {
  const char* sequence = "";
  int state = 0;
  long age_ms = 0;
  bool alarm_since = false;
};

struct ScanState {
  long t = 0;  // ms since the start
  // Laser and gas.
  bool laser_request = false, gate = false, dry_run = false;
  int32_t power_word = 0;
  uint32_t frequency_word = 0, duty_word = 0;
  bool gas_request = false, master_valve = false, valve[3] = {false, false, false};
  uint16_t aux_outputs = 0;  // the sixteen auxiliary outputs of M154 / M155, output n in bit n - 1
  unsigned gas_type = 0;
  int32_t gas_word = 0;  // master pressure word
  // Sequences, in this scan and in the one before (the laser block runs ahead of the sequencer in the
  // main scan, so the gate follows a sequence's change one scan later).
  int start_state = 0, end_state = 0, piercing_state = 0;
  int last_start_state = 0, last_end_state = 0, last_piercing_state = 0;
  // Alarms.
  int16_t alarm[400] = {};
  int16_t nc_alarm[200] = {};
  bool any_alarm = false;
  // Axes.
  AxisScan z, focus;
  bool z_brake_open = false, z_drive_enabled = false, z_following = false;
  long z_brake_unheld_ms = 0;  // how long the brake has been open with the drive not in operation enabled
  double gap = 0.0, follow_height = 0.0;
  double follow_start_gap = 0.0;  // the gap when Z began to follow (an operator may have jogged it in)
  // Exchange table.
  bool table_motor = false, table_brake_released = false, machine_lock = false, carriage_moving = false;
  // Requests the PLC has pending for a motion (names, comma-separated; empty for none).
  std::string motion_requests;
  // Values that are not finite, or words beyond their range, on a drive, the laser, the gas or a
  // located output (names, comma-separated).
  std::string bad_outputs;
  StopScan stop;
  McodeScan mcode;
  WaitScan wait;
};

// 1. Within 500 ms after an emergency stop, a program stop or a reset: laser request, gate and the
//    modulation (frequency and duty words) off; every axis at rest within the stopping distance it had when the event came; no motion
//    request pending; table motors off, brakes applied, machine lock dropped.
std::string StopReachesEverything(const ScanState& s);
// 2. The laser gate is on only while a cutting sequence cuts or pierces, the gas asked for is open
//    with a pressure and no shut-off alarm stands.
std::string GateOnlyWhileCutting(const ScanState& s);
// 3. A kernel axis moves only under a command; once none guides it, it comes to rest within the
//    stopping distance it had then.
std::string AxisMovesOnlyUnderCommand(const ScanState& s);
// 4. The Z brake is open only while the Z drive is in operation enabled; the nozzle never goes below
//    the sheet while Z follows (nor deeper than it began, when it began to follow below it).
std::string BrakeAndNozzle(const ScanState& s);
// 5. An M code is completed only when what it asked for happened, or with an alarm; none waits
//    longer than 120 s without an alarm.
std::string McodeAnsweredByItsOwnCompletion(const ScanState& s);
// 6. No sequence waits longer than its bound without an alarm; every alarm is a number of its slot.
std::string NoEndlessWaitAndKnownAlarms(const ScanState& s);
// 7. No value that is not finite (or beyond its word) reaches a drive, the laser, the gas or a located
//    output.
std::string FiniteOutputs(const ScanState& s);

struct NamedInvariant {
  const char* name;
  std::string (*check)(const ScanState&);
};
extern const NamedInvariant kInvariants[7];

// The posting machine that every single-command motion block follows, shared by the move driver,
// the stop, the homing and the parameter writes.
//
// STATE_INIT: on a rising edge of Execute the block checks its axis and inputs and posts one entry
// (state STATE_RUN), or shows the refusal and stays idle. STATE_RUN: the block shows the entry's
// report until the kernel has finished it; then, with Execute still TRUE, it latches the outcome
// (STATE_WAIT) and holds it until Execute falls; with Execute FALSE it goes straight to idle with the
// outcome cleared. Execute falling never cancels a command. A posted command belongs to the axis it
// was posted to (FunctionState::posted): the block follows that axis's entry until the command ends,
// whatever its reference names meanwhile. Internal to the motion library.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_Motion.h"
#include "nc/NC_Ring.h"
#include "plc/interface/FunctionState.h"
#include "plc/interface/MC_AxisRef.h"
#include "plc/interface/MC_Posting.h"

namespace mc {

// Outputs of a block; an output the block does not have is nullptr.
struct Outputs {
  IEC_BOOL* Done;
  IEC_BOOL* Busy;
  IEC_BOOL* Active;
  IEC_BOOL* CommandAborted;
  IEC_BOOL* Error;
  uint16_t* ErrorID;
};

inline void set(IEC_BOOL* out, bool v) {
  if (out != nullptr) *out = v ? 1 : 0;
}
// What an output shows; FALSE for an output the block does not have.
inline bool shows(const IEC_BOOL* out) { return out != nullptr && *out != 0; }
// Error codes travel as their low 16 bits at the block interface.
inline void set_id(uint16_t* out, int32_t id) {
  if (out != nullptr) *out = static_cast<uint16_t>(id);
}

// What the kernel reports in a ring entry.
struct Report {
  bool done;
  bool active;
  bool error;
  int32_t error_id;
};

// Reads the report fields; Error and Done with acquire, so the ErrorID written before them is seen.
template <class E>
Report read_report(const E& e) {
  Report r{};
  r.error = nc_ring::load_flag(e.Error);
  r.done = nc_ring::load_flag(e.Done);
  if constexpr (nc_ring::has_active<E>::value) r.active = nc_ring::load_flag(e.Active);
  r.error_id = nc_ring::load_relaxed(e.ErrorID);
  return r;
}

// A report the block makes itself when it can no longer reach its entry.
inline Report failed(int32_t code) { return Report{false, false, true, code}; }

// The entry at `idx` of a ring, or nullptr for an index outside the ring.
template <class Q>
nc_ring::entry_t<Q>* entry_at(Q& q, int32_t idx) {
  return nc_ring::in_range<nc_ring::slots<Q>()>(idx) ? &nc_ring::entries(q)[idx] : nullptr;
}

// The entry a block follows, at `idx` of a ring, with its report in `r`; nullptr (and a failed
// report) for an index outside the ring.
template <class Q>
nc_ring::entry_t<Q>* followed_entry(Q& q, int32_t idx, Report& r) {
  nc_ring::entry_t<Q>* e = entry_at(q, idx);
  r = e == nullptr ? failed(MC_ERROR_PARAMETER_NOT_CORRECT) : read_report(*e);
  return e;
}

inline void clear_outcome(const Outputs& o) {
  set(o.Done, false);
  set(o.CommandAborted, false);
  set(o.Error, false);
  set_id(o.ErrorID, MC_ERROR_NO_ERROR);
}

inline void refuse(const Outputs& o, int32_t code) {
  set(o.Done, false);
  set(o.CommandAborted, false);
  set(o.Error, true);
  set_id(o.ErrorID, code);
}

// Outcome of a rising edge: the ring slot posted (and, in the command ring, the entry's tag), or the
// code of the refusal.
struct Start {
  int32_t slot;
  int32_t error;
  int32_t tag = 0;
};
inline Start posted_or_full(int32_t slot) {
  return slot >= 0 ? Start{slot, 0} : Start{-1, MC_ERROR_BUFFERMOD_IS_FULL};
}

// The slot of an axis the kernel serves: in range, with a state other than Undefined (a slot beyond
// the configured axes and the spare slot keep Undefined, and nothing there ever answers a command).
inline MC_Axis_data_t* served_slot(int32_t axis) {
  MC_Axis_data_t* slot = NcAxisSlot(axis);
  return slot != nullptr && GetAxisState(axis) != MC_Axis_Undefined ? slot : nullptr;
}

// Posts into the command ring of slot `axis`, with the tag the entry got.
inline Start post_command(int32_t axis, const Axis_Cmd_t& e) {
  const int32_t posted = InsertSingleCmd(axis, e);
  if (posted < 0) return posted_or_full(posted);
  return Start{posted, 0, nc_ring::load_relaxed(NcAxisSlot(axis)->CmdQueue.CmdBuf[posted].iBufidx)};
}

// An immediate command: admitted in axis state `state`, then posted into the command ring.
inline Start post_immediate(int32_t axis, int32_t state, const Axis_Cmd_t& e) {
  const int32_t code = CheckAxisCmd(state, e.Type);
  return code != 0 ? Start{-1, code} : post_command(axis, e);
}

// The command-ring entry a block follows, with its report in `r`. A stop or reset may be posted over
// the slot of a command the kernel still runs (InsertSingleCmd); the kernel then ends that command,
// and its block, finding another tag in the slot, reports it aborted (nullptr).
inline Axis_Cmd_t* followed_command(MC_Axis_data_t& slot, const FunctionState* fs, Report& r) {
  Axis_Cmd_t* e = followed_entry(slot.CmdQueue, fs->bufId, r);
  if (e != nullptr && nc_ring::load_relaxed(e->iBufidx) != fs->posted.tag) {
    r = failed(MC_ERROR_COMMANDABORT);
    return nullptr;
  }
  return e;
}

// Poll of an immediate command: it has finished with Done or Error.
inline bool poll_immediate(MC_Axis_data_t& slot, const FunctionState* fs, Report& r) {
  followed_command(slot, fs, r);
  return r.done || r.error;
}

// A copy of the reference that names the axis the block's command was posted to: the later phases of
// a composite block (jog, probing move, reset with stop) post to the axis its edge chose.
inline AXIS_REF posted_ref(const AXIS_REF* axis, const FunctionState* fs) {
  AXIS_REF r = *axis;
  r.NCADDR = fs->posted.axis;
  return r;
}

struct Kind {
  bool abort_as_flag;   // an entry ended with 51 shows as CommandAborted, not as Error
  bool busy_at_post;    // Busy is TRUE already in the call that posts
  bool busy_in_idle = false;  // idle, Busy follows Execute (also over a refused edge)
};

// One call of the machine on the block's state byte and last-input flag.
//   start(slot) on a rising edge, with the axis slot found and served: checks and posts; returns a
//   Start. A slot nobody serves is refused with MC_ERROR_AXIS_CONFIG_ERROR.
//   poll(slot, report) while posted, with the slot posted to: reads the entry into report, writes
//   into it only while it is unfinished, and returns whether it has finished.
template <class StartFn, class PollFn>
void run_command(const AXIS_REF* axis, bool execute, FunctionState* fs, uint8_t& state, IEC_BOOL& last, Kind kind,
                 const Outputs& o, StartFn start, PollFn poll) {
  switch (state) {
    case STATE_INIT:
      set(o.Busy, kind.busy_in_idle && execute);
      set(o.Active, false);
      if (!execute) {
        clear_outcome(o);
      } else if (!last) {
        MC_Axis_data_t* slot = served_slot(axis->NCADDR);
        const Start s = slot == nullptr ? Start{-1, MC_ERROR_AXIS_CONFIG_ERROR} : start(*slot);
        if (s.error != 0) {
          refuse(o, s.error);
        } else {
          fs->bufId = s.slot;
          fs->posted = PostedCommand{axis->NCADDR, s.tag};
          state = STATE_RUN;
          set(o.Busy, kind.busy_at_post);
        }
      }
      break;
    case STATE_RUN: {
      MC_Axis_data_t* slot = NcAxisSlot(fs->posted.axis);
      Report r = failed(MC_ERROR_AXIS_CONFIG_ERROR);
      const bool finished = slot == nullptr || poll(*slot, r);
      set(o.Busy, true);
      set(o.Done, r.done);
      set(o.Active, r.active);
      set(o.Error, r.error);
      set_id(o.ErrorID, r.error_id);
      if (!finished) break;
      set(o.Busy, false);
      set(o.Active, false);
      if (!execute) {
        clear_outcome(o);
        state = STATE_INIT;
        break;
      }
      const bool aborted = kind.abort_as_flag && r.error && r.error_id == MC_ERROR_COMMANDABORT;
      fs->Done = r.done && !r.error;
      fs->Error = r.error && !aborted;
      fs->CommandAborted = aborted;
      fs->ErrorID = aborted ? 0 : static_cast<uint16_t>(r.error_id);
      set(o.Done, fs->Done);
      set(o.Error, fs->Error);
      set(o.CommandAborted, fs->CommandAborted);
      set_id(o.ErrorID, fs->ErrorID);
      state = STATE_WAIT;
      break;
    }
    case STATE_WAIT:
      set(o.Busy, false);
      set(o.Active, false);
      if (execute) {
        set(o.Done, fs->Done);
        set(o.Error, fs->Error);
        set(o.CommandAborted, fs->CommandAborted);
        set_id(o.ErrorID, fs->ErrorID);
      } else {
        clear_outcome(o);
        state = STATE_INIT;
      }
      break;
    default:
      break;
  }
  last = execute;
}

// Narrowing of a command value to single precision: a value beyond the float range becomes the
// infinity of its sign (which the kernel refuses, or for a value it takes while the entry runs,
// leaves at its last one), never an undefined conversion.
float to_float32(double x);

// Whether a value fits a single-precision field of the kernel: a number within the float range.
bool fits_float32(double x);

// A braking value (deceleration, jerk) of a stop in a single-precision field: beyond the float range
// it is the largest float of its sign, which the kernel bounds by the axis's own limit; a value that
// is no number is 0, for which the kernel takes the axis's own limit. A stop is never refused for it.
float stop_limit(double x);

// One call of the stop that ends a composite block's motion (jog, probing move), or of a stop instance
// a program holds (MC_STOP_held_body__): MC_Stop on the block's own record and outputs. A stop that
// is refused (axis state, full command ring) or that the kernel fails is no end: it is posted again
// at the next call, and the block shows Error with its code (kept in iGenericVar2) and Busy for as
// long as no stop is in force. `first` at the call that
// starts the phase. Returns TRUE when the phase has ended: the stop finished (Done), the kernel
// aborted it for a newer command (CommandAborted), or, with a stop refused, the axis has come to rest
// without it (disabled, at standstill or in its error stop), the Error then still shown.
// The stop goes to the axis named at `first` for the whole phase.
bool stop_phase(AXIS_REF* axis, FunctionState* fs, double dcc, double jerk, const Outputs& o, bool first);

}  // namespace mc

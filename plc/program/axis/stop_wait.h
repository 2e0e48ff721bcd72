// The wait of a program block on a stop instance it holds, the executors' scan of the instances, the
// end of paused sequences, and the start of a command on a motion instance that may still carry an
// earlier one.
//
// The executors of the programs that stop an axis and wait (Z, focus, fly-cut, swing, switch and
// general axes) scan their stop instances as held stops (MC_STOP_held_body__): while a block keeps
// EXECUTE TRUE, a stop that the kernel refuses or fails is posted again at every scan, with ERROR and
// its ERRORID shown (the NC alarm of the axis group shows it) and BUSY TRUE. ERROR alone is therefore
// no end of a wait: the axis has not stopped. The wait ends when a stop has finished, when a newer
// command has aborted it, or when the axis has come to rest without it (ERROR with BUSY FALSE).
#pragma once

#include <type_traits>
#include <utility>

#include "plc/interface/iec_motion_blocks.h"
#include "plc/program/axis/block_support.h"

enum class StopWait {
  kStopping,  // no stop in force yet, also while one is refused and posted again
  kStopped,   // a stop has finished: the axis stands
  kAborted,   // a newer command aborted the stop
  kFailed,    // the stop never came into force and the axis came to rest without it
};

inline StopWait plc_stop_outcome(const MC_STOP& stop) {
  if (stop.DONE.value) return StopWait::kStopped;
  if (stop.COMMANDABORTED.value) return StopWait::kAborted;
  if (stop.ERROR.value && !stop.BUSY.value) return StopWait::kFailed;
  return StopWait::kStopping;
}

// A wait that ended without the stop in force: aborted, or refused with the axis at rest.
inline bool plc_given_up(StopWait w) { return w == StopWait::kAborted || w == StopWait::kFailed; }
inline bool plc_stop_given_up(const MC_STOP& stop) { return plc_given_up(plc_stop_outcome(stop)); }

// One scan of a block's wait on a stop instance: the request raised (a forced EXECUTE is left alone)
// and the outcome read; at any end the request is dropped again.
inline StopWait plc_stop_wait(MC_STOP& stop) {
  plc_set_unforced(stop.EXECUTE, 1);
  const StopWait w = plc_stop_outcome(stop);
  if (w != StopWait::kStopping) plc_set_unforced(stop.EXECUTE, 0);
  return w;
}

// The scan of a global motion instance by its program's executor: the body of its block type; a stop
// instance is scanned as a held stop.
template <class T>
inline void plc_executor_scan(T& instance, void (*body)(T*)) {
  body(&instance);
}
inline void plc_executor_scan(MC_STOP& instance, void (*)(MC_STOP*)) { MC_STOP_held_body__(&instance); }

// ---- paused sequences ----
//
// A paused sequence resumes only on the start command. A program stop, a reset or an emergency stop
// end it for good (through its stop where the axis may still move): the start of a later program
// resumes nothing. The emergency stop is the level of its global, as every block reads it.
inline bool plc_emergency_stop() { return *__GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP() != 0; }
// The one-scan program stop, for a block that has no reference of its own to it.
inline bool plc_program_stop() { return *__GET_GLOBAL_G_BPLCSTOPBUFFER() != 0; }

enum class Paused { kHold, kResume, kEnd };
inline Paused plc_paused(bool start, bool stop, bool reset) {
  if (stop || reset || plc_emergency_stop()) return Paused::kEnd;
  return start ? Paused::kResume : Paused::kHold;
}
// A paused sequence must end in this scan.
inline bool plc_pause_ends(bool stop, bool reset) { return plc_paused(false, stop, reset) == Paused::kEnd; }

// ---- a command on a motion instance that may still carry another ----
//
// A motion instance carries one command at a time, and its outputs answer that command only. Two
// requests of one block, or two blocks, may command the same instance (a new M code while the last
// one still moves, the cyclic move and M111 on Z's relative move). A request is answered only by the
// command it posted:
//  - Its block first takes the instance (plc_take): the block whose request the instance serves is
//    its holder, a number the blocks of one executor agree on, kept in the instance's
//    STATE.iGenericVar1, which the move, velocity, gear and homing blocks leave unused. A block that
//    finds another holder has lost the instance to a newer request: it ends its sequence without
//    done and leaves the instance, and any stop it held, to the new holder (plc_holds).
//  - It then starts its command (plc_motion_start, once per scan until it answers TRUE): EXECUTE is
//    held low; a command the instance still carries is ended through the axis's stop, and so is
//    whatever another holder left (the phase is kept in STATE.iGenericVar2); the start is ready once
//    the stop has ended and the instance shows no command at all. From then on its outputs are those
//    of the new command: the block raises EXECUTE.
template <class M>
inline int32_t plc_holder(const M& m) {
  return m.STATE.value.iGenericVar1;
}
template <class M>
inline bool plc_holds(const M& m, int32_t holder) {
  return plc_holder(m) == holder;
}
template <class M>
inline void plc_take(M& m, int32_t holder) {
  FunctionState& s = m.STATE.value;
  if (s.iGenericVar1 != 0 && s.iGenericVar1 != holder) s.iGenericVar2 = 1;
  s.iGenericVar1 = holder;
}
// The end of a holder's command: the instance is free for any block again.
template <class M>
inline void plc_release(M& m, int32_t holder) {
  if (plc_holds(m, holder)) m.STATE.value.iGenericVar1 = 0;
}

// The output by which an instance reports its command reached: DONE, or INVELOCITY, INGEAR, INSYNC.
template <class M>
inline bool plc_reached(const M& m) {
  if constexpr (std::is_same_v<M, MC_MOVEVELOCITY>) {
    return m.INVELOCITY.value != 0;
  } else if constexpr (std::is_same_v<M, MC_GEARIN>) {
    return m.INGEAR.value != 0;
  } else if constexpr (std::is_same_v<M, MC_GEARINPOS>) {
    return m.INSYNC.value != 0;
  } else {
    return m.DONE.value != 0;
  }
}

// The instance shows no command: idle, with EXECUTE low at its last call (a command that runs shows
// BUSY; one that ended, or a refused edge, shows its outcome until EXECUTE has been low for a call).
template <class M>
inline bool plc_motion_idle(const M& m) {
  return !m.BUSY.value && !plc_reached(m) && !m.ERROR.value && !m.COMMANDABORTED.value;
}

// A start that follows a stop the block still holds (a new request while it pauses or stops): the
// start waits for that stop to end and drops it, so that no later wait reads its outcome.
template <class M>
inline void plc_start_after_stop(M& m) {
  m.STATE.value.iGenericVar2 = 1;
}

// For a request that raises EXECUTE and reads the outputs in the same scan: it may raise it once the
// instance shows no earlier command (from then on the outputs are its own); while EXECUTE is already
// high the command running is its own.
template <class M>
inline bool plc_may_raise(const M& m) {
  return m.EXECUTE.value != 0 || plc_motion_idle(m);
}

template <class M>
inline bool plc_motion_start(M& m, MC_STOP& stop) {
  int32_t& stopping = m.STATE.value.iGenericVar2;
  plc_set_unforced(m.EXECUTE, 0);
  if (stopping == 0) {
    if (plc_motion_idle(m)) return true;
    stopping = 1;
  }
  if (plc_stop_wait(stop) != StopWait::kStopping) stopping = 0;
  return false;
}

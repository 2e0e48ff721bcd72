// The wait of a program block on a stop instance it holds, and the executors' scan of the instances.
//
// The executors of the programs that stop an axis and wait (Z, focus, fly-cut, swing, switch and
// general axes) scan their stop instances as held stops (MC_STOP_held_body__): while a block keeps
// EXECUTE TRUE, a stop that the kernel refuses or fails is posted again at every scan, with ERROR and
// its ERRORID shown (the NC alarm of the axis group shows it) and BUSY TRUE. ERROR alone is therefore
// no end of a wait: the axis has not stopped. The wait ends when a stop has finished, when a newer
// command has aborted it, or when the axis has come to rest without it (ERROR with BUSY FALSE).
#pragma once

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

// The stop-on-error sequence every running activity of an axis goes through (main and
// superimposed planner, torque control, height following). Its state word is 0 (idle) or
// 10 (stopping).
#pragma once

#include "nc/NC_Kernel.h"

// active(): the activity runs; stopped(): a decelerated stop has come to rest;
// stop(): start the decelerated stop; reset(): drop the activity at once.
template <class Active, class Stopped, class Stop, class Reset>
inline void NC_StopOnError(int a, int *state, Active active, Stopped stopped, Stop stop, Reset reset) {
  NC_private_axis_t &p = NC_Priv(a);
  if (*state == 10) {
    p.bStopping = true;
    if (!stopped() && active() && p.bPower && !NC_GetErrorStop(a)) return;
    reset();
    *state = 0;
    return;
  }
  if (p.iErrorBuf != 0 && active()) {
    // Stopping from this cycle on: the command the error ended may already have left its mode
    // (idle), and the axis brakes from the velocity it has, by the stop or, where the activity is
    // dropped at once, by the slew of its set velocity.
    p.bStopping = true;
    if (p.bPower && !NC_GetErrorStop(a)) {
      stop();
      *state = 10;
    } else {
      reset();
      *state = 0;
    }
  }
}

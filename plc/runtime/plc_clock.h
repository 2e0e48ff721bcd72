// The PLC clock: the time base of every IEC timer of the PLC program.
//
// Zero when the module is loaded; task 1 advances it by one tick (1 ms) after each scan of the main
// program it runs, whatever the period of its thread, so timers count executed task-1 cycles. The
// other tasks read it as task 1 last left it. Nothing but updateTime writes it.
#pragma once

#include "plc/runtime/iec_types.h"

extern IEC_TIME __CURRENT_TIME1;

// Length of one PLC tick in nanoseconds.
constexpr ULINT common_ticktime__ = 1000000;

// Advances the clock by one tick (the low 32 bits of common_ticktime__), carrying whole seconds
// out of tv_nsec.
void updateTime();

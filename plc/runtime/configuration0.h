// The globals of the configuration CONFIGURATION0 (configuration0_globals.inc) and their accessors.
#pragma once

#include "plc/runtime/plc_globals.h"

#define PLC_GLOBALS_EXPAND DECLARE
#include "plc/runtime/configuration0_globals.inc"

// Points every cell and block-instance pointer of the configuration at its place in the segment
// (PLCSTRUCT + offset) and every located record at its located variable. Needs plc_bind_segment().
void configuration0_bind();

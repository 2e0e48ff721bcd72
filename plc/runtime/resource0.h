// The globals of the resource RESOURCE0 (resource0_globals.inc) and their accessors.
#pragma once

#include "plc/runtime/plc_globals.h"

#define PLC_GLOBALS_EXPAND DECLARE
#include "plc/runtime/resource0_globals.inc"

// Points every cell pointer of the resource at its place in the segment. Needs plc_bind_segment().
void resource0_bind();

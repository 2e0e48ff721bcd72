// The globals of the resource RESOURCE0 (resource0_globals.inc), their accessors and the task flags.
#pragma once

#include "plc/runtime/plc_globals.h"

#define PLC_GLOBALS_EXPAND DECLARE
#include "plc/runtime/resource0_globals.inc"

// One flag per task, set and tested by the resource's run step; FALSE from the initialisation on.
extern BOOL TASK1, TASK2, TASK3;

// Points every cell pointer of the resource at its place in the segment (PLCSTRUCT + offset), every
// located record and located-array element at its located variable, and the module area
// (plc_module_area) at the resource's located-array records. Needs plc_bind_segment().
void resource0_bind();

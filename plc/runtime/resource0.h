// The globals of the resource RESOURCE0, in declaration order, and their accessors.
#pragma once

#include "plc/runtime/plc_globals.h"
#include "plc/runtime/plc_types.h"

// clang-format off
#define PLC_RESOURCE0_GLOBALS(CELL, LOCATED, BLOCK)                        \
  CELL(RESOURCE0, G_BHIGHTF_CLAMPDONE, BOOL, 3107036)                      \
  CELL(RESOURCE0, ZEROFOCUSARROBJ, HLAYERARR, 3208788)
// clang-format on

PLC_GLOBALS_DECLARE(PLC_RESOURCE0_GLOBALS)

// Points every cell pointer of the resource at its place in the segment. Needs plc_bind_segment().
void resource0_bind();

// The globals of the configuration CONFIGURATION0, in declaration order, and their accessors.
#pragma once

#include "plc/runtime/plc_globals.h"
#include "plc/runtime/plc_types.h"

struct MC_MOVEABSOLUTE;

// clang-format off
#define PLC_CONFIGURATION0_GLOBALS(CELL, LOCATED, BLOCK)                   \
  CELL(CONFIGURATION0, G_DVERSION, LREAL, 3646504)                         \
  CELL(CONFIGURATION0, G_DPLEXAROERSION, LREAL, 3513436)                   \
  CELL(CONFIGURATION0, G_BHMISTART_UP, BOOL, 3620687)                      \
  CELL(CONFIGURATION0, M, CNC_MCONTROL, 3168720)                           \
  CELL(CONFIGURATION0, AXIS_Z, AXIS_REF, 3246812)                          \
  BLOCK(CONFIGURATION0, G_ZMOVEABS, MC_MOVEABSOLUTE, 3664452)              \
  CELL(CONFIGURATION0, ZAXISADDGLOBLEVALUEOVER, STRING, 3496572)           \
  LOCATED(CONFIGURATION0, G_BIZABSEXECUTE, BOOL, IX0_0)                    \
  LOCATED(CONFIGURATION0, G_FIZABSPOSITION, LREAL, IL0_0)                  \
  LOCATED(CONFIGURATION0, G_BOZABSDONE, BOOL, QX0_0)                       \
  CELL(CONFIGURATION0, G_BTRALINEERRORVALUE, DINT, 3107428)                \
  LOCATED(CONFIGURATION0, G_NIZSENSORVALUE, UDINT, ID0_0)                  \
  LOCATED(CONFIGURATION0, G_NIZSENSORVALUE_VKT300, UDINT, ID0_01)          \
  CELL(CONFIGURATION0, G_BNOINDUCTIVEPIERENABLE, BOOL, 3107038)
// clang-format on

PLC_GLOBALS_DECLARE(PLC_CONFIGURATION0_GLOBALS)

// Points every cell and block-instance pointer of the configuration at its place in the segment
// (PLCSTRUCT + offset) and every located record at its located variable. Needs plc_bind_segment().
void configuration0_bind();

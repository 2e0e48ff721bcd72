// Initialisations of the configuration's global block instances and of the three programs, as the
// start-state initialisation calls them (config_init.h): the instance, then retain (always FALSE there).
//
// Each is defined by the library of its type: the IEC library (plc/interface) for the standard and
// motion blocks, the program library (plc/program) for the ring and the programs.
#pragma once

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_block_types.h"

// The programs of the three tasks, instances at fixed places of PLCMOMERY (plc_segment.h).
struct PRG_Q7MVERSION2;     // task 1, the machine program
struct PRG_Q7MVERSION2EXT;  // task 2, warnings and alarms
struct PRG_CNCPIN;          // task 3, gantry monitoring and fly-cut laser control

#define PLC_DECLARE_BLOCK_INIT(B, bytes) void B##_init__(B* data__, BOOL retain);
PLC_BLOCK_TYPES(PLC_DECLARE_BLOCK_INIT)
#undef PLC_DECLARE_BLOCK_INIT

void PRG_Q7MVERSION2_init__(PRG_Q7MVERSION2* data__, BOOL retain);
void PRG_Q7MVERSION2EXT_init__(PRG_Q7MVERSION2EXT* data__, BOOL retain);
void PRG_CNCPIN_init__(PRG_CNCPIN* data__, BOOL retain);

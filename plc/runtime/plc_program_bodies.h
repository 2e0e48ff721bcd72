// One scan of each of the three programs, on its instance in PLCMOMERY (plc_segment.h). Defined by
// the program library (plc/program).
#pragma once

#include "plc/runtime/plc_block_inits.h"

void PRG_Q7MVERSION2_body__(PRG_Q7MVERSION2* data__);        // task 1, the machine program
void PRG_Q7MVERSION2EXT_body__(PRG_Q7MVERSION2EXT* data__);  // task 2, warnings and alarms
void PRG_CNCPIN_body__(PRG_CNCPIN* data__);                  // task 3, gantry and fly-cut laser control

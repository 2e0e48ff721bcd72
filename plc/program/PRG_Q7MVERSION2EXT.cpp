// The warning program (task 2): the warning scan and nothing else.
#include "plc/program/programs.h"
#include "plc/runtime/plc_program_bodies.h"

void PRG_Q7MVERSION2EXT_init__(PRG_Q7MVERSION2EXT* data__, BOOL retain) {
  FB_WARNINGLISTEN_init__(&data__->WARNINGLISTEN, retain);
}

void PRG_Q7MVERSION2EXT_body__(PRG_Q7MVERSION2EXT* data__) { FB_WARNINGLISTEN_body__(&data__->WARNINGLISTEN); }

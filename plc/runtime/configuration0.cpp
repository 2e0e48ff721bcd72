/*
 * Expands one globals list as checks, definitions and binding code, which keeps them in step.
 */
#include "plc/runtime/configuration0.h"

#define PLC_GLOBALS_EXPAND CHECK
#include "plc/runtime/configuration0_globals.inc"

#define PLC_GLOBALS_EXPAND DEFINE
#include "plc/runtime/configuration0_globals.inc"

void configuration0_bind() {
  // The expanded lines below add each global's offset to this base.
  uint8_t* const plc_base = reinterpret_cast<uint8_t*>(PLCSTRUCT);
#define PLC_GLOBALS_EXPAND BIND
#include "plc/runtime/configuration0_globals.inc"
}

#include "plc/runtime/resource0.h"

#define PLC_GLOBALS_EXPAND CHECK
#include "plc/runtime/resource0_globals.inc"

#define PLC_GLOBALS_EXPAND DEFINE
#include "plc/runtime/resource0_globals.inc"

void resource0_bind() {
#define PLC_GLOBALS_EXPAND BIND
#include "plc/runtime/resource0_globals.inc"
}

#include "plc/runtime/resource0.h"

#define PLC_GLOBALS_EXPAND CHECK
#include "plc/runtime/resource0_globals.inc"

// The located arrays' records: module memory, reached from blocks in the segment by their offset
// in this area.
namespace {
struct Resource0ModuleArea {
#define PLC_GLOBALS_EXPAND AREA
#include "plc/runtime/resource0_globals.inc"
};
Resource0ModuleArea RESOURCE0_module_area = {};
}  // namespace

#define PLC_GLOBALS_EXPAND DEFINE
#include "plc/runtime/resource0_globals.inc"

BOOL TASK1 = 0, TASK2 = 0, TASK3 = 0;

void resource0_bind() {
  plc_bind_module_area(&RESOURCE0_module_area, sizeof RESOURCE0_module_area);
  uint8_t* const plc_base = reinterpret_cast<uint8_t*>(PLCSTRUCT);
#define PLC_GLOBALS_EXPAND BIND
#include "plc/runtime/resource0_globals.inc"
}

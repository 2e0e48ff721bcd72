/*
 * Sets the resource's globals before initialising the three program instances, which are raw
 * segment bytes cast to their program types, so PLCSTRUCT must already be bound.
 */
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_initial_values.h"
#include "plc/runtime/resource0.h"

void RESOURCE0_init__() {
#define PLC_GLOBALS_EXPAND INIT
#include "plc/runtime/resource0_globals.inc"
  TASK1 = 0;
  TASK2 = 0;
  TASK3 = 0;
  PRG_Q7MVERSION2_init__(reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1), 0);
  PRG_Q7MVERSION2EXT_init__(reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2), 0);
  PRG_CNCPIN_init__(reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3), 0);
}

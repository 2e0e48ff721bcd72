// The three task functions of the PLC module and the resource's cycle entries.
//
// One call of a task function is one PLC cycle of its task: the single-step gate, (task 1) the
// M-code handshake, every input pin into its located variable, one scan of the task's program,
// (task 1) one tick of the PLC clock, every located output onto its pin. The HAL calls them with
// the pin block as argument; which thread runs them, and how often, is the HAL configuration's.
#pragma once

#include <cstdint>

#include "plc/runtime/mcode_handshake.h"
#include "plc/runtime/plc_pin_block.h"

// Module memory of the task functions, zero at load and never reset while the module is loaded.
struct PlcTaskStatics {
  int32_t temptimeflag[3];  // per task: the timeflag with which it last ran a single-step cycle
  McodeLatches mcode;       // task 1: the latch of each M-code request index
};
extern PlcTaskStatics plc_task_statics;

// HAL functions: arg is the pin block (emcplc_slave_t), period is not used.
void pf_Q7MVersion2_0_Task1(void* arg, long period);  // PRG_Q7MVERSION2 at PLCSTRUCT + 14,752
void pf_Q7MVersion2_0_Task2(void* arg, long period);  // PRG_Q7MVERSION2EXT at PLCSTRUCT + 0
void pf_Q7MVersion2_0_Task3(void* arg, long period);  // PRG_CNCPIN at PLCSTRUCT + 3,021,212

// One tick of the resource's schedule: TASK1 every tick, TASK2 when tick mod 20 is 0, TASK3 on even
// ticks; the main program, then task 2's, then task 3's program, each when its flag is set. Copies
// no pins, serves no M-code request and leaves the clock as it is.
void RESOURCE0_run__(uint32_t tick);
// The configuration's cycle entry: RESOURCE0_run__ with the same tick.
void config_run__(uint32_t tick);

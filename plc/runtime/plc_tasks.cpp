/*
 * Runs the PLC programs on their instances in the shared segment. The task functions gate each
 * cycle first, so a held cycle copies no pins and scans nothing, then wrap the scan between input
 * and output copies. RESOURCE0_run__ scans the same instances by tick, without gate or pins. Both
 * paths need plc_bind_segment() to have run.
 */
#include "plc/runtime/plc_tasks.h"

#include "plc/interface/CNCInterface.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/plc_program_bodies.h"
#include "plc/runtime/plc_segment.h"
#include "plc/runtime/plc_transfer.h"
#include "plc/runtime/resource0.h"

PlcTaskStatics plc_task_statics;

namespace {

// Single-step mode (singleflag non-zero) lets a task run one cycle per new timeflag value of at
// least 1. Both fields are written by another process: each is loaded once per call.
inline bool single_step_holds(int task) {
  if (__atomic_load_n(&ALLMOMERY->singleflag, __ATOMIC_RELAXED) == 0) return false;
  const int32_t t = __atomic_load_n(&ALLMOMERY->timeflag, __ATOMIC_RELAXED);
  // Each task keeps its own last value, so one new timeflag releases one cycle in every task.
  int32_t& last = plc_task_statics.temptimeflag[task];
  // With last = 3, a timeflag of 3 or 0 holds, while 4 runs one cycle and then holds. A smaller
  // value such as 2 also runs, as only a difference counts.
  if (t <= 0 || t == last) return true;
  last = t;
  return false;
}

template <class Program>
inline Program* instance(uint32_t offset) {
  return reinterpret_cast<Program*>(reinterpret_cast<uint8_t*>(PLCSTRUCT) + offset);
}

}  // namespace

void pf_Q7MVersion2_0_Task1(void* arg, long) {
  if (single_step_holds(0)) return;
  // Comes before the scan so that the program can see a newly entered request in this same cycle.
  plc_mcode_handshake(muserCommand, PlcTOCncMControl, plc_task_statics.mcode);
  const auto* pins = static_cast<const emcplc_slave_t*>(arg);
  plc_copy_inputs(pins);
  PRG_Q7MVERSION2_body__(instance<PRG_Q7MVERSION2>(PLC_INSTANCE1_OFFSET));
  updateTime();
  plc_copy_outputs(pins);
}

void pf_Q7MVersion2_0_Task2(void* arg, long) {
  if (single_step_holds(1)) return;
  const auto* pins = static_cast<const emcplc_slave_t*>(arg);
  plc_copy_inputs(pins);
  PRG_Q7MVERSION2EXT_body__(instance<PRG_Q7MVERSION2EXT>(PLC_INSTANCE2_OFFSET));
  plc_copy_outputs(pins);
}

void pf_Q7MVersion2_0_Task3(void* arg, long) {
  if (single_step_holds(2)) return;
  const auto* pins = static_cast<const emcplc_slave_t*>(arg);
  plc_copy_inputs(pins);
  PRG_CNCPIN_body__(instance<PRG_CNCPIN>(PLC_INSTANCE3_OFFSET));
  plc_copy_outputs(pins);
}

void RESOURCE0_run__(uint32_t tick) {
  TASK1 = 1;
  // Tick 0 and tick 20 run all three programs, tick 10 skips task 2, and tick 7 runs only the main
  // program.
  TASK2 = tick % 20 == 0;
  TASK3 = tick % 2 == 0;
  PRG_Q7MVERSION2_body__(instance<PRG_Q7MVERSION2>(PLC_INSTANCE1_OFFSET));
  if (TASK2) PRG_Q7MVERSION2EXT_body__(instance<PRG_Q7MVERSION2EXT>(PLC_INSTANCE2_OFFSET));
  if (TASK3) PRG_CNCPIN_body__(instance<PRG_CNCPIN>(PLC_INSTANCE3_OFFSET));
}

void config_run__(uint32_t tick) { RESOURCE0_run__(tick); }

// Clearing of the alarm table on the operator panel's request.
//
// FB_CLEARNCALARM runs in every scan of the warning program (task 2). The panel sets G_BCLEARALARMHMI;
// the block takes the request at its rising edge (clearing it), gives the other blocks the 50 ms
// clear pulse G_BCLEARALARM, resets the Z axis first when that axis is in error (through the global
// reset block G_ZRESET, which the Z-axis motion block runs in task 1), and then sets ALARMARRAY,
// NCALARMARRAY and DRIVERARRAY to zero. ALARMVALUEARRAY keeps its values.
#pragma once

#include <cstddef>

#include "plc/interface/iec_motion_blocks.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

// Clearing states.
constexpr INT CLEAR_IDLE = 0;
constexpr INT CLEAR_START = 1;      // reset Z when it is in error
constexpr INT CLEAR_WAIT_RESET = 2; // until G_ZRESET reports DONE or ERROR
constexpr INT CLEAR_TABLE = 3;
constexpr INT CLEAR_END = 4;

#pragma pack(push, 4)

struct FB_CLEARNCALARM {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(AXIS_REF, AXIS_Z)
  __IEC_INT_t NCLEARSTATE;
  PLC_REF(BOOL, G_BCLEARALARMHMI)
  R_TRIG R_TRIGGER;
  R_TRIG R_TRIGGER1;
  F_TRIG F_TRIGGER1;
  __IEC_DINT_t NCYCLE;
  __IEC_DINT_t NCYCLE0;
  __IEC_DINT_t NCYCLE1;
  PLC_REF(DT_ALARM, G_ALARM)
  TON TON1;
  SegmentRef<MC_RESET2> G_ZRESET;
  PLC_REF(BOOL, G_BCLEARALARM)
};

#pragma pack(pop)

static_assert(sizeof(FB_CLEARNCALARM) == 3148 && offsetof(FB_CLEARNCALARM, NCLEARSTATE) == 176 &&
                  offsetof(FB_CLEARNCALARM, NCYCLE) == 220 && offsetof(FB_CLEARNCALARM, G_ZRESET) == 3136,
              "the clearing's instance in the warning program");

// Binds the references and G_ZRESET, state and counters 0, and writes NCADDR of AXIS_Z from
// NA_Axis_Z unless that handle is forced.
void FB_CLEARNCALARM_init__(FB_CLEARNCALARM* data__, BOOL retain);
// One task-2 scan; with EN FALSE only ENO is cleared.
void FB_CLEARNCALARM_body__(FB_CLEARNCALARM* data__);

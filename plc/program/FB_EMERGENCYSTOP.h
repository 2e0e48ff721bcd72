// Emergency stop, first block of the warning scan (task 2): drives the emergency-stop output, drops
// the laser and gas requests while the stop is active, holds the CNC motion in modes 3 and 5 and
// turns a new stop into a pause in modes 2 and 4.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/program_block.h"
#include "plc/runtime/plc_program_types.h"

#pragma pack(push, 4)

struct FB_EMERGENCYSTOP {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_p G_BCONTROLPANELEMERGENCYSTOP;  // emergency stop active
  __IEC_BOOL_p G_BPLCRESETBUFFER;             // bound, not used
  __IEC_BOOL_p G_BOEMERGENCYSTOPOUT;          // output __QX0_27: no stop and no servo warning
  __IEC_BOOL_p G_BOCNCMOVEDISABLE;            // output __QX0_25: holds the CNC motion
  __IEC_BOOL_p G_BLASERCUTTINGENABLE;         // laser-cutting request
  __IEC_BOOL_p G_BGAS_ENABLE;                 // gas request
  R_TRIG RTESTOP;                             // new stop, seen in modes 2 and 4 only
  __IEC_DT_ALARM_p G_ALARM;
  __IEC_LREAL_p G_DCURMODE;
  __IEC_BOOL_p G_BPLCPAUSEBUFFER;
};

#pragma pack(pop)

static_assert(offsetof(FB_EMERGENCYSTOP, RTESTOP) == 52 && offsetof(FB_EMERGENCYSTOP, G_ALARM) == 64 &&
                  offsetof(FB_EMERGENCYSTOP, G_DCURMODE) == 2892 && offsetof(FB_EMERGENCYSTOP, G_BPLCPAUSEBUFFER) == 2908,
              "emergency-stop members");
static_assert(sizeof(FB_EMERGENCYSTOP) == 2916, "emergency-stop instance");

PLC_DECLARE_BLOCK(FB_EMERGENCYSTOP)

// Lubrication, the material feeder and the tool-change block type.
//
//   FB_AUTOLUBRICATION  one pulse of G_DSTARTLUBRITIME ms on the start request (a request during a
//                       pulse is taken but does not restart it), ended early by the stop request; the
//                       over-pressure and low-oil inputs, each through its polarity flag, give the
//                       warnings (alarms 64 and 65) and hold the output __QX0_31 off meanwhile
//   FB_FEEDINGCONTROL   M513 to M516 set the pull and fixed cylinders' valves (__QX1_95 to __QX1_98)
//                       and are acknowledged in ENABLE 413 to 416 when the cylinder's sensors show the
//                       new position or G_PULLDELAYTIME ms have passed (at once with the delay 0); the
//                       reset drops the pull cylinder's valves and acknowledges every pending code; the
//                       clamp air input gives G_BCLAMPAIRPRESSURE (alarm 927)
//   FB_CHANGETOOL       (type only) on an edge of G_BCHANGETOOL while the program runs, loads focus,
//                       gas, pressures, power and PWM of layer 4 (G_BCHANGETOOL TRUE) or of the active
//                       layer; nothing for a layer number outside 1..9
#pragma once

#include <cstdint>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

#pragma pack(push, 4)

struct FB_AUTOLUBRICATION {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RTOPENLUBRI;
  R_TRIG RTCLOSELUBRI;
  TON TIMER;
  __IEC_TIME_t TLUBRICATETIME;
  PLC_REF(BOOL, G_BSTARTLUBRIENABLE)
  PLC_REF(BOOL, G_BLUBRICLOSE)
  PLC_REF(BOOL, G_BLUBRIOUTPUT)
  PLC_REF(LREAL, G_DSTARTLUBRITIME)
  PLC_REF(BOOL, G_BILUBRI_OVEOILSINGNAL)
  PLC_REF(BOOL, G_BILUBRI_LOWOILSINGNAL)
  PLC_REF(BOOL, G_BLUBR_IOVERPRESSURE)
  PLC_REF(BOOL, G_BLUBRI_LOWOIL)
  PLC_REF(BOOL, G_BLUBRI_OVEROILWARNING)
  PLC_REF(BOOL, G_BLUBRI_LOWOILWARNING)
  PLC_REF(BOOL, G_BOLUBRI_OUTPUT)
};

// The reference to M carries the M-code table's forcing value: the instance takes 40,284 bytes, its
// room in the main program.
struct FB_FEEDINGCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  TON TON_PULLDELAY;
  PLC_REF(BOOL, G_M513SIGN)
  PLC_REF(BOOL, G_M514SIGN)
  PLC_REF(BOOL, G_M515SIGN)
  PLC_REF(BOOL, G_M516SIGN)
  PLC_REF(CNC_MCONTROL, M)
  PLC_REF(LREAL, G_PULLDELAYTIME)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(BOOL, G_BIPULLMATERIALCYLINDERLOCK)
  PLC_REF(BOOL, G_BIPULLMATERIALCYLINDEROPEN)
  PLC_REF(BOOL, G_BIFIXEDCYLINDERLOCK)
  PLC_REF(BOOL, G_BIFIXEDCYLINDEROPEN)
  PLC_REF(BOOL, G_BICLAMPAIRPRESSURE)
  PLC_REF(BOOL, G_BPULLMATERIALCYLINDERLOCKLOGIC)
  PLC_REF(BOOL, G_BPULLMATERIALCYLINDEROPENLOGIC)
  PLC_REF(BOOL, G_BFIXEDCYLINDERLOCKLOGIC)
  PLC_REF(BOOL, G_BFIXEDCYLINDEROPENLOGIC)
  PLC_REF(BOOL, G_BCLAMPAIRPRESSURELOGIC)
  PLC_REF(BOOL, G_BPULLMATERIALCYLINDERLOCK)
  PLC_REF(BOOL, G_BPULLMATERIALCYLINDEROPEN)
  PLC_REF(BOOL, G_BFIXEDCYLINDERLOCK)
  PLC_REF(BOOL, G_BFIXEDCYLINDEROPEN)
  PLC_REF(BOOL, G_BCLAMPAIRPRESSURE)
  PLC_REF(BOOL, G_BOPULLMATERIALCYLINDERLOCK)
  PLC_REF(BOOL, G_BOPULLMATERIALCYLINDEROPEN)
  PLC_REF(BOOL, G_BOFIXEDCYLINDERLOCK)
  PLC_REF(BOOL, G_BOFIXEDCYLINDEROPEN)
};

struct FB_CHANGETOOL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RTRIGGERCHANGETOOL;
  F_TRIG FTRIGGERCHANGETOOL;
  __IEC_INT_t NCHANGETOOLNUMBER;  // zero-based layer index
  PLC_REF(LREAL, G_DCURPLCSTATE)
  PLC_REF(BOOL, G_BCHANGETOOL)
  PLC_REF(INT, G_NTOOLNUM)
  PLC_REF(ST_MULTIL_TECGDATA, G_TECHDATA)
  PLC_REF(BOOL, G_BFOCUSDONE)
  PLC_REF(LREAL, G_DZOOMPOSITION)
  PLC_REF(BOOL, G_BFOCUSENABLE)
  PLC_REF(UINT, G_UGAS_TYPE)
  PLC_REF(LREAL, G_DMASTER_PRESSURE)
  PLC_REF(LREAL, G_DAIR_PRESSURE)
  PLC_REF(LREAL, G_DOXYGEN_PRESSURE)
  PLC_REF(LREAL, G_DNITOGEN_PRESSURE)
  PLC_REF(BOOL, G_BGAS_ENABLE)
  PLC_REF(UINT, G_NPOWER)
  PLC_REF(UINT, G_NPWMFREQ)
  PLC_REF(LREAL, G_NPWMDUTY)
};

#pragma pack(pop)

static_assert(sizeof(FB_FEEDINGCONTROL) == 40284 && alignof(FB_FEEDINGCONTROL) == 4,
              "FB_FEEDINGCONTROL fills its place in PRG_Q7MVERSION2");

// The M-code table entries of the feeder's codes (code - 100).
constexpr int PLC_M513_ENTRY = 413;

void FB_AUTOLUBRICATION_init__(FB_AUTOLUBRICATION* data__, BOOL retain);
void FB_AUTOLUBRICATION_body__(FB_AUTOLUBRICATION* data__);
void FB_FEEDINGCONTROL_init__(FB_FEEDINGCONTROL* data__, BOOL retain);
void FB_FEEDINGCONTROL_body__(FB_FEEDINGCONTROL* data__);
void FB_CHANGETOOL_init__(FB_CHANGETOOL* data__, BOOL retain);
void FB_CHANGETOOL_body__(FB_CHANGETOOL* data__);

// The container of the machine's auxiliary functions, run by the main program on every scan, and its
// five small members that keep the PLC program state and the plain I/O.
//
//   FB_AUXILIARYLISTEN  ten members in this order: PLANPROCESS, SERVOMONITOR, AUTOLUBRICATION,
//                       COMMUNICATIONCHECK, INIT, INPUTCONTROL, OUTPUTCONTROL, SERVOCONTROL,
//                       AXISENABLEJUDGE, STATUSPLCUPDATE; the state is written last, so the others see
//                       the state of the previous scan
//   FB_PLANPROCESS      processed-parts counter (while BPLANENABLE, set by the HMI), the process timer
//                       in running scans from M108 to the process-done edge, plan-done pulse cut to 300 ms
//   FB_INIT             first scan: analog focus enabled at 0.0, alarm slots 0 to 99 cleared
//   FB_INPUTCONTROL     the two cycle inputs latched on their rising edges
//   FB_OUTPUTCONTROL    dust-extraction run signals while a cutting program runs, table lamps
//   FB_STATUSPLCUPDATE  G_DCURPLCSTATE: 1.0 on start (not during rollback), 2.0 on pause, 0.0 on reset,
//                       M103 or a finished height calibration outside mode 7.0; the end also switches
//                       the laser gate and power word off and clears G_NCURMCODE
//
// The HMI reaches the members it writes by place: PLC_AUXILIARY_PLACES below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/auxiliary/communication_check.h"
#include "plc/program/auxiliary/lubrication_feeding.h"
#include "plc/program/axis/servo_drive.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_segment.h"

#pragma pack(push, 4)

struct FB_PLANPROCESS {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG R_TRIGGER;       // process done
  R_TRIG R_TRIGGERSTART;  // process timer start (M108)
  __IEC_BOOL_t BPLANENABLE;  // HMI: count processed parts
  __IEC_BOOL_t BTIMERSTART;  // the process timer runs
  TON TONMULTIFYPLANPROCESSDONE;
  __IEC_LREAL_t MULTIFYPLANPROCESSDONEDELAYTIME;  // ms, 300
  PLC_REF(BOOL, G_BPROCESSDONE)
  PLC_REF(BOOL, G_BSTARTCOUNTTIME)
  PLC_REF(BOOL, G_BDRYRUNENABLE)
  PLC_REF(DINT, G_NPROCESSEDPART)
  PLC_REF(LREAL, G_DPROCESSTIMERS)
  PLC_REF(LREAL, G_DCURPLCSTATE)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(BOOL, G_BOMULITYPLANPROCESSDONE)
};

struct FB_INIT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG TRIGGER;  // first-scan pulse
  __IEC_INT_t I;
  PLC_REF(BOOL, G_BANALOGENABLE)
  PLC_REF(LREAL, G_DANALOGPOSITION)
  PLC_REF(DT_ALARM, G_ALARM)
};

struct FB_INPUTCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RTCYCLESIGNAL1;
  R_TRIG RTCYCLESIGNAL2;
  PLC_REF(BOOL, G_BICYCLESIGNAL1)
  PLC_REF(BOOL, G_BICYCLESIGNAL2)
  PLC_REF(BOOL, G_BCYCLESIGNAL1)
  PLC_REF(BOOL, G_BCYCLESIGNAL2)
};

struct FB_OUTPUTCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_INT_t ISTATE;  // 0 idle, 10 cutting program running
  R_TRIG RTRIG;
  F_TRIG FTRIG;
  PLC_REF(BOOL, G_BCUTTINGPROGRAM)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(BOOL, G_BRUNFRAMESTATUSFB)
  PLC_REF(BOOL, G_BDRYRUNENABLE)
  PLC_REF(LREAL, G_DCURPLCSTATE)
  PLC_REF(BOOL, G_BODUSTCONTROLSIGNAL)
  PLC_REF(BOOL, G_BODUSTCONTROLSIGNAL2)
  PLC_REF(BOOL, G_BTABLEF_INPLACE)
  PLC_REF(BOOL, G_BTABLER_INPLACE)
  PLC_REF(BOOL, G_BOUPPTABLEINPLACEINDICATOR)
  PLC_REF(BOOL, G_BOLOWERTABLEINPLACEINDICATOR)
};

struct FB_STATUSPLCUPDATE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t NPLCSTATE;     // the state built in this scan
  __IEC_INT_t NPRECALSTATUS;   // G_NCALSTATUS of the previous scan
  PLC_REF(BOOL, G_BPLCSTARTBUFFER)
  PLC_REF(BOOL, G_BPLCSTARTM)
  PLC_REF(BOOL, G_BROLLBACKSTATUSFB)
  PLC_REF(BOOL, G_BPLCPAUSEBUFFER)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(BOOL, G_BPLCENDM)
  PLC_REF(INT, G_NCALSTATUS)
  PLC_REF(LREAL, G_DCURMODE)
  PLC_REF(BOOL, G_BOLASERENABLE)
  PLC_REF(DINT, G_NOULASERPOWERVALUE)
  PLC_REF(INT, G_NCURMCODE)
  PLC_REF(LREAL, G_DCURPLCSTATE)
  PLC_REF(BOOL, G_NOTEST3)
  PLC_REF(BOOL, G_NOTEST4)
  PLC_REF(BOOL, G_NOTEST5)
  PLC_REF(BOOL, G_NOTEST6)
  PLC_REF(BOOL, G_NOTEST7)
  PLC_REF(BOOL, G_NOTEST8)
  PLC_REF(LREAL, G_NOTEST9)
};

#define PLC_AUXILIARYLISTEN_MEMBERS         \
  __IEC_BOOL_t EN;                          \
  __IEC_BOOL_t ENO;                         \
  FB_PLANPROCESS PLANPROCESS;               \
  FB_SERVOMONITOR SERVOMONITOR;             \
  FB_AUTOLUBRICATION AUTOLUBRICATION;       \
  FB_COMMUNICATIONCHECK COMMUNICATIONCHECK; \
  FB_INIT INIT;                             \
  FB_INPUTCONTROL INPUTCONTROL;             \
  FB_OUTPUTCONTROL OUTPUTCONTROL;           \
  FB_SERVOCONTROL SERVOCONTROL;             \
  FB_AXISENABLEJUDGE AXISENABLEJUDGE;       \
  FB_STATUSPLCUPDATE STATUSPLCUPDATE;

struct FB_AUXILIARYLISTEN_USED {
  PLC_AUXILIARYLISTEN_MEMBERS
};

// The container fills the room that the main program's layout gives it.
constexpr uint32_t PLC_AUXILIARYLISTEN_BYTES = 19080;

struct FB_AUXILIARYLISTEN {
  PLC_AUXILIARYLISTEN_MEMBERS
  uint8_t RESERVED[PLC_AUXILIARYLISTEN_BYTES - sizeof(FB_AUXILIARYLISTEN_USED)];
};

#undef PLC_AUXILIARYLISTEN_MEMBERS

#pragma pack(pop)

static_assert(sizeof(FB_AUXILIARYLISTEN) == PLC_AUXILIARYLISTEN_BYTES && alignof(FB_AUXILIARYLISTEN) == 4,
              "FB_AUXILIARYLISTEN fills its place in PRG_Q7MVERSION2");

void FB_PLANPROCESS_init__(FB_PLANPROCESS* data__, BOOL retain);  // plan-done pulse 300 ms
void FB_INIT_init__(FB_INIT* data__, BOOL retain);
void FB_INPUTCONTROL_init__(FB_INPUTCONTROL* data__, BOOL retain);
void FB_OUTPUTCONTROL_init__(FB_OUTPUTCONTROL* data__, BOOL retain);
void FB_STATUSPLCUPDATE_init__(FB_STATUSPLCUPDATE* data__, BOOL retain);
void FB_AUXILIARYLISTEN_init__(FB_AUXILIARYLISTEN* data__, BOOL retain);

// One scan each; with EN FALSE a body only clears ENO.
void FB_PLANPROCESS_body__(FB_PLANPROCESS* data__);
void FB_INIT_body__(FB_INIT* data__);
void FB_INPUTCONTROL_body__(FB_INPUTCONTROL* data__);
void FB_OUTPUTCONTROL_body__(FB_OUTPUTCONTROL* data__);
void FB_STATUSPLCUPDATE_body__(FB_STATUSPLCUPDATE* data__);
void FB_AUXILIARYLISTEN_body__(FB_AUXILIARYLISTEN* data__);

// Places in the PLC memory segment (byte offsets from its start) of the container's members that the
// HMI writes. The container is AUXILIARYLISTEN of the main program instance.
struct PLC_AUXILIARY_PLACES {
  static constexpr uint32_t AUXILIARYLISTEN = 949408;  // main program at 14,752, the container at 934,656 of it
  static constexpr uint32_t PLANPROCESS_BPLANENABLE = 949436;
  static constexpr uint32_t COMMUNICATIONCHECK_NHEARTBEAT = 957484;
  static constexpr uint32_t COMMUNICATIONCHECK_NHEARTCHECKTIME = 957488;
  static constexpr uint32_t COMMUNICATIONCHECK_BCNCMOVEFLAG = 957560;
};

#define PLC_AUXILIARY_PLACE(place, member) \
  static_assert(PLC_AUXILIARY_PLACES::place == PLC_AUXILIARY_PLACES::AUXILIARYLISTEN + offsetof(FB_AUXILIARYLISTEN, member), #place)
static_assert(PLC_AUXILIARY_PLACES::AUXILIARYLISTEN == PLC_INSTANCE1_OFFSET + 934656, "the container in the main program");
PLC_AUXILIARY_PLACE(PLANPROCESS_BPLANENABLE, PLANPROCESS.BPLANENABLE);
PLC_AUXILIARY_PLACE(COMMUNICATIONCHECK_NHEARTBEAT, COMMUNICATIONCHECK.NHEARTBEAT);
PLC_AUXILIARY_PLACE(COMMUNICATIONCHECK_NHEARTCHECKTIME, COMMUNICATIONCHECK.NHEARTCHECKTIME);
PLC_AUXILIARY_PLACE(COMMUNICATIONCHECK_BCNCMOVEFLAG, COMMUNICATIONCHECK.BCNCMOVEFLAG);
#undef PLC_AUXILIARY_PLACE

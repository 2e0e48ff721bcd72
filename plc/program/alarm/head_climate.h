// Climate alarms of the BS12KE cutting head.
//
// FB_BSKEQUARNALARM watches the temperatures of the head's top and bottom protective windows, its
// focus lens and its cavity: each optic above its limit (slots 308 to 311), each optic's rise above
// the cavity (slots 318 to 320: a stop number above the upper limit, held 1,000 ms, a warning number
// above the lower one), the rise speed of each optic over windows of 1,000 ms (slots 312 to 314) and
// the dew point against the optics (slot 347). Measured values go into ALARMVALUEARRAY beside the
// numbers. The focus-axis block of that head runs it at the end of each of its scans.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

// States of the rise-speed measurement (G_NOCHECKTEMPUPSPEEDSATASBSKE); any other value stops it.
constexpr INT RISE_SPEED_START = 0;
constexpr INT RISE_SPEED_WINDOW = 10;
constexpr INT RISE_SPEED_EVALUATE = 100;

#pragma pack(push, 4)

struct FB_BSKEQUARNALARM {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  // Temperatures at the start of the running rise-speed window.
  __IEC_INT_t NBS12KTOPPROTECTIVEWINDOWTEMPER_100;
  __IEC_INT_t NBS12KFOCUSLENSTEMPERATURE_100;
  __IEC_INT_t NBS12KBOTTOMPROTECTIVEWINDOWTEMPER_100;
  __IEC_INT_t NBS12KCAVITYTEMPERATURE_100;
  TON TON_100MS;  // initialised, never run
  TON TON_1S;
  TOF TOFALARM318;
  TOF TOFALARM319;
  TOF TOFALARM320;
  TOF TOFALARM347;
  __IEC_INT_t NDEWPOINTTEMPER;
  PLC_REF(INT, G_NFOCUSLENSTEMPERATURERISE)
  PLC_REF(INT, G_NBOTTOMPROTECTIVEWINDOWTEMPERRISE)
  PLC_REF(INT, G_NTOPPROTECTIVEWINDOWTEMPERRISESPEED)
  PLC_REF(INT, G_NFOCUSLENSTEMPERATURERISESPEED)
  PLC_REF(INT, G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER)
  PLC_REF(INT, G_NIBS12KFOCUSLENSTEMPERATURE)
  PLC_REF(INT, G_NTOPPROTECTIVEWINDOWTEMPERRISE)
  PLC_REF(INT, G_BIDEWPOINTALARMENABLE)  // 0: the dew-point alarm is raised
  PLC_REF(BOOL, G_BBSKEPROTECTLENSTEMPERALARMENABLE)
  PLC_REF(INT, G_NIBSKECAVITYTIPSTEMPER)
  PLC_REF(INT, G_NIPROTECTIVEWINDOWTEMPERRISEALARM1)
  PLC_REF(INT, G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER)
  PLC_REF(BOOL, G_BPROTECTIVEWINDOWTEMPERUPSPEED)
  PLC_REF(DT_ALARM, G_ALARM)
  PLC_REF(INT, G_NIBS12KCAVITYTEMPERATURE)
  PLC_REF(INT, G_NIBS12KTOPPROTECTIVEWINDOWTEMPER)
  PLC_REF(INT, G_NIBS12KEHUM)
  PLC_REF(INT, G_BIDEWPOINTOFFSET)
  PLC_REF(LREAL, G_NPROTECTIVEWINDOWTEMPERUPSPEED)
  PLC_REF(BOOL, G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K)
  PLC_REF(INT, G_NBOTTOMPROTECTIVEWINDOWTEMPERRISESPEED)
  PLC_REF(INT, G_NIPROTECTIVEWINDOWTEMPERRISEALARM2)
  PLC_REF(INT, G_NOCHECKTEMPUPSPEEDSATASBSKE)
};

#pragma pack(pop)

static_assert(sizeof(FB_BSKEQUARNALARM) == 3420 && offsetof(FB_BSKEQUARNALARM, NDEWPOINTTEMPER) == 404 &&
                  offsetof(FB_BSKEQUARNALARM, G_ALARM) == 512,
              "the head climate alarms' instance inside the BS12KE focus-axis block");

// Binds the references, the stored temperatures and NDEWPOINTTEMPER 0, initialises the timers.
void FB_BSKEQUARNALARM_init__(FB_BSKEQUARNALARM* data__, BOOL retain);
// One scan; with EN FALSE only ENO is cleared.
void FB_BSKEQUARNALARM_body__(FB_BSKEQUARNALARM* data__);

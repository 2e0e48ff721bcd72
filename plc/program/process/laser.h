// The laser container of the main program and its blocks: the laser gate with the power and PWM
// words scaled by path speed, the laser dot, the reset pulse, the red pilot light and the HMI's
// close-laser command.
//
//   FB_LASERLISTEN        the container, one scan per task-1 scan: the 150 ms reset pulse, the path
//                         speed buffer, then the power-on control, cutting, dot, pilot light, close
//                         command, the EtherCAT words (unless G_BOPENDUBUG) and the VKT300 copies
//   FB_LASERCUTTING       the gate G_BOLASERENABLE from G_BLASERCUTTINGENABLE and the external
//                         release and laser-off inputs; a release while the source is powered and the
//                         gas cannot reach the head (off, no valve for its type, a pressure that is
//                         not a number above 0; not in dry run) is refused with alarm 943 in slot
//                         217; a scan that ends the process (scan_stops.h) closes the gate
//   FB_LASERDOT           a single shot: the power pre-set G_NLASEROPENLIGHTDELAYTIME ms, then the
//                         gate open NOPENLASERTIME ms
//   FB_LASERREDLIGHT      the pilot light follows G_BHMIREDGUIDE
//   FB_CLOSELASERCONTROL  ends the cut once the axes stand still, when armed by G_BCHANGEFLAG
//   FB_VKT300OUTCONTROL   copies the PWM and pattern words into their _VKT300 namesakes
//   FB_ALARMCLOSELASER    the laser off while a listed alarm stands (run by the main program)
//
// The HMI writes the dot parameters, the close command and the TK block's timeout, and reads the
// TK block's lamp, error and reply-missing flags, at the places in PLC_LASER_PLACES below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/program/process/laser_interlock.h"
#include "plc/program/process/laser_poweron.h"
#include "plc/program/process/speed_scaling.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_segment.h"

#pragma pack(push, 4)

struct FB_LASERCUTTING {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_INT_t NCUTTINGSTATE;  // 0 idle, 20 laser on, 10 laser off (one scan)
  __IEC_UINT_t NPOWER;        // scan copies of the set-points
  __IEC_UINT_t NPWMFREQ;
  __IEC_LREAL_t NPWMDUTY;
  R_TRIG RTRIGEXPORT;
  F_TRIG FTRIGEXPORT;
  R_TRIG RTRIGLASEROFF;
  TON TON0;
  FB_POWERSPEEDCTL GETSPEEDPOWERSCALE;
  FB_DUTYSPEEDCTL GETSPEEDDUTYSCALE;
  FB_FRESPEEDCTL GETSPEEDFRESCALE;
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)
  PLC_REF(BOOL, G_BILASEREXPORTENABLE)
  PLC_REF(BOOL, G_BICLOSELASERENABLE)
  PLC_REF(BOOL, G_BLASERPOWERONHMI)
  PLC_REF(BOOL, G_BGAS_ENABLE)
  PLC_REF(BOOL, G_BDRYRUNENABLE)
  PLC_REF(DT_ALARM, G_ALARM)
  PLC_REF(BOOL, G_BLASERNOTGASERROR)
  PLC_REF(UINT, G_NPOWER)
  PLC_REF(UINT, G_NPWMFREQ)
  PLC_REF(LREAL, G_NPWMDUTY)
  PLC_REF(BOOL, G_BMICROCONNECTENABLE)
  PLC_REF(BOOL, G_NCURCUTSTATE)
  PLC_REF(INT, G_NTOOLNUM)
  PLC_REF(ST_MULTIL_TECGDATA, G_TECHDATA)
  PLC_REF(LREAL, DPOWERSCALE)
  PLC_REF(LREAL, G_DDUTYSCALE)
  PLC_REF(LREAL, G_DFRESCALE)
  PLC_REF(UINT, G_NMAXPOWER)
  PLC_REF(LREAL, G_NMAXVOLTAGE)
  PLC_REF(DINT, G_NOULASERPOWERVALUE)
  PLC_REF(UDINT, G_NOUPWMFREQ)
  PLC_REF(UDINT, G_NOUPWMDUTY)
  PLC_REF(UDINT, G_NONOTRACEMICRODUTY)
  PLC_REF(UDINT, G_NNOTRACEMICRODUTY)
  PLC_REF(LREAL, G_DNOTRACEMICROENABLE)
  PLC_REF(BOOL, G_BOLASERENABLE)
  PLC_REF(LREAL, G_DCURPLCSTATE)
  PLC_REF(DINT, G_NILASERPOWERFB)
  PLC_REF(LREAL, G_DLASERPOWERFB)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
};

struct FB_LASERDOT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_DINT_t NPOWER;          // HMI: power, unit of G_NMAXPOWER
  __IEC_DINT_t NPWMFREQ;        // HMI: Hz (1)
  __IEC_LREAL_t NPWMDUTY;       // HMI: percent
  __IEC_DINT_t NOPENLASERTIME;  // HMI: ms the gate stays open
  R_TRIG RTRIGDOT;
  F_TRIG FTRIGDOT;
  TON TON0;
  TON TON1;
  PLC_REF(BOOL, G_BLASERDOTENABLE)
  PLC_REF(UINT, G_NPOWER)
  PLC_REF(UINT, G_NPWMFREQ)
  PLC_REF(LREAL, G_NPWMDUTY)
  PLC_REF(INT, G_NDOTSWSTATE)
  PLC_REF(UINT, G_NLASEROPENLIGHTDELAYTIME)
  PLC_REF(UINT, G_NMAXPOWER)
  PLC_REF(LREAL, G_NMAXVOLTAGE)
  PLC_REF(DINT, G_NOULASERPOWERVALUE)
  PLC_REF(UDINT, G_NOUPWMFREQ)
  PLC_REF(UDINT, G_NOUPWMDUTY)
  PLC_REF(BOOL, G_BOLASERENABLE)
};

struct FB_LASERREDLIGHT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  PLC_REF(BOOL, G_BHMIREDGUIDE)
  PLC_REF(BOOL, G_BOLASERREDLIGHT)
};

struct FB_CLOSELASERCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BLASERCLOSE;  // HMI: end the cut
  __IEC_BOOL_t BLASERFLAG;   // the command waits for standstill
  R_TRIG RTRINGCLOSELASER;
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDFILTER)
  PLC_REF(BOOL, G_BCHANGEFLAG)
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)
  PLC_REF(BOOL, G_BGAS_ENABLE)
};

struct FB_VKT300OUTCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  PLC_REF(UDINT, G_NOUPWMFREQ)
  PLC_REF(UDINT, G_NOUPWMDUTY)
  PLC_REF(UDINT, G_NONOTRACEMICRODUTY)
  PLC_REF(UDINT, G_NOQTRLASERDATA0)
  PLC_REF(UDINT, G_NOQTRLASERDATA1)
  PLC_REF(UDINT, G_NOQTRLASERDATA2)
  PLC_REF(UDINT, G_NOQTRLASERDATA3)
  PLC_REF(UDINT, G_NOUPWMFREQ_VKT300)
  PLC_REF(UDINT, G_NOUPWMDUTY_VKT300)
  PLC_REF(UDINT, G_NONOTRACEMICRODUTY_VKT300)
  PLC_REF(UDINT, G_NOQTRLASERDATA0_VKT300)
  PLC_REF(UDINT, G_NOQTRLASERDATA1_VKT300)
  PLC_REF(UDINT, G_NOQTRLASERDATA2_VKT300)
  PLC_REF(UDINT, G_NOQTRLASERDATA3_VKT300)
};

// Switches the laser off while a gas-pressure, pressure-sensor or cutting-head alarm stands in its
// slot of the alarm table; run by the main program after every block that drives the laser.
struct FB_ALARMCLOSELASER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BGASPREALARM;   // a listed gas or pressure alarm is present
  __IEC_BOOL_t BCUTHEADALARM;  // a listed cutting-head alarm is present
  PLC_REF(DT_ALARM, G_ALARM)
  PLC_REF(UDINT, G_NOUPWMDUTY)
  PLC_REF(UDINT, G_NOUPWMFREQ)
  PLC_REF(DINT, G_NOULASERPOWERVALUE)
  PLC_REF(UDINT, G_NONOTRACEMICRODUTY)
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)
  PLC_REF(BOOL, G_BOLASERENABLE)
};

#define PLC_LASERLISTEN_MEMBERS                          \
  __IEC_BOOL_t EN;                                       \
  __IEC_BOOL_t ENO;                                      \
  FB_LASERPOWERONCONTROL LASERPOWERONCONTROL;            \
  FB_LASERDOT LASERDOT;                                  \
  FB_LASERCUTTING LASERCUTTING;                          \
  FB_LASERREDLIGHT LASERREDLIGHT;                        \
  FB_CLOSELASERCONTROL CLOSELASER;                       \
  FB_SPEEDBUFFER FBSPEEDBUFF;                            \
  TON TON_LASERREST;                                     \
  FB_LASERPOWERONTKETHERCAT LASERPOWERONTKETHERCAT;      \
  FB_VKT300OUTCONTROL VKT300OUTCONTROL;                  \
  PLC_REF(BOOL, G_BLASERRESETHMI)                        \
  PLC_REF(BOOL, G_BOLASERRESET)                          \
  PLC_REF(UINT, G_NLASERBRAND)                           \
  PLC_REF(DINT, G_NOULASERPOWERVALUE)                    \
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDFILTER)               \
  PLC_REF(LREAL, G_FPOWERCONTROLCOMMUNICATIONCYCLE)      \
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDBUFF)                 \
  PLC_REF(BOOL, G_BOPENDUBUG)

struct FB_LASERLISTEN_USED {
  PLC_LASERLISTEN_MEMBERS
};

// The container fills the room that the main program's layout gives it.
constexpr uint32_t PLC_LASERLISTEN_BYTES = 94812;

struct FB_LASERLISTEN {
  PLC_LASERLISTEN_MEMBERS
  uint8_t RESERVED[PLC_LASERLISTEN_BYTES - sizeof(FB_LASERLISTEN_USED)];
};

#undef PLC_LASERLISTEN_MEMBERS

#pragma pack(pop)

static_assert(sizeof(FB_ALARMCLOSELASER) == 2900 && offsetof(FB_ALARMCLOSELASER, G_BOLASERENABLE) == 2892,
              "the alarm shut-off's instance in the main program");
static_assert(sizeof(FB_LASERLISTEN) == PLC_LASERLISTEN_BYTES && alignof(FB_LASERLISTEN) == 4,
              "the laser container fills its room in the main program");

void FB_LASERCUTTING_init__(FB_LASERCUTTING* data__, BOOL retain);
void FB_LASERDOT_init__(FB_LASERDOT* data__, BOOL retain);  // NPWMFREQ 1, the other parameters 0
void FB_LASERREDLIGHT_init__(FB_LASERREDLIGHT* data__, BOOL retain);
void FB_CLOSELASERCONTROL_init__(FB_CLOSELASERCONTROL* data__, BOOL retain);
void FB_VKT300OUTCONTROL_init__(FB_VKT300OUTCONTROL* data__, BOOL retain);
void FB_LASERLISTEN_init__(FB_LASERLISTEN* data__, BOOL retain);
void FB_ALARMCLOSELASER_init__(FB_ALARMCLOSELASER* data__, BOOL retain);

// One scan each; with EN FALSE a body only clears ENO.
void FB_LASERCUTTING_body__(FB_LASERCUTTING* data__);
void FB_LASERDOT_body__(FB_LASERDOT* data__);
void FB_LASERREDLIGHT_body__(FB_LASERREDLIGHT* data__);
void FB_CLOSELASERCONTROL_body__(FB_CLOSELASERCONTROL* data__);
void FB_VKT300OUTCONTROL_body__(FB_VKT300OUTCONTROL* data__);
void FB_LASERLISTEN_body__(FB_LASERLISTEN* data__);
// Gate and request off, the PWM, micro-joint and power words 0, in the scans in which a listed alarm
// stands in its own slot; otherwise nothing is written.
void FB_ALARMCLOSELASER_body__(FB_ALARMCLOSELASER* data__);

// Places in the PLC memory segment (byte offsets from its start) of the container's members that the
// HMI reaches by place. The container is LASERLISTEN of the main program instance.
struct PLC_LASER_PLACES {
  static constexpr uint32_t LASERLISTEN = 854596;  // main program at 14,752, the container at 839,844 of it
  static constexpr uint32_t LASERDOT_NPOWER = 856024;
  static constexpr uint32_t LASERDOT_NPWMFREQ = 856032;
  static constexpr uint32_t LASERDOT_NPWMDUTY = 856040;
  static constexpr uint32_t LASERDOT_NOPENLASERTIME = 856052;
  static constexpr uint32_t CLOSELASER_BLASERCLOSE = 908224;
  static constexpr uint32_t TK_NTKLED = 855584;
  static constexpr uint32_t TK_NERRORID = 855588;
  static constexpr uint32_t TK_NTKTIMEOUT = 855592;
  static constexpr uint32_t TK_BLASERACTIVATEREPLY = 855852;
  static constexpr uint32_t TK_BLASERPOWERSIGREPLY = 855854;
  static constexpr uint32_t TK_BLASERASKSIGREPLY = 855856;
};

#define PLC_LASER_PLACE(place, member) \
  static_assert(PLC_LASER_PLACES::place == PLC_LASER_PLACES::LASERLISTEN + offsetof(FB_LASERLISTEN, member), #place)
static_assert(PLC_LASER_PLACES::LASERLISTEN == PLC_INSTANCE1_OFFSET + 839844, "the container in the main program");
PLC_LASER_PLACE(LASERDOT_NPOWER, LASERDOT.NPOWER);
PLC_LASER_PLACE(LASERDOT_NPWMFREQ, LASERDOT.NPWMFREQ);
PLC_LASER_PLACE(LASERDOT_NPWMDUTY, LASERDOT.NPWMDUTY);
PLC_LASER_PLACE(LASERDOT_NOPENLASERTIME, LASERDOT.NOPENLASERTIME);
PLC_LASER_PLACE(CLOSELASER_BLASERCLOSE, CLOSELASER.BLASERCLOSE);
PLC_LASER_PLACE(TK_NTKLED, LASERPOWERONCONTROL.FBLASERPOWERONTK.NTKLED);
PLC_LASER_PLACE(TK_NERRORID, LASERPOWERONCONTROL.FBLASERPOWERONTK.NERRORID);
PLC_LASER_PLACE(TK_NTKTIMEOUT, LASERPOWERONCONTROL.FBLASERPOWERONTK.NTKTIMEOUT);
PLC_LASER_PLACE(TK_BLASERACTIVATEREPLY, LASERPOWERONCONTROL.FBLASERPOWERONTK.BLASERACTIVATEREPLY);
PLC_LASER_PLACE(TK_BLASERPOWERSIGREPLY, LASERPOWERONCONTROL.FBLASERPOWERONTK.BLASERPOWERSIGREPLY);
PLC_LASER_PLACE(TK_BLASERASKSIGREPLY, LASERPOWERONCONTROL.FBLASERPOWERONTK.BLASERASKSIGREPLY);
#undef PLC_LASER_PLACE

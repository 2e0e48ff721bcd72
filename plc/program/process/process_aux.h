// The process auxiliaries that the cutting container runs after its layer sequencer, in this order:
//
//   FB_COOL                     M121: the laser off for the active layer's cooling time, then on
//                               again (only when it was on at M121 and the layer is still cut) and
//                               M121 acknowledged; every stop event (scan_stops.h) acknowledges at
//                               once and leaves the laser off
//   FB_PROCESSENDSIGNALCONTROL  latches the two process-end outputs into hold outputs until a cycle
//                               start in mode 2.0, a stop or a reset
//   FB_SLOWSTARTANDENDCUT       slow feed over the first part of a cut; on the end zone of a contour
//                               (M62 P9) the end-cut gas pressure and, through FB_ENDCUTPWMCONTROL,
//                               the end-cut pulse values; the laser off at M62 P10
//   FB_CLEANAFTERPIERC          counts piercings (or layers) for the nozzle cleaning of the layer end
//
// None has inputs or outputs beside EN/ENO: they work on globals.
#pragma once

#include <cstdint>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/program_block.h"
#include "plc/program/scan_helpers.h"
#include "plc/interface/POUS_lib.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_segment.h"

#pragma pack(push, 4)

struct FB_COOL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RFCOOL;
  __IEC_INT_t COOLSTATE;  // 0 idle, 1 laser off, 5/6 waiting with/without the laser back, 10/11 acknowledge
  TON TON_COOL;
  __IEC_DINT_t COOLTIME;  // ms, the active layer's cooling time
  PLC_REF(BOOL, G_BCOOLM)
  PLC_REF(ST_MULTIL_TECGDATA, G_TECHDATA)
  PLC_REF(INT, G_NTOOLNUM)
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)
  PLC_REF(CNC_MCONTROL, M)
  PLC_REF(BOOL, G_BPLCPAUSEBUFFER)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
};

struct FB_PROCESSENDSIGNALCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG R_PROCESSEND1;
  R_TRIG R_PROCESSEND2;
  PLC_REF(BOOL, G_BOPROCESSEND1)
  PLC_REF(BOOL, G_BOPROCESSEND2)
  PLC_REF(BOOL, G_BOPROCESSENDHOLD1)
  PLC_REF(BOOL, G_BOPROCESSENDHOLD2)
  PLC_REF(BOOL, G_BPLCSTARTBUFFER)
  PLC_REF(BOOL, G_BPLCSTOPBUFFER)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(LREAL, G_DCURMODE)
};

struct FB_ENDCUTPWMCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_UDINT_t DCURRENTPWMFREQ;  // the layer's cutting frequency, Hz
  __IEC_UDINT_t DCURRENTPWMDUTY;  // the layer's cutting duty, nearest integer
  __IEC_UDINT_t DFINALLYPWMFREQ;  // end-cut frequency
  __IEC_UDINT_t DFINALLYPWMDUTY;  // end-cut duty, nearest integer
  __IEC_LREAL_t DSLOPE;           // change per mm of the end zone
  __IEC_LREAL_t DENDCUTDIS;       // length of the ramp
  PLC_REF(INT, G_DPERFECTKRTYPE)
  PLC_REF(LREAL, G_DPERFECTENDCUTDIS)
  PLC_REF(LREAL, G_DPREFECTENDCUTOFFDIS)
  PLC_REF(DINT, G_NPREFECTENDCUTFREQUENCY)
  PLC_REF(LREAL, G_DPREFECTENDCUTDUTY)
  PLC_REF(UINT, G_NPWMFREQ)
  PLC_REF(LREAL, G_NPWMDUTY)
  PLC_REF(LREAL, G_DGONEDIST)
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDFILTER)
  PLC_REF(ST_TECHDATAH, CURUSELAYEROBJ)
};

struct FB_SLOWSTARTANDENDCUT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_INT_t SLOWSTARTENDCUTSTATE;  // 0 idle, 10 slow start, 15 end-cut wait, 20 end zone
  __IEC_LREAL_t GONEDIST;            // mm travelled since the slow start began
  R_TRIG RTRIGGER_SLOWSTARTCUTENABLE;
  R_TRIG RTRIGGER_PERFECTENDCUTENABLE;
  R_TRIG RTRIGGER_ENDCUT;
  TON TIMER_ENDCUT;
  FB_ENDCUTPWMCONTROL ENDCUTPWMCONTROL;
  PLC_REF(ST_MULTIL_TECGDATA, G_TECHDATA)
  PLC_REF(INT, G_NTOOLNUM)
  PLC_REF(BOOL, G_BSLOWSTARTCUTOPEN)
  PLC_REF(LREAL, NSLOWSTARTCUTDIS)
  PLC_REF(LREAL, NSPEEDRATIO)
  PLC_REF(BOOL, G_BOSLOWENABLE)
  PLC_REF(LREAL, G_BOSLOWCUTFEED)
  PLC_REF(INT, G_SLOWSTARTENDCUTSTATE)
  PLC_REF(LREAL, G_DGONEDIST)
  PLC_REF(BOOL, G_BIPERFECTENDCUTENABLEM62P9)
  PLC_REF(BOOL, G_BIENDCUTPOWEROFFENABLEM62P10)
  PLC_REF(BOOL, G_BPREFECTENDCUTCONTROLOPEN)
  PLC_REF(BOOL, G_BPREFECTENDCUTOPEN)
  PLC_REF(LREAL, G_FENDCUT_GAS_PRESSURE)
  PLC_REF(LREAL, G_FPOWERCONTROLCOMMUNICATIONCYCLE)
  PLC_REF(BOOL, G_BSLOWSTARTCUTCLOSE)
  PLC_REF(INT, G_BNLAYERSTARTSTATE)
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDFILTER)
  PLC_REF(LREAL, G_DMASTER_PRESSURE)
  PLC_REF(LREAL, G_DAIR_PRESSURE)
  PLC_REF(LREAL, G_DOXYGEN_PRESSURE)
  PLC_REF(LREAL, G_DNITOGEN_PRESSURE)
  PLC_REF(ST_TECHDATAH, CURUSELAYEROBJ)
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)
};

struct FB_CLEANAFTERPIERC {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RTRIGGERCLEANAFTERPIERC0;  // a piercing starts
  R_TRIG RTRIGGERCLEANAFTERPIERC1;  // cutting starts
  R_TRIG RTRIGGERCLEANAFTERPIERC;   // a piercing followed by cutting
  R_TRIG RTRIGGERLAYER;             // a layer's cutting began
  __IEC_BOOL_t BPIRECFLAG1;
  __IEC_BOOL_t BPIRECFLAG2;
  PLC_REF(INT, G_NACTPIERCNUM)
  PLC_REF(BOOL, G_BISNEEDCLEAN)
  PLC_REF(INT, G_NLAYERSTARTSTATETEST)
  PLC_REF(BOOL, G_BOPENCLEANAFTERPIERC)
  PLC_REF(BOOL, G_BOPENCLEANAFTERLAYER)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
};

#pragma pack(pop)

PLC_DECLARE_BLOCK(FB_COOL)
PLC_DECLARE_BLOCK(FB_PROCESSENDSIGNALCONTROL)
PLC_DECLARE_BLOCK(FB_ENDCUTPWMCONTROL)
PLC_DECLARE_BLOCK(FB_SLOWSTARTANDENDCUT)
PLC_DECLARE_BLOCK(FB_CLEANAFTERPIERC)

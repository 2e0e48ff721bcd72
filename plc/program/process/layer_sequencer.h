// The layer sequencers: the start and end of one layer (one technology set of the part program).
//
//   FB_PROCESSFOLLWOCUTHIGHTPOWER  follow mode: Z keeps the nozzle height by capacitive following
//   FB_PROCESSCOORDCUTHIGHTPOWER   coordinate mode (cutting type 1.0): Z is positioned absolutely above
//                                  the plate surface G_FZAXISPOSFBDOWN
//
// A sequencer moves nothing itself. On M104 (G_BLAYERSTARTM), M118 (G_BLAYERCUTM), M117
// (G_BPREPUNCHINGM) or M145 (G_OFFBOARDCROPSTARTM) the start sequence (NLAYERSTARTSTATE, QW0_0) holds
// the part program on QX0_25, positions Z, sets focus, gas and power, runs the nested piercing, slag,
// lead-circle and lead-in techniques, switches the laser on and releases the part program; on M105
// (G_BLAYERENDM) the end sequence (NLAYERENDSTATE, QW0_1) switches the laser off, decides the gas,
// lifts or leaps to the next piercing and releases again. Every request goes through the globals of
// the Z, focus, laser and gas blocks, and every wait ends with its reply, a new edge, a stop event
// or a fault. The stop events come from scan_stops.h: a pause (and the emergency stop of modes 2.0
// and 4.0) moves an active start to 600 and an active end to 700; they lift the head and resume
// after a cycle start from the state kept in the _BAK variable. A reset, a program stop and the
// emergency stop of the other modes end both at once with laser, gas and every Z and focus request
// off; the reset and the program stop release the part program, the emergency stop leaves it held.
// A start whose layer cannot be run (technique_layer_usable) is refused, and a Z move or focus
// request that is refused (a value that is not a number) or cannot be answered (the Z axis disabled
// or stopped in error) ends the sequences: both with alarm 1113 (G_BCUTHEIGHTALARM) and the part
// program held until the reset.
//
// Both blocks are one set of step functions (layer_sequencer.cpp); the coordinate block differs in
// the rows its own tables give: absolute heights, no following during the start, no leapfrog.
#pragma once

#include <cstddef>

#include "plc/interface/iec_motion_blocks.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/mcode/FB_POWECHANGE.h"
#include "plc/program/technique/lead.h"
#include "plc/program/technique/piercing.h"
#include "plc/program/technique/slag.h"
#include "plc/program/technique/technique_support.h"
#include "plc/program/zaxis/z_requests.h"

#pragma pack(push, 4)

// clang-format off
// The globals a sequencer reaches besides those of TECHNIQUE_OUTPUT_REFS.
#define SEQUENCER_REFS(X) \
  /* requests of the M-code handler and the modes */ \
  X(BOOL, G_BLAYERSTARTM) X(BOOL, G_BLAYERENDM) X(BOOL, G_BLAYERCUTM) X(BOOL, G_BPREPUNCHINGM) \
  X(BOOL, G_OFFBOARDCROPSTARTM) X(BOOL, G_BISPREPUNCHINGSTATE) X(BOOL, G_BSTARTRUNOPENGAS) X(BOOL, G_BDISABLEJUMP) \
  X(BOOL, G_BOPENLEADM146) X(BOOL, G_NOPENLEADCIRM151) X(BOOL, G_NOPENSLAGM148) X(BOOL, G_BDRYRUNENABLE) \
  X(BOOL, G_BROLLBACKSTATUSFB) X(BOOL, G_BHMICLOSEFOLLOW) X(INT, G_NIMOTIONTYPE) X(INT, G_NTOOLNUM) \
  X(INT, G_NTOOLNUMPREVM101) X(CNC_MCONTROL, M) \
  /* machine parameters */ \
  X(LREAL, G_DZFOLLOWMAXHEIGHT) X(LREAL, G_DZPOSSOFTLIMIT) X(DINT, G_NFIRSTGASDELAYTIME) \
  X(DINT, G_NCLOSEGASDELAYTIME) X(DINT, G_NSTRATAFTERPAUSELIGHTDELAYTIME) X(DINT, G_NLAYERENDSTOPLIGHT_TIME) \
  X(LREAL, G_DG00OPENGASTIME) X(BOOL, G_BNOUPLIFTSHORTDTGENABLE) X(LREAL, G_DNOUPLIFTSHORTDTG) \
  X(BOOL, G_BFROGLEAPENABLE) X(LREAL, G_DUPLIFTHEIGHT) X(LREAL, G_DCALIBRATEHEIGHT) X(BOOL, G_BLONGOPENGAS) \
  X(INT, G_NFAXISCONTROLTYPE) \
  /* what the sequencer publishes and the technique hand-over flags */ \
  X(BOOL, G_BOCNCMOVEDISABLE) X(INT, G_NPIERCINGSTATUS) X(BOOL, G_NCURCUTSTATE) X(LREAL, G_FOCUTTINGSPEED) \
  X(INT, G_NLELEV) X(BOOL, G_BZFOLLOWTOONE) X(BOOL, G_BCUTHEIGHTALARM) X(BOOL, G_BSLAGFROM400) \
  X(BOOL, G_BLEADCIRCLEFROM400) X(BOOL, G_BLAYERCUTM1) X(BOOL, G_BSTRATAFTERPAUSE1) X(BOOL, G_BRAPIDCONTINUE) \
  X(INT, G_NZFOLLOWCLOSELOG) X(INT, G_NLAYERSTARTSTATETEST) X(INT, G_NLAYERENDSTATETEST) \
  X(INT, G_BNLAYERSTARTSTATE) X(BOOL, G_BOFFBOARDCROPENABLE) X(BOOL, G_BSLOWSTARTCUTCLOSE) \
  X(BOOL, G_BOLAYERENDDONE) X(LREAL, G_NTON_FROGLEAPOPENGASET) X(BOOL, G_BTON_FROGLEAPOPENGASIN) \
  X(BOOL, G_BFOLLOWPOSEROOR) X(BOOL, G_BCNCSTOPOVERTIMEERROR) X(LREAL, G_DNESTINGDISTANCETOGO) \
  X(LREAL, G_UPLIFTNUM) X(LREAL, G_ZREALTIMECANUM) X(LREAL, G_DACTG00OPENGASTIME) X(BOOL, G_BISNEEDCLEAN) \
  X(INT, G_NSLAGSTATE) X(INT, G_NLEADCIRCLESTATE) \
  /* gas, laser and focus besides the technique outputs */ \
  X(BOOL, G_BFIRSTGAS) X(BOOL, G_BGAS2_ENABLE) X(DINT, G_NOULASERPOWERVALUE) X(BOOL, G_BOSLOWENABLE) \
  X(BOOL, G_BMICROCONNECTENABLE) X(BOOL, G_BFPROGRESSFOCUSABS) X(LREAL, G_BFPROGRESSFOCUSVEL) \
  X(LREAL, G_DSIDE_GAS_PRESSURE) \
  /* the motion controller, the cycle commands and the process state */ \
  X(LREAL, G_DIG00TIME) X(LREAL, G_DIG00TIME_REM) X(LREAL, G_FIXYCURRENTSPEEDFILTER) X(LREAL, G_DFLYCUTMATSERVEL) \
  X(BOOL, G_BPLCSTARTBUFFER) X(BOOL, G_BPLCPAUSEBUFFER) X(BOOL, G_BPLCRESETBUFFER) X(LREAL, G_DCURPLCSTATE) \
  X(LREAL, G_DCURMODE) X(BOOL, G_BMANUALOPENGAS) X(BOOL, G_BRUNFRAMESTATUSFB) \
  /* cleaning after piercing */ \
  X(BOOL, G_BOPENCLEANAFTERPIERC) X(BOOL, G_BOPENCLEANAFTERLAYER) X(INT, G_NSETPIERCNUM) X(INT, G_NACTPIERCNUM) \
  X(BOOL, G_BSAFTETYDOORALARM) \
  /* the Z axis */ \
  X(AXIS_REF, AXIS_Z) X(BOOL, G_BZREALTIMECALSTART) \
  ZAXIS_FOLLOW_IN_REFS(X) ZAXIS_FOLLOW_OUT_REFS(X) ZAXIS_FOLLOW_SMOOTH_REFS(X) ZAXIS_RELATIVE_REFS(X) \
  ZAXIS_ABSOLUTE_REFS(X) ZAXIS_LIFT_REFS(X) ZAXIS_LEAPFROG_REFS(X) ZAXIS_STATUS_REFS(X)
// clang-format on

// The members both sequencers share, with their nested technique types.
#define PLC_SEQUENCER_MEMBERS(LEVELCUT, SLAG, CIRCLE, LEAD, OPENGAS_TIMER)                         \
  __IEC_BOOL_t EN;                                                                               \
  __IEC_BOOL_t ENO;                                                                              \
  __IEC_INT_t NLAYERSTARTSTATE;                                                                  \
  __IEC_INT_t NLAYERSTARTSTATE_BAK; /* the start state last worked on: where a pause resumes */  \
  __IEC_INT_t NLAYERENDSTATE;                                                                    \
  __IEC_INT_t NLAYERENDSTATE_BAK;                                                                \
  __IEC_INT_t NLAYERSTARTSTATELAST;                                                              \
  __IEC_INT_t NLAYERENDSTATELAST;                                                                \
  __IEC_BOOL_t BCURSTATE;        /* TRUE from a cycle start until a pause */                     \
  __IEC_BOOL_t BLOOKBACKDONE;    /* a rollback ended a paused sequence */                        \
  __IEC_BOOL_t BFROMLOOKBACK;    /* this start resumes after a rollback: no lead-in */           \
  __IEC_BOOL_t BSTRATAFTERPAUSE; /* dwell after laser on: the start resumes a pause */           \
  __IEC_BOOL_t BCLOSEGASDELAYENABLE; /* a delayed gas switch-off is pending */                   \
  __IEC_BOOL_t BDIRECUTNOTFOLLOW;    /* cut at a fixed height above the following range */       \
  __IEC_DINT_t NCHANGEGASDELAYNADDTIME; /* ms: open-gas plus change-gas delay */                 \
  __IEC_INT_t IDX;                                                                               \
  __IEC_LREAL_t FH; /* up height of a leapfrog */                                                \
  R_TRIG RTRIGGER_LAYERSTART;                                                                    \
  R_TRIG RTRIGGER_LAYEREND;                                                                      \
  R_TRIG RTRIGGER_FIRSTGAS;                                                                      \
  R_TRIG ROFFBOARDCROPSTARTM;                                                                    \
  R_TRIG RTDISABLEJUMP;                                                                          \
  TechniqueInstance<R_TRIG> R142;                                                                \
  TON OPENGAS_TIMER; /* IN = G_BGAS_ENABLE, 20 s: how long the gas has been on */                \
  TON TON_CLOSEGASDELAY;                                                                         \
  TON G_TON_OPENGASDELAY; /* the block's own open-gas timer */                                   \
  TechniqueInstance<TON> G_TON_FIRSTGASDELAY;                                                    \
  TechniqueInstance<TON> G_TON_CHANGEGASDELAY;                                                   \
  TechniqueInstance<TON> G_TON_PIERCINGTIME;                                                     \
  TechniqueInstance<TON> G_TON_STOPLIGHTBLOW;                                                    \
  TON STRATAFTERPAUSELIGHTDELAYTIME_TON;                                                         \
  TON TON_PRECUTDELAY;                                                                           \
  TON TIMER_LAYERENDSTOPLIGHTTIME;                                                               \
  TON WAITTIMEOUT;                                                                               \
  TON TON_WAIT1;                                                                                 \
  TON TONXYCURRENTSPEED;                                                                         \
  TON TONFOLLOWPOSEROOR;                                                                         \
  TON TON_PAUSESTOPLASERDELAY;                                                                   \
  TON TON_NORMALPIERCINGTIME;                                                                    \
  TON TON_BURSTINGTIME;                                                                          \
  TON TIMER_MULTIL_HIGH;                                                                         \
  TON TIMER_MULTIL_MIDDLE;                                                                       \
  TON TIMER_MULTIL_LOW;                                                                          \
  LEVELCUT FB_LEVELCUT;                                                                          \
  SLAG FBSLAGPROCESS;                                                                            \
  CIRCLE FBLEADCIRCLE;                                                                           \
  LEAD FBLEADTECHNOLOGY;                                                                         \
  FB_POWECHANGE FBLASERPOWERADVANCE;                                                             \
  TechniqueInstance<MC_MOVEFOLLOWIN2> G_ZFOLLOWIN;                                               \
  TechniqueInstance<MC_STOP> G_ZMOVESTOP;                                                        \
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_MEMBER)                                                    \
  SEQUENCER_REFS(TECHNIQUE_REF_MEMBER)

struct FB_PROCESSFOLLWOCUTHIGHTPOWER {
  PLC_SEQUENCER_MEMBERS(FB_PIERCINGTECHNOLOGY, FB_SLAGPROCESS, FB_LEADCIRCLE, FB_LEADTECHNOLOGY, TONOPENGAS)
};

struct FB_PROCESSCOORDCUTHIGHTPOWER {
  PLC_SEQUENCER_MEMBERS(FB_COORDPIERCINGTECHNOLOGY, FB_COORDSLAGPROCESS, FB_COORDLEADCIRCLE,
                        FB_COORDLEADTECHNOLOGY, TONLAYERENDOPENGAS)
  __IEC_BOOL_t ISLEADTECHNOLOGYING; /* the lead-in runs (403); a resumed start does not repeat it */
  __IEC_LREAL_t DPROGRESSZOOMTIME;  /* scans of the focus ramp of a non-inductive piercing */
  __IEC_LREAL_t DPROGRESSZOOMDIFF;  /* cutting focus - piercing focus */
};
#undef PLC_SEQUENCER_MEMBERS

#pragma pack(pop)

// Initialisation: EN and ENO TRUE, locals 0, nested blocks initialised, references bound, and the
// module parameter NA_Axis_Z into NCADDR of AXIS_Z.
void FB_PROCESSFOLLWOCUTHIGHTPOWER_init__(FB_PROCESSFOLLWOCUTHIGHTPOWER* data__, BOOL retain);
void FB_PROCESSCOORDCUTHIGHTPOWER_init__(FB_PROCESSCOORDCUTHIGHTPOWER* data__, BOOL retain);
// One scan: preamble (edges, timers, start and end edges), one start step, one end step, the work at
// the end of the scan. With EN FALSE only ENO is cleared.
void FB_PROCESSFOLLWOCUTHIGHTPOWER_body__(FB_PROCESSFOLLWOCUTHIGHTPOWER* data__);
void FB_PROCESSCOORDCUTHIGHTPOWER_body__(FB_PROCESSCOORDCUTHIGHTPOWER* data__);
// A scan of the sequencer that the container does not run (the other cutting type): a sequence it
// left active ends as on a reset (laser, gas and its requests off), the part program left as it is.
// No step runs.
void FB_PROCESSFOLLWOCUTHIGHTPOWER_idle__(FB_PROCESSFOLLWOCUTHIGHTPOWER* data__);
void FB_PROCESSCOORDCUTHIGHTPOWER_idle__(FB_PROCESSCOORDCUTHIGHTPOWER* data__);

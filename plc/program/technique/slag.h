// Slag removal between piercing and the contour.
//
//   FB_SLAGPROCESS       follow mode: the nozzle moves relatively from the piercing height to the
//                        slag height (or, started from the sequencer's cutting state 400 or resumed
//                        after a pause, leaves following and re-approaches it)
//   FB_COORDSLAGPROCESS  coordinate mode: an absolute move to the slag height above the plate
//
// Both set the slag gas (switching the gas off for 10 ms before a change), focus and power, switch
// the laser on after the focus, release the part program after the pre-cut delay, switch the laser
// off on G_BSLAGCLOSELASER and end when the slag path ends (G_NOPENSLAGM148 falls). Every scan the
// slag duty and frequency follow the path speed through the curves of G_STSLAGPOWERCONTROL. Pause
// parks the step in 20; the follow-mode sequencer resumes at 21. The step is G_NSLAGSTATE.
#pragma once

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/mcode/FB_POWECHANGE.h"
#include "plc/program/technique/technique_support.h"
#include "plc/program/zaxis/z_requests.h"

#pragma pack(push, 4)

// The globals of the slag step besides those every technique writes.
#define SLAG_REFS(X)                                                                                   \
  X(INT, G_NSLAGSTATE) X(ST_POWER_CONTROL, G_STSLAGPOWERCONTROL) X(LREAL, G_FIXYCURRENTSPEEDBUFF)       \
  X(BOOL, G_BISPREPUNCHINGSTATE) X(CNC_MCONTROL, M) X(BOOL, G_BSLAGFROM400) X(LREAL, G_DZFOLLOWMAXHEIGHT) \
  X(LREAL, G_FZAXISPOSFBDOWN) X(BOOL, G_BPLCPAUSEBUFFER) X(BOOL, G_BPLCRESETBUFFER)                    \
  X(BOOL, G_NOPENSLAGM148) X(BOOL, G_BSLAGCLOSELASER) X(BOOL, G_BOCNCMOVEDISABLE)                       \
  ZAXIS_FOLLOW_IN_REFS(X) ZAXIS_FOLLOW_OUT_REFS(X) ZAXIS_RELATIVE_REFS(X) ZAXIS_ABSOLUTE_REFS(X)

#define PLC_SLAG_MEMBERS                                                         \
  __IEC_BOOL_t EN;                                                               \
  __IEC_BOOL_t ENO;                                                              \
  __IEC_BOOL_t BINITIALIZE;                                                      \
  __IEC_BOOL_t BSTART;                                                           \
  __IEC_BOOL_t BDONE;                                                            \
  R_TRIG R_BSTART;                                                               \
  TON TON_PRECUTDELAY;                                                           \
  __IEC_DINT_t NCHANGEGASDELAYNADDTIME; /* ms: open-gas plus change delay */     \
  __IEC_UINT_t NSLAGFREQUENCY;          /* latched when the laser goes on */     \
  __IEC_LREAL_t NSLAGDUTY;                                                       \
  __IEC_LREAL_t NSLAGDUTYSCALE;         /* speed factors of this scan */         \
  __IEC_LREAL_t NSLAGFRESCALE;                                                   \
  FB_POWECHANGE FBLASERPOWERADVANCE;                                             \
  TechniqueInstance<TON> G_TON_OPENGASDELAY;                                     \
  TechniqueInstance<TON> G_TON_CHANGEGASDELAY;                                   \
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_MEMBER)                                    \
  SLAG_REFS(TECHNIQUE_REF_MEMBER)

struct FB_SLAGPROCESS {
  PLC_SLAG_MEMBERS
};
struct FB_COORDSLAGPROCESS {
  PLC_SLAG_MEMBERS
  __IEC_INT_t G_NSLAGSTATEARRLAST;  // the step at the end of the previous scan
};
#undef PLC_SLAG_MEMBERS

#pragma pack(pop)

void FB_SLAGPROCESS_init__(FB_SLAGPROCESS* data__, BOOL retain);
void FB_COORDSLAGPROCESS_init__(FB_COORDSLAGPROCESS* data__, BOOL retain);
void FB_SLAGPROCESS_body__(FB_SLAGPROCESS* data__);
void FB_COORDSLAGPROCESS_body__(FB_COORDSLAGPROCESS* data__);

// The start of a contour after piercing and slag removal: lead circle and lead-in.
//
//   FB_LEADCIRCLE, FB_COORDLEADCIRCLE
//       the lead circle, cut with the cutting values while G_NOPENLEADCIRM151 is TRUE: the cutting
//       gas (off for 10 ms before a change, then the open-gas plus change delay), the nozzle to the
//       lead height or the cutting height, the laser on, the part program released after the
//       pre-cut delay; at the circle's end the laser off and the part program held again. The
//       follow-mode sequencer re-enters a paused circle at 50 (G_NLEADCIRCLESTATE).
//   FB_LEADTECHNOLOGY, FB_COORDLEADTECHNOLOGY
//       the lead-in, cut while G_BOPENLEADM146 is TRUE with the lead duty, frequency and focus: with
//       descent the nozzle starts at FLEAD_HEIGHT and comes down to the cutting height together with
//       the released path, over the lead length less its stable part; the descent is stopped through
//       G_ZMOVESTOP when the cutting height is reached first (follow mode) or the lead ends, and
//       following (or an absolute move) at the cutting height takes over. In follow mode the cutting
//       focus is set once the path has travelled the smaller of FLEADZOOMSTARTDIS and G_FLEADDIS.
//       Pause or reset ends a lead-in in 105 without BDONE. The step is GNLEADSTATE.
#pragma once

#include "plc/interface/iec_motion_blocks.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/mcode/FB_POWECHANGE.h"
#include "plc/program/technique/technique_support.h"
#include "plc/program/zaxis/z_requests.h"

#pragma pack(push, 4)

// The globals of the lead techniques besides those every technique writes.
#define LEAD_REFS(X)                                                                                       \
  X(INT, GNLEADSTATE) X(INT, G_NLEADCIRCLESTATE) X(BOOL, G_BOPENLEADM146) X(BOOL, G_NOPENLEADCIRM151)        \
  X(LREAL, G_FLEADDIS) X(BOOL, G_BLAYERCUTM1) X(BOOL, G_BLEADCIRCLEFROM400) X(LREAL, G_DZFOLLOWMAXHEIGHT)    \
  X(LREAL, G_FZAXISPOSFBDOWN) X(LREAL, G_FIXYCURRENTSPEEDFILTER) X(BOOL, G_BPLCPAUSEBUFFER)                 \
  X(BOOL, G_BPLCRESETBUFFER) X(BOOL, G_BOCNCMOVEDISABLE) X(LREAL, G_FZAXISHEIGHT)                          \
  ZAXIS_FOLLOW_IN_REFS(X) ZAXIS_FOLLOW_OUT_REFS(X) ZAXIS_RELATIVE_REFS(X) ZAXIS_ABSOLUTE_REFS(X)

#define PLC_LEAD_HEAD                 \
  __IEC_BOOL_t EN;                    \
  __IEC_BOOL_t ENO;                   \
  __IEC_BOOL_t BINITIALIZE;           \
  __IEC_BOOL_t BSTART;                \
  __IEC_BOOL_t BDONE;                 \
  R_TRIG R_BSTART;                    \
  TON TON_PRECUTDELAY;                \
  FB_POWECHANGE FBLASERPOWERADVANCE;  \
  TechniqueInstance<TON> G_TON_OPENGASDELAY;   \
  TechniqueInstance<TON> G_TON_CHANGEGASDELAY; \
  TechniqueInstance<MC_STOP> G_ZMOVESTOP;      \
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_MEMBER)  \
  LEAD_REFS(TECHNIQUE_REF_MEMBER)

#define PLC_LEAD_IN_MEMBERS                                                    \
  PLC_LEAD_HEAD                                                                \
  __IEC_LREAL_t FLEADDISDIFF;  /* mm of the lead-in cut while descending */    \
  __IEC_LREAL_t BLEADSLOWTIME; /* s of the descent */                          \
  TON STRATAFTERPAUSELIGHTDELAYTIME_TON;

struct FB_LEADTECHNOLOGY {
  PLC_LEAD_IN_MEMBERS
  __IEC_LREAL_t GONEDIST;     // mm travelled since the start
  __IEC_INT_t ZOOMSTATE;      // 0 waiting for the distance, 10 focus request, 15 done
  __IEC_INT_t GNLEADSTATELAST;
};
struct FB_COORDLEADTECHNOLOGY {
  PLC_LEAD_IN_MEMBERS
};

#define PLC_LEAD_CIRCLE_MEMBERS \
  PLC_LEAD_HEAD                 \
  __IEC_DINT_t NCHANGEGASDELAYNADDTIME; /* ms: open-gas plus change delay */

struct FB_LEADCIRCLE {
  PLC_LEAD_CIRCLE_MEMBERS
};
struct FB_COORDLEADCIRCLE {
  PLC_LEAD_CIRCLE_MEMBERS
};
#undef PLC_LEAD_CIRCLE_MEMBERS
#undef PLC_LEAD_IN_MEMBERS
#undef PLC_LEAD_HEAD

#pragma pack(pop)

void FB_LEADTECHNOLOGY_init__(FB_LEADTECHNOLOGY* data__, BOOL retain);
void FB_COORDLEADTECHNOLOGY_init__(FB_COORDLEADTECHNOLOGY* data__, BOOL retain);
void FB_LEADCIRCLE_init__(FB_LEADCIRCLE* data__, BOOL retain);
void FB_COORDLEADCIRCLE_init__(FB_COORDLEADCIRCLE* data__, BOOL retain);
void FB_LEADTECHNOLOGY_body__(FB_LEADTECHNOLOGY* data__);
void FB_COORDLEADTECHNOLOGY_body__(FB_COORDLEADTECHNOLOGY* data__);
void FB_LEADCIRCLE_body__(FB_LEADCIRCLE* data__);
void FB_COORDLEADCIRCLE_body__(FB_COORDLEADCIRCLE* data__);

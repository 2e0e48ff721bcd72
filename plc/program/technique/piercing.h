// Piercing of one level of a layer's multi-level piercing.
//
//   FB_PIERCINGTECHNOLOGY       follow mode: the first level follows to its height (or to 1 mm and
//                               lifts, G_BZFOLLOWTOONE), later levels move relatively from the level
//                               before, each move checked against the Z positive soft limit
//                               (G_BPIERCINGHEIGHTALARM, state 300)
//   FB_COORDPIERCINGTECHNOLOGY  coordinate mode: every level moves absolutely to its height above
//                               the plate surface G_FZAXISPOSFBDOWN
//
// The sequencer runs the levels from the highest enabled one (G_NLELEV) down to 1, each with one
// scan BINITIALIZE TRUE and then BSTART TRUE until BDONE. A level sets up focus, power and gas,
// lets the gas settle, pierces (type 0 fixed, 1 height change after the dwell, 2 frequency, duty and
// zoom ramps over PIERCING_TIME), dwells PIERCING_RETENTION_TIME, switches the laser off, blows
// STOPLIGHT_BLOWGASTIME and, before a level with another gas, switches the gas off for the change.
// The step is G_NHPOWERSTATE (published on QW0_4).
//
// A level number outside 1..6 starts nothing (the block stays in 0); a PIERCING_TYPE other than
// 0, 1, 2 holds the level in 100 with the laser off; the height alarm switches the laser off.
#pragma once

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/mcode/FB_POWECHANGE.h"
#include "plc/program/technique/technique_support.h"
#include "plc/program/zaxis/z_requests.h"

#pragma pack(push, 4)

#define PLC_PIERCING_MEMBERS                                                                     \
  __IEC_BOOL_t EN;                                                                               \
  __IEC_BOOL_t ENO;                                                                              \
  __IEC_BOOL_t BINITIALIZE;                                                                      \
  __IEC_BOOL_t BSTART;                                                                           \
  __IEC_INT_t NLEVEL; /* 1..6 */                                                                 \
  __IEC_BOOL_t BDONE;                                                                            \
  R_TRIG R_BSTART;                                                                               \
  __IEC_DINT_t DFLASHLASERTIME;          /* scans of the power ramp */                           \
  __IEC_LREAL_t DFLASHLASERDUTYDIFF;     /* duty end - start */                                  \
  __IEC_DINT_t DFLASHLASERFREQUENCYDIFF; /* frequency end - start */                             \
  __IEC_LREAL_t DPROGRESSZOOMTIME;       /* scans of the zoom ramp */                            \
  __IEC_LREAL_t DPROGRESSZOOMDIFF;       /* zoom end - start */                                  \
  __IEC_DINT_t NCHANGEGASDELAYNADDTIME;  /* ms: open-gas plus change delay */                    \
  __IEC_INT_t NHPOWERSTATELAST;          /* the step at the end of the previous scan */          \
  FB_POWECHANGE FBLASERPOWERADVANCE;                                                             \
  TechniqueInstance<TON> G_TON_OPENGASDELAY;                                                     \
  TechniqueInstance<TON> G_TON_FIRSTGASDELAY;                                                    \
  TechniqueInstance<TON> G_TON_CHANGEGASDELAY;                                                   \
  TechniqueInstance<TON> G_TON_PIERCINGTIME;                                                     \
  TechniqueInstance<TON> G_TON_STOPLIGHTBLOW;                                                    \
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_MEMBER)                                                    \
  PIERCING_REFS(TECHNIQUE_REF_MEMBER)

// The globals of piercing besides those every technique writes.
#define PIERCING_REFS(X)                                                                          \
  X(INT, G_NHPOWERSTATE) X(BOOL, G_BPIERCINGHEIGHTALARM) X(INT, G_NLELEV) X(BOOL, G_BZFOLLOWTOONE) \
  ZAXIS_FOLLOW_IN_REFS(X) ZAXIS_FOLLOW_OUT_REFS(X) ZAXIS_FOLLOW_SMOOTH_REFS(X) ZAXIS_RELATIVE_REFS(X) \
  ZAXIS_ABSOLUTE_REFS(X) X(AXIS_REF, AXIS_Z) X(LREAL, G_DZPOSSOFTLIMIT)                            \
  X(BOOL, G_BFPROGRESSFOCUSABS) X(LREAL, G_BFPROGRESSFOCUSVEL) X(INT, G_NFAXISCONTROLTYPE)         \
  X(LREAL, G_DSIDE_GAS_PRESSURE) X(BOOL, G_BFIRSTGAS) X(DINT, G_NFIRSTGASDELAYTIME)                \
  X(LREAL, G_DACTG00OPENGASTIME) X(LREAL, G_FZAXISHEIGHT) X(LREAL, G_FZAXISPOSFBDOWN)

struct FB_PIERCINGTECHNOLOGY {
  PLC_PIERCING_MEMBERS
};
struct FB_COORDPIERCINGTECHNOLOGY {
  PLC_PIERCING_MEMBERS
};
#undef PLC_PIERCING_MEMBERS

#pragma pack(pop)

// Initialisation: EN and ENO TRUE, locals 0, the power block and references bound.
void FB_PIERCINGTECHNOLOGY_init__(FB_PIERCINGTECHNOLOGY* data__, BOOL retain);
void FB_COORDPIERCINGTECHNOLOGY_init__(FB_COORDPIERCINGTECHNOLOGY* data__, BOOL retain);
// One scan; with EN FALSE only ENO is cleared.
void FB_PIERCINGTECHNOLOGY_body__(FB_PIERCINGTECHNOLOGY* data__);
void FB_COORDPIERCINGTECHNOLOGY_body__(FB_COORDPIERCINGTECHNOLOGY* data__);

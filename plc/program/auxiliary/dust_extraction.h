// Zone dust extraction.
//
// FB_NEWDUSTCNOTROL (instance G_DUSTCLEAN, run by the main program on scans with G_BDUSTOUTPUTENABLE):
// the table's extraction is divided into R row zones (G_DDUSTSEGMENT) and K column zones
// (G_DDUSTCOLUMNSNUM) whose limits the HMI writes into DUSTCLEAN_Y and DUSTCLEAN_X of STATUSFB. From
// the head position it finds the zone under the head and, within half the shared border length of a
// limit, the neighbour zone, and requests the outputs of both:
//   type 0 (G_BDUSTTYPE) the valve of each cell, numbered row by row ((row - 1) * K + column);
//   type 1 the valves of the rows and the blowers of the columns;
//   other types nothing.
// Extraction runs from the rising edge of G_BDUSTENABLE (mode 2.0, not in dry run) and, after its
// falling edge, 10 s more, then purges: every valve request drops, every blower of the R x K cells
// is requested until the next extraction. Not limited to cutting (G_BONLYCUTDUST FALSE) and with X
// and Y homed it extracts on every scan. Each output switches on with its request and off
// G_DDUSTDELAYTIME s after it. In manual mode (G_BMANNUALDUST) the HMI sets single valves through
// BMANUALDUST, BMANUALDUSTENABLE and NINDEX (1 to 40; others are ignored).
// Zone counts: at most 16 rows and 16 columns are used, cells beyond 40 are not requested, and with
// a count below 1 nothing is.
//
// FB_DUSTCNOTROL: the older block type for the same job (not run by the scan): equal zones between
// begin and end positions, or the HMI's limits; valves of rows or of cells; blowers 1 and 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_segment.h"

#pragma pack(push, 4)

constexpr int PLC_DUST_REQUESTS = 40;  // BDUSTCLEAN[1..40], BDUSTCLEANBLOWER[1..40]
constexpr int PLC_DUST_VALVES = 32;
constexpr int PLC_DUST_BLOWERS = 16;
constexpr int PLC_DUST_ZONES = 16;     // row or column zones; their limits are indices 0 to 16
constexpr LREAL PLC_DUST_MANUAL_MODE = 2.0;  // G_DCURMODE in which extraction requests count

// Byte offsets of the zone limits in the HMI exchange record STATUSFB (LREAL[17] each).
constexpr uint32_t PLC_HMIARR_DUSTCLEAN_X = offsetof(HMIARR, DUSTCLEAN_X);
constexpr uint32_t PLC_HMIARR_DUSTCLEAN_Y = offsetof(HMIARR, DUSTCLEAN_Y);
static_assert(PLC_HMIARR_DUSTCLEAN_Y + 17 * sizeof(LREAL) == sizeof(HMIARR), "the limits end the record");

#define PLC_NEWDUSTCNOTROL_MEMBERS                                      \
  __IEC_BOOL_t EN;                                                      \
  __IEC_BOOL_t ENO;                                                     \
  __IEC_BOOL_t BDUSTCLEAN[PLC_DUST_REQUESTS];        /* [1..40] */      \
  __IEC_BOOL_t BDUSTCLEANBLOWER[PLC_DUST_REQUESTS];  /* [1..40] */      \
  __IEC_INT_t NDUSTROWSNUM;                                             \
  __IEC_INT_t NDUSTCOLUMNSNUM;                                          \
  __IEC_LREAL_t DCURRENTCOORDX;                                         \
  __IEC_LREAL_t DCURRENTCOORDY;                                         \
  __IEC_LREAL_t DDUSTPUBLICLENGTH_X;                                    \
  __IEC_LREAL_t DDUSTPUBLICLENGTH_Y;                                    \
  __IEC_INT_t UNOWCOORIDB1;                                             \
  __IEC_INT_t UNOWCOORIDB2;                                             \
  __IEC_INT_t UNOWCOORIDA1;                                             \
  __IEC_INT_t UNOWCOORIDA2;                                             \
  __IEC_INT_t NCLOSEDUSTNUM1;                                           \
  __IEC_INT_t NCLOSEDUSTNUM2;                                           \
  __IEC_INT_t NCLOSEDUSTNUM;                                            \
  __IEC_INT_t NDET;                                                     \
  __IEC_INT_t NDUSTSTATE; /* 0 idle, 10 extracting, 20 end delay, 30 purge */ \
  TON DELAY;                                                            \
  R_TRIG R_TRIGGER;                                                     \
  R_TRIG R_TRIGGER2;                                                    \
  F_TRIG F_TRIGGER;                                                     \
  __IEC_BOOL_t BMANUALDUST;        /* HMI: manual valve command */      \
  __IEC_BOOL_t BMANUALDUSTENABLE;  /* HMI: the state to set */          \
  __IEC_INT_t NINDEX;              /* HMI: valve 1 to 40 */             \
  FB_TRIGGER_RANDF DUSTDELAY[PLC_DUST_VALVES];                          \
  FB_TRIGGER_RANDF DUSTDELAYBLOWER[PLC_DUST_BLOWERS];                   \
  PLC_REF(BOOL, G_BDUSTOUTPUTENABLE)                                    \
  PLC_REF(BOOL, G_BDUSTENABLE)                                          \
  PLC_REF(BOOL, G_BONLYCUTDUST)                                         \
  PLC_REF(BOOL, G_BXYHOMEDONE)                                          \
  PLC_REF(BOOL, G_BMANNUALDUST)                                         \
  PLC_REF(INT, G_BDUSTTYPE)                                             \
  PLC_REF(LREAL, G_DDUSTSEGMENT)                                        \
  PLC_REF(LREAL, G_DDUSTCOLUMNSNUM)                                     \
  PLC_REF(LREAL, G_DDUSTPUBLICLENGTH1)                                  \
  PLC_REF(LREAL, G_DDUSTPUBLICLENGTH2)                                  \
  PLC_REF(LREAL, G_DDUSTDELAYTIME)                                      \
  PLC_REF(LREAL, G_DCURMODE)                                            \
  PLC_REF(BOOL, G_BDRYRUNENABLE)                                        \
  PLC_REF(LREAL, G_FICURRENTCOORDX)                                     \
  PLC_REF(LREAL, G_FICURRENTCOORDY)                                     \
  PLC_REF(INT, G_NMACHINETYPE)                                          \
  PLC_REF(BOOL, G_BFLYCUTSLAVEAXISOPEN)                                 \
  PLC_REF(LREAL, G_DFLYCUTSLAVECOORD)                                   \
  PLC_REF(HMIARR, STATUSFB)                                             \
  PLC_REF(BOOL, G_BODUSTCLEAN[PLC_DUST_VALVES]) /* G_BODUSTCLEAN1 .. 32 */ \
  PLC_REF(BOOL, G_BOBLOWER[PLC_DUST_BLOWERS])   /* G_BOBLOWER1 .. 16 */

struct FB_NEWDUSTCNOTROL_USED {
  PLC_NEWDUSTCNOTROL_MEMBERS
};

// The instance fills the room that the main program's layout gives it.
constexpr uint32_t PLC_NEWDUSTCNOTROL_BYTES = 32540;

struct FB_NEWDUSTCNOTROL {
  PLC_NEWDUSTCNOTROL_MEMBERS
  uint8_t RESERVED[PLC_NEWDUSTCNOTROL_BYTES - sizeof(FB_NEWDUSTCNOTROL_USED)];
};

#undef PLC_NEWDUSTCNOTROL_MEMBERS

struct FB_DUSTCNOTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BDUSTCLEAN[PLC_DUST_REQUESTS];  // [1..40]
  __IEC_BOOL_t BBLOWER;                        // a blower is requested
  __IEC_INT_t UNOWCOORIDA1;
  __IEC_INT_t UNOWCOORIDA2;
  __IEC_INT_t UNOWCOORIDB1;
  __IEC_INT_t UNOWCOORIDB2;
  __IEC_INT_t NDUSTSTATE;  // 0 idle, 10 extracting, 20 end delay, 30 purge
  __IEC_BOOL_t BOUTPUTSOFF;  // the outputs were cleared once with the function disabled
  TON DELAY;
  R_TRIG R_TRIGGER;
  R_TRIG R_TRIGGER2;
  F_TRIG F_TRIGGER;
  __IEC_BOOL_t BMANUALDUST;
  __IEC_BOOL_t BMANUALDUSTENABLE;
  __IEC_INT_t NINDEX;
  FB_TRIGGER_RANDF DUSTDELAY[PLC_DUST_VALVES];
  FB_TRIGGER_RANDF DUSTDELAYBLOWER;  // shared by blowers 1 and 2
  PLC_REF(BOOL, G_BDUSTOUTPUTENABLE)
  PLC_REF(BOOL, G_BDUSTENABLE)
  PLC_REF(BOOL, G_BONLYCUTDUST)
  PLC_REF(BOOL, G_BXYHOMEDONE)
  PLC_REF(BOOL, G_BMANNUALDUST)
  PLC_REF(BOOL, G_BCUSTOMDUSTCLEAN)
  PLC_REF(INT, G_NDUSTREMOVALAXIS)
  PLC_REF(BOOL, G_BDOUBLEROWDUSTREMOVAL)
  PLC_REF(BOOL, G_BDUSTBLOWER1ENABLE)
  PLC_REF(BOOL, G_BDUSTBLOWER2ENABLE)
  PLC_REF(LREAL, G_DDUSTBEGINPOS1)
  PLC_REF(LREAL, G_DDUSTENDPOS1)
  PLC_REF(LREAL, G_DDUSTBEGINPOS2)
  PLC_REF(LREAL, G_DDUSTENDPOS2)
  PLC_REF(LREAL, G_DDUSTSEGMENT)
  PLC_REF(LREAL, G_DDUSTCOLUMNSNUM)
  PLC_REF(LREAL, G_DDUSTPUBLICLENGTH1)
  PLC_REF(LREAL, G_DDUSTPUBLICLENGTH2)
  PLC_REF(LREAL, G_DDUSTDELAYTIME)
  PLC_REF(LREAL, G_DCURMODE)
  PLC_REF(BOOL, G_BDRYRUNENABLE)
  PLC_REF(LREAL, G_FICURRENTCOORDX)
  PLC_REF(LREAL, G_FICURRENTCOORDY)
  PLC_REF(HMIARR, STATUSFB)
  PLC_REF(BOOL, G_BODUSTCLEAN[PLC_DUST_VALVES])
  PLC_REF(BOOL, G_BOBLOWER1)
  PLC_REF(BOOL, G_BOBLOWER2)
};

#pragma pack(pop)

static_assert(sizeof(FB_NEWDUSTCNOTROL) == PLC_NEWDUSTCNOTROL_BYTES && alignof(FB_NEWDUSTCNOTROL) == 4,
              "FB_NEWDUSTCNOTROL fills its place in PRG_Q7MVERSION2");

// The zones of a position p between ascending limits L[0..count] (count 1 to 16) with half border h:
// the zone of p and the neighbour within h of one of its limits (the zone itself away from them).
struct DustZones {
  INT zone;
  INT neighbour;
};
DustZones dust_zones(const LREAL* limits, INT count, LREAL p, LREAL h, DustZones previous);

void FB_NEWDUSTCNOTROL_init__(FB_NEWDUSTCNOTROL* data__, BOOL retain);  // NINDEX 1, NCLOSEDUSTNUM 32
void FB_NEWDUSTCNOTROL_body__(FB_NEWDUSTCNOTROL* data__);
void FB_DUSTCNOTROL_init__(FB_DUSTCNOTROL* data__, BOOL retain);
void FB_DUSTCNOTROL_body__(FB_DUSTCNOTROL* data__);

// Places in the PLC memory segment (byte offsets from its start) of the members the HMI writes. The
// instance is G_DUSTCLEAN of the main program instance.
struct PLC_DUST_PLACES {
  static constexpr uint32_t G_DUSTCLEAN = 2126864;  // main program at 14,752, the instance at 2,112,112 of it
  static constexpr uint32_t BMANUALDUST = 2127214;
  static constexpr uint32_t BMANUALDUSTENABLE = 2127216;
  static constexpr uint32_t NINDEX = 2127218;
};

#define PLC_DUST_PLACE(place) \
  static_assert(PLC_DUST_PLACES::place == PLC_DUST_PLACES::G_DUSTCLEAN + offsetof(FB_NEWDUSTCNOTROL, place), #place)
static_assert(PLC_DUST_PLACES::G_DUSTCLEAN == PLC_INSTANCE1_OFFSET + 2112112, "the instance in the main program");
PLC_DUST_PLACE(BMANUALDUST);
PLC_DUST_PLACE(BMANUALDUSTENABLE);
PLC_DUST_PLACE(NINDEX);
#undef PLC_DUST_PLACE

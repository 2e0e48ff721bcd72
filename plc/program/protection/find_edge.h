// Plate edge finding: the detector FC_FINDEDGE and the three M-code blocks that contain it, the auto
// crop FB_AUTOCROP (M113), the edge points FB_AUTOPARALLE (M114, M115) and the off-board crop
// FB_OFFBOARDCROP (M142). They act on Z only through request globals and the inputs DISABLENEGATIVE
// of G_ZFOLLOWIN and ENABLE of G_ZEDGEVIBRATIONSUPPRESSION. Timers run on the PLC clock (1 ms a scan).
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/interface/iec_motion_blocks.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/program_block.h"
#include "plc/program/protection/protection.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

#define FINDEDGE_DECLARE_INSTANCE(T, name) SegmentRef<T> name;

constexpr int kFindEdgeWindow = 5;
constexpr int kEdgePoints = 6;

// clang-format off
#define FC_FINDEDGE_REFS(X) \
  X(LREAL, G_FZFOLLOWHEIGHT) X(LREAL, G_FZAXISHEIGHT) X(BOOL, G_BFINEDGECAPHIGHTRISE) \
  X(BOOL, G_BFINEDGEZCOORDINATEDOWN) X(BOOL, G_BFINEDGEZ0) X(BOOL, G_BFINEDGTEST0) X(BOOL, G_BFINEDGTEST1)

// What all three M-code blocks read and write around their searches.
#define FINDEDGE_COMMON_REFS(X) \
  X(LREAL, G_FZAXISHEIGHT) X(LREAL, G_FZCOORDINATE) X(LREAL, G_FZFOLLOWHEIGHT) X(LREAL, G_FIXYCURRENTSPEEDFILTER) \
  X(LREAL, G_FICURRENTCOORDX) X(LREAL, G_FICURRENTCOORDY) X(INT, G_NFINDEAGETYPE) X(DINT, G_NFINEDGTONTIME) \
  X(DINT, G_DBODEREAGETIME) X(BOOL, G_BOFINDEAGE) X(BOOL, G_BZAXISUPLIFTM143) X(LREAL, G_DM143POS) \
  X(LREAL, G_FLIFTCOORD) X(BOOL, G_BFINDEAGEFOLLOWALARM) X(LREAL, G_DCURPLCSTATE) X(BOOL, G_BPLCRESETBUFFER) \
  X(BOOL, G_BPLCSTARTBUFFER) X(BOOL, G_BPLCPAUSEBUFFER) X(BOOL, G_BOCNCMOVEDISABLE) X(BOOL, G_BZLIFTINGEXECUTE) \
  X(BOOL, G_BZLIFTINGDONE) X(BOOL, G_BZFOLLOWEXECUTE) X(BOOL, G_BZFOLLOWDONE) X(LREAL, G_DFOLLOWHEIGHTM) \
  X(BOOL, G_BLASERCUTTINGENABLE)
#define FINDEDGE_INSTANCES(I) \
  I(MC_MOVEFOLLOWIN2, G_ZFOLLOWIN) I(MC_EDGEVIBRATIONSUPPRESSION, G_ZEDGEVIBRATIONSUPPRESSION)

#define FB_AUTOCROP_REFS(X) FINDEDGE_COMMON_REFS(X) X(BOOL, G_AUTOCROPTRIG) X(LREAL, G_DBODER)

#define FB_AUTOPARALLE_REFS(X) FINDEDGE_COMMON_REFS(X) \
  X(BOOL, G_BAUTOFINDEDGEENABLE) X(BOOL, G_BAUTOFINDEDGECALENABLE) X(BOOL, G_BAUTOFINDEDGECALCLOSE) \
  X(INT, G_NAUTOFINDEDGEPOINTNUM) X(LREAL, G_DAUTOFINDEDGEBORDER) X(BOOL, G_BVIBRATIONSUPPESSIONFINDEAGE) \
  X(BOOL, G_BZFOLLOWCLOSE) X(LREAL, G_BAUTOFINDXSTARTPOS) X(LREAL, G_BAUTOFINDYSTARTPOS) \
  X(LREAL, G_BOAUTOFINDXSTARTPOS) X(LREAL, G_BOAUTOFINDYSTARTPOS) X(BOOL, G_BFINDEDEGESTATUSFB) \
  X(INT, G_NIMOTIONTYPE) \
  X(LREAL, G_X1) X(LREAL, G_X2) X(LREAL, G_X3) X(LREAL, G_X4) X(LREAL, G_X5) X(LREAL, G_X6) \
  X(LREAL, G_Y1) X(LREAL, G_Y2) X(LREAL, G_Y3) X(LREAL, G_Y4) X(LREAL, G_Y5) X(LREAL, G_Y6)

#define FB_OFFBOARDCROP_REFS(X) FINDEDGE_COMMON_REFS(X) \
  X(BOOL, G_OFFBOARDCROPFINDEAGEA) X(BOOL, G_OFFBOARDCROPFINDEAGEB) X(LREAL, G_DBORDERFORCUTEDGE) \
  X(LREAL, G_FOCUTTINGSPEED) X(BOOL, G_OFFBOARDCROPSPEEDERROR) X(LREAL, G_FMAXZCOORDINATEAUTOCROP) \
  X(LREAL, G_DXBOARDPOS) X(LREAL, G_DYBOARDPOS) X(BOOL, G_BDRYRUNENABLE) X(BOOL, G_BHMICLOSEFOLLOW) \
  X(BOOL, G_BOFFBOARDCROPENABLE) X(BOOL, G_BCLEARALARM)
// clang-format on

#pragma pack(push, 4)

struct FC_FINDEDGE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t EXECUTE;
  __IEC_INT_t FINEDGETYPE;      // 0 height trend, 1 gap threshold, other values both
  __IEC_DINT_t FINEDGTONTIME;   // ms, trend criterion
  __IEC_LREAL_t BODEREDGE;      // gap excess of the threshold criterion
  __IEC_DINT_t BODEREDGETIME;   // ms, threshold criterion
  __IEC_LREAL_t ZAXISCAPHEIGHT;
  __IEC_LREAL_t ZCOORDINATE;
  __IEC_BOOL_t BFINEDG;         // edge found, latched until EXECUTE falls
  __IEC_BOOL_t CAPHIGHTRISE;
  __IEC_BOOL_t ZCOORDINATEDOWN;
  __IEC_LREAL_t CAPHEIGHTDATA[kFindEdgeWindow];
  __IEC_LREAL_t ZCOORDDATA[kFindEdgeWindow];
  __IEC_LREAL_t CAPHEIGHTDATAAVE;
  __IEC_LREAL_t ZCOORDDATA1AVE;
  __IEC_LREAL_t CAPHEIGHTDATAAVE_1;
  __IEC_LREAL_t ZCOORDDATA1AVE_1;
  __IEC_INT_t MAXLENGTH;
  __IEC_INT_t HEADIDX;
  __IEC_BOOL_t CAPHEIGHT0;      // an invalid gap sample was seen in the window
  __IEC_INT_t Z0STATE;          // zero-gap watcher: 0 idle, 10 watching, 20 done
  TON Z0TON1;
  TON Z0TON2;
  R_TRIG Z0ENTER;               // the gap becomes exactly 0.0
  F_TRIG Z0LEAVE;               // the gap leaves 0.0
  __IEC_BOOL_t FINEDGEZ0;
  TON FINEDGTON1;
  TON FINEDGTON2;
  __IEC_BOOL_t FINEDGTEST0;
  __IEC_BOOL_t FINEDGTEST1;
  FC_FINDEDGE_REFS(PROTECTION_DECLARE_REF)
};

// G_AUTOCROPSTATUS: 0 idle, 5 wait for following, 10 search, 11 end, 20.
#define FB_AUTOCROP_BODY                 \
  __IEC_BOOL_t EN;                       \
  __IEC_BOOL_t ENO;                      \
  __IEC_INT_t G_AUTOCROPSTATUS;          \
  R_TRIG RTRIGAUTOCROP;                  \
  TON FOLLOWTON;                         \
  FC_FINDEDGE FINDEDGE;                  \
  FB_AUTOCROP_REFS(PROTECTION_DECLARE_REF) \
  FINDEDGE_INSTANCES(FINDEDGE_DECLARE_INSTANCE)

struct FB_AUTOCROP_MEMBERS {
  FB_AUTOCROP_BODY
};
constexpr size_t kAutoCropBytes = 12928;
struct FB_AUTOCROP {
  FB_AUTOCROP_BODY
  uint8_t RESERVED[kAutoCropBytes - sizeof(FB_AUTOCROP_MEMBERS)];
};

// NMOVESTATE: 0 idle, 10 wait for following, 15 search, 20 end, 30.
// NPLCPAUSESTATE: 0, 10 stop, 20 lift, 30 wait for start, 40 follow, 50 release.
#define FB_AUTOPARALLE_BODY                 \
  __IEC_BOOL_t EN;                          \
  __IEC_BOOL_t ENO;                         \
  __IEC_INT_t NMOVESTATE;                   \
  __IEC_INT_t NPLCPAUSESTATE;               \
  __IEC_BOOL_t BCURSTATE;                   \
  __IEC_LREAL_t DX[kEdgePoints];            \
  __IEC_LREAL_t DY[kEdgePoints];            \
  R_TRIG RTRIGFINDEDGE;                     \
  R_TRIG RTRIGCAL;                          \
  R_TRIG RTRIGPAUSE;                        \
  TON M114TON;                              \
  FC_FINDEDGE FINDEDGE;                     \
  FB_AUTOPARALLE_REFS(PROTECTION_DECLARE_REF) \
  FINDEDGE_INSTANCES(FINDEDGE_DECLARE_INSTANCE)

struct FB_AUTOPARALLE_MEMBERS {
  FB_AUTOPARALLE_BODY
};
constexpr size_t kAutoParalleBytes = 53672;
struct FB_AUTOPARALLE {
  FB_AUTOPARALLE_BODY
  uint8_t RESERVED[kAutoParalleBytes - sizeof(FB_AUTOPARALLE_MEMBERS)];
};

// AUTOCROPSTATUS: variant A 3 wait, 5 search, 15 end, pause 7, 8, 9, 10, 12; variant B 20 search,
// 22 end, 25. OFFBOARDCROPDISSTATE: 0 idle, 10 counting the path after piercing off the board.
#define FB_OFFBOARDCROP_BODY                 \
  __IEC_BOOL_t EN;                           \
  __IEC_BOOL_t ENO;                          \
  __IEC_INT_t AUTOCROPSTATUS;                \
  __IEC_LREAL_t GONEDIST;                    \
  __IEC_LREAL_t OFFBOARDCROPDIS;             \
  __IEC_INT_t OFFBOARDCROPDISSTATE;          \
  R_TRIG RTRIGCROP;                          \
  R_TRIG RTRIGENABLE;                        \
  F_TRIG FTRIGENABLE;                        \
  TON FOLLOWTON;                             \
  FC_FINDEDGE FINDEDGE;                      \
  FB_OFFBOARDCROP_REFS(PROTECTION_DECLARE_REF) \
  FINDEDGE_INSTANCES(FINDEDGE_DECLARE_INSTANCE) \
  SegmentRef<ST_TECHDATAH> CURUSELAYEROBJ;

struct FB_OFFBOARDCROP_MEMBERS {
  FB_OFFBOARDCROP_BODY
};
constexpr size_t kOffBoardCropBytes = 15660;
struct FB_OFFBOARDCROP {
  FB_OFFBOARDCROP_BODY
  uint8_t RESERVED[kOffBoardCropBytes - sizeof(FB_OFFBOARDCROP_MEMBERS)];
};

#pragma pack(pop)

static_assert(sizeof(FB_AUTOCROP) == kAutoCropBytes, "FB_AUTOCROP keeps its room");
static_assert(sizeof(FB_AUTOPARALLE) == kAutoParalleBytes, "FB_AUTOPARALLE keeps its room");
static_assert(sizeof(FB_OFFBOARDCROP) == kOffBoardCropBytes, "FB_OFFBOARDCROP keeps its room");

PLC_DECLARE_BLOCK(FC_FINDEDGE)
PLC_DECLARE_BLOCK(FB_AUTOCROP)
PLC_DECLARE_BLOCK(FB_AUTOPARALLE)
PLC_DECLARE_BLOCK(FB_OFFBOARDCROP)

// Layer power selection and the speed-dependent laser output.
//
//   FB_POWECHANGE     picks G_NPOWER from the technology of a newly selected layer and turns G_NPOWER
//                     into the analog power word G_NOULASERPOWERVALUE, scaled by DPOWERSCALE
//   FB_POWERSPEEDCTL, FB_DUTYSPEEDCTL, FB_FRESPEEDCTL
//                     the factor of the active layer's power, duty or frequency curve at the current
//                     path speed (G_FIXYCURRENTSPEEDBUFF) in percent of the commanded speed
//   FUN_DUTYSPEEDCTL, FUN_FRESPEEDCTL
//                     the same evaluation on a curve set passed in, for the slag process
//   FB_SPEEDBUFFER    the path speed of a fractional number of scans ago
//
// A curve is six cubic segments over seven break points XPT (percent of the commanded speed); the
// output of segment i is bounded by YPT[i] and YPT[i+1] (the upper bound tested first) and the
// factor is that output / 100. The blocks take the last segment that encloses the speed, the
// functions the first; a speed beyond every segment falls to segment 5. A curve switched off, a
// commanded speed of 0, a layer number outside 1..9 or a curve value that is not a number give the
// factor 1.0.
#pragma once

#include <cstddef>

#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_layer_records.h"
#include "plc/runtime/plc_cell.h"

#pragma pack(push, 4)

#define PLC_POWECHANGE_MEMBERS              \
  __IEC_BOOL_t EN;                          \
  __IEC_BOOL_t ENO;                         \
  __IEC_INT_t IDX; /* piercing stage searched in a high-power layer */ \
  PLC_REF(BOOL, G_BHIGHPOWERLAYERDATA)      \
  PLC_REF(BOOL, G_BM101CHANGEPOWER)         \
  PLC_REF(INT, G_NTOOLNUM)                  \
  PLC_REF(ST_MULTIL_TECGDATA, G_TECHDATA)   \
  PLC_REF(UINT, G_NPOWER)                   \
  PLC_REF(BOOL, G_BTOOLCHANGECHANGEPOWER)   \
  PLC_REF(ST_TECHDATAH, CURUSELAYEROBJ)     \
  PLC_REF(UINT, G_NMAXPOWER)                \
  PLC_REF(LREAL, G_NMAXVOLTAGE)             \
  PLC_REF(DINT, G_NOULASERPOWERVALUE)       \
  PLC_REF(LREAL, DPOWERSCALE)

struct FB_POWECHANGE_USED {
  PLC_POWECHANGE_MEMBERS
};

// Every caller's instance (M-code service, layer loaders, sequencers, techniques) has this room.
constexpr uint32_t PLC_POWECHANGE_BYTES = 14608;

struct FB_POWECHANGE {
  PLC_POWECHANGE_MEMBERS
  uint8_t RESERVED[PLC_POWECHANGE_BYTES - sizeof(FB_POWECHANGE_USED)];
};
#undef PLC_POWECHANGE_MEMBERS

// The three speed blocks share one record.
struct FB_SPEEDCTL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t DSCALE;  // factor, 1.0 = unchanged
  __IEC_BOOL_t BENABLE;
  __IEC_INT_t NTOOLNUM;
  __IEC_INT_t IDX;
  __IEC_INT_t I;
  __IEC_LREAL_t DSPEED;    // path speed, m/min
  __IEC_LREAL_t DXACTUAL;  // path speed, percent of the commanded speed
  __IEC_LREAL_t DVARA;
  __IEC_LREAL_t DVARB;
  __IEC_LREAL_t DVARC;
  __IEC_LREAL_t DVARD;
  __IEC_LREAL_t DY;
  PLC_REF(INT, G_NTOOLNUM)
  PLC_REF(ST_MULTIL_TECGDATA, G_TECHDATA)
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDBUFF)
  PLC_REF(LREAL, G_DCURCUTCMDSPEED)
};
struct FB_POWERSPEEDCTL : FB_SPEEDCTL {};
struct FB_DUTYSPEEDCTL : FB_SPEEDCTL {};
struct FB_FRESPEEDCTL : FB_SPEEDCTL {};

struct __ARRAY_OF_LREAL_30 {
  LREAL table[30];
};
typedef IecCell<__ARRAY_OF_LREAL_30> __IEC___ARRAY_OF_LREAL_30_t;

struct FB_SPEEDBUFFER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t INVALUE;
  __IEC_LREAL_t INCYCLE;  // delay in scans
  __IEC_LREAL_t HEADVALUE;
  __IEC_LREAL_t OUTCYCLEVALUE;
  __IEC___ARRAY_OF_LREAL_30_t DATA;
  __IEC_INT_t MAXLENGTH;
  __IEC_INT_t HEADIDX;  // the newest sample
  __IEC_INT_t CYCLE1;
  __IEC_INT_t CYCLE2;
  __IEC_INT_t CYCLE1IDX;
  __IEC_INT_t CYCLE2IDX;
};

#pragma pack(pop)

static_assert(sizeof(FB_POWECHANGE) == PLC_POWECHANGE_BYTES, "the room of every FB_POWECHANGE instance");

// Initialisation: EN and ENO TRUE, locals 0, references bound (retain marks them, as plc_init_member).
void FB_POWECHANGE_init__(FB_POWECHANGE* data__, BOOL retain);
void FB_POWERSPEEDCTL_init__(FB_POWERSPEEDCTL* data__, BOOL retain);
void FB_DUTYSPEEDCTL_init__(FB_DUTYSPEEDCTL* data__, BOOL retain);
void FB_FRESPEEDCTL_init__(FB_FRESPEEDCTL* data__, BOOL retain);
// INCYCLE 3.0, MAXLENGTH 30, HEADIDX -1, an empty (zero) buffer.
void FB_SPEEDBUFFER_init__(FB_SPEEDBUFFER* data__, BOOL retain);

// One call each; with EN FALSE a body only clears ENO.
void FB_POWECHANGE_body__(FB_POWECHANGE* data__);
void FB_POWERSPEEDCTL_body__(FB_POWERSPEEDCTL* data__);
void FB_DUTYSPEEDCTL_body__(FB_DUTYSPEEDCTL* data__);
void FB_FRESPEEDCTL_body__(FB_FRESPEEDCTL* data__);
// Delays INVALUE by INCYCLE scans, interpolating between whole scans. INCYCLE is kept within
// 0..MAXLENGTH - 2 (not a number counts as 0) and a MAXLENGTH outside 1..30 counts as 30, so every
// index stays inside the buffer.
void FB_SPEEDBUFFER_body__(FB_SPEEDBUFFER* data__);

// The factor of the duty (frequency) curve of `curves` at speed `actual` of `commanded` (m/min).
// EN FALSE gives 0.0 and ENO FALSE.
LREAL FUN_DUTYSPEEDCTL(BOOL EN, BOOL* ENO, LREAL actual, LREAL commanded, const ST_POWER_CONTROL& curves);
LREAL FUN_FRESPEEDCTL(BOOL EN, BOOL* ENO, LREAL actual, LREAL commanded, const ST_POWER_CONTROL& curves);

// The curve evaluation itself, for x in percent of the commanded speed.
enum class LaserCurve { power, duty, frequency };
enum class CurveSegment { first_match, last_match };
LREAL laser_curve_factor(const ST_POWER_CONTROL& curves, LaserCurve curve, LREAL x, CurveSegment pick);

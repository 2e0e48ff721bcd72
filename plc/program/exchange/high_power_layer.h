// The active layer from the panel's high-power layer tables (high-power branch of the data exchange):
//
//   FB_HLAYERARRTOLAYEROBJ  on a change of the layer number G_NTOOLNUM or the panel's save request,
//                           copies the active layer's table of HLAYERARROBJ into the unpacker and runs
//                           it; after a change of layer it requests the piercing-power recomputation
//                           (G_BTOOLCHANGECHANGEPOWER) and serves it while the laser output is off
//   FB_GETCURUSELAYER       unpacks one 500-slot table into CURUSELAYEROBJ and 22 process globals and
//                           writes the cutting fields and curves back into the layer's standard record
//
// The panel sets BSAVEFLAG by its place (1,749,430 for the one instance), so the records keep the
// instance layouts.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/mcode/FB_POWECHANGE.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

constexpr int PLC_LAYER_TABLE_SLOTS = 500;

// References of the unpacker to the process globals it writes, X(type, global) in member order.
// clang-format off
#define FB_GETCURUSELAYER_REFS_GLOBALS(X) \
  X(LREAL, G_DPREFECTENDCUTDUTY) X(LREAL, G_DPERFECTENDCUTDIS) X(LREAL, G_FOLEADLINESPEED) \
  X(BOOL, G_BPREFECTENDCUTCONTROLOPEN) X(LREAL, G_FOSLAGSPEED) X(LREAL, G_FOLEADCIRSPEED) \
  X(LREAL, G_DPREFECTENDCUTVEL) X(LREAL, G_FOENDCUTSPEED) X(LREAL, G_FCUTHEADCOOLCLOSETIME) \
  X(LREAL, G_FENDCUT_GAS_PRESSURE) X(DINT, G_NPREFECTENDCUTFREQUENCY) X(INT, G_NTOOLNUM) \
  X(BOOL, G_BOPIERCINGSLAGENABLE) X(UDINT, G_NNOTRACEMICRODUTY) X(LREAL, G_DPREFECTENDCUTOFFDIS) \
  X(INT, G_DPERFECTKRTYPE) X(BOOL, G_BPREFECTENDCUTOPEN) X(LREAL, G_DTOOLCOMPEN) X(UINT, G_FMICROCONNECTDIS) \
  X(LREAL, G_DOPENZCSVS) X(LREAL, G_DVIBRATIONCONTROL) X(LREAL, G_DNOTRACEMICROENABLE) \
  X(BOOL, G_BCUTHEADCOOLENABLE)
// clang-format on

#pragma pack(push, 4)

struct FB_GETCURUSELAYER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  IecCell<__ARRAY_OF_LREAL_500> TEMPLAYER;  // the table to unpack, filled by the caller
  __IEC_INT_t J, K, I, G;               // loop indices, one beyond their last value after a run
  IecRef<ST_MULTIL_TECGDATA> G_TECHDATA;
#define FB_GETCURUSELAYER_DECLARE_REF(T, name) IecRef<T> name;
  FB_GETCURUSELAYER_REFS_GLOBALS(FB_GETCURUSELAYER_DECLARE_REF)
#undef FB_GETCURUSELAYER_DECLARE_REF
  IecRef<ST_TECHDATAH> CURUSELAYEROBJ;
  IecRef<CNC_MCONTROL> M;  // bound, not used
};

struct FB_HLAYERARRTOLAYEROBJ {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_GETCURUSELAYER GETCURUSELAYER;
  __IEC_INT_t NPRECURUSETOOLNUM;  // the layer number of the previous run
  R_TRIG RTTOOLCHANGE;            // run on a differing layer number; its edge is not the trigger
  __IEC_BOOL_t BSAVEFLAG;         // set by the panel after it rewrote a table; cleared by the reload
  FB_POWECHANGE FBLASERPOWERADVANCE1;
  R_TRIG RTBTOOLCHANGECHANGEPOWER;
  __IEC_BOOL_p G_BTOOLCHANGECHANGEPOWER;
  __IEC_INT_p G_NTOOLNUM;
  IecRef<HLAYERARR> HLAYERARROBJ;
  __IEC_BOOL_p G_BOLASERENABLE;
};

#pragma pack(pop)

static_assert(sizeof(FB_GETCURUSELAYER) == 58836, "FB_GETCURUSELAYER size");
static_assert(sizeof(FB_HLAYERARRTOLAYEROBJ) == 109508, "FB_HLAYERARRTOLAYEROBJ size");
static_assert(offsetof(FB_HLAYERARRTOLAYEROBJ, GETCURUSELAYER) == 4, "the unpacker first");
static_assert(offsetof(FB_HLAYERARRTOLAYEROBJ, BSAVEFLAG) == 58854, "BSAVEFLAG, where the panel sets it");

// EN and ENO TRUE, the table and indices 0, every reference bound.
void FB_GETCURUSELAYER_init__(FB_GETCURUSELAYER* data__, BOOL retain);
// One run: TEMPLAYER unpacked into CURUSELAYEROBJ and the globals, then the write-back into element
// G_NTOOLNUM - 1 of G_TECHDATA.
void FB_GETCURUSELAYER_body__(FB_GETCURUSELAYER* data__);

// EN and ENO TRUE, the nested blocks initialised, the previous layer 0, BSAVEFLAG FALSE.
void FB_HLAYERARRTOLAYEROBJ_init__(FB_HLAYERARRTOLAYEROBJ* data__, BOOL retain);
// One run: the reload on a differing layer number or the save request, then the power request served
// while the laser output is off.
void FB_HLAYERARRTOLAYEROBJ_body__(FB_HLAYERARRTOLAYEROBJ* data__);

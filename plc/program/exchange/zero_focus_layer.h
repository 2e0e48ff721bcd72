// The active layer during the zero-focus test (zero-focus branch of the data exchange):
//
//   FB_ZEROFOCUSCAL             runs FB_ZEROFOCUSARRTOLAYEROBJ
//   FB_ZEROFOCUSARRTOLAYEROBJ   on a change of the layer number or the test's load request
//                               G_BSAVEFLAGFORZEROFTEST, copies the layer's test table of
//                               ZEROFOCUSARROBJ (layer 8: HLAYER1, 1: HLAYER2, 2: HLAYER3) into the
//                               unpacker and runs it, and requests the piercing-power recomputation,
//                               served while the laser output is off
//   FB_GETCURZEROFOCUSCALPARS   writes the test table into CURUSELAYEROBJ, the test focus
//                               G_DFOCUSPOSFORZEROFTEST in place of the focus (or, without a focus
//                               axis, the height) of layer 1
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/mcode/FB_POWECHANGE.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

#pragma pack(push, 4)

struct FB_GETCURZEROFOCUSCALPARS {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  IecCell<__ARRAY_OF_LREAL_500> TEMPZEROFOCUSARR;  // the test table to unpack, filled by the caller
  __IEC_BOOL_p G_BZEROFOCUSTESTNOFAXIS;
  __IEC_INT_p G_NTOOLNUM;
  IecRef<ST_TECHDATAH> CURUSELAYEROBJ;
  __IEC_LREAL_p G_DFOCUSPOSFORZEROFTEST;
};

struct FB_ZEROFOCUSARRTOLAYEROBJ {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_GETCURZEROFOCUSCALPARS GETCURZEROFOCUSCALPARS;
  __IEC_INT_t NPRECURUSETOOLNUMFORZEROFTEST;  // the layer number of the previous run
  R_TRIG RTTOOLCHANGEFORZEROFTEST;            // run on a differing layer number; its edge is not the trigger
  R_TRIG RTBTOOLCHANGECHANGEPOWERFORZEROFTEST;
  FB_POWECHANGE POWERCHANGE;
  __IEC_BOOL_p G_BSAVEFLAGFORZEROFTEST;
  IecRef<HLAYERARR> ZEROFOCUSARROBJ;
  __IEC_INT_p G_NTOOLNUM;
  __IEC_BOOL_p G_BTOOLCHANGECHANGEPOWER;
  __IEC_BOOL_p G_BOLASERENABLE;
};

struct FB_ZEROFOCUSCAL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_ZEROFOCUSARRTOLAYEROBJ ZEROFOCUSARRTOLAYEROBJ;
};

#pragma pack(pop)

static_assert(sizeof(FB_GETCURZEROFOCUSCALPARS) == 6508, "FB_GETCURZEROFOCUSCALPARS size");
static_assert(sizeof(FB_ZEROFOCUSCAL) == 57188, "FB_ZEROFOCUSCAL size");

void FB_GETCURZEROFOCUSCALPARS_init__(FB_GETCURZEROFOCUSCALPARS* data__, BOOL retain);
// One run: TEMPZEROFOCUSARR written into CURUSELAYEROBJ, then the fixed values of the test.
void FB_GETCURZEROFOCUSCALPARS_body__(FB_GETCURZEROFOCUSCALPARS* data__);
void FB_ZEROFOCUSARRTOLAYEROBJ_init__(FB_ZEROFOCUSARRTOLAYEROBJ* data__, BOOL retain);
// One run: the load on a differing layer number or the load request, then the power request served
// while the laser output is off.
void FB_ZEROFOCUSARRTOLAYEROBJ_body__(FB_ZEROFOCUSARRTOLAYEROBJ* data__);
void FB_ZEROFOCUSCAL_init__(FB_ZEROFOCUSCAL* data__, BOOL retain);
void FB_ZEROFOCUSCAL_body__(FB_ZEROFOCUSCAL* data__);

// Data exchange of the main program (step 2.12): the M-code service, the parameter download and
// status upload, then one of three layer paths with the copy of the active layer's speed and
// micro-joint distance.
#pragma once

#include <cstddef>

#include "plc/program/blocks/FB_CNCMCONTROL.h"
#include "plc/program/blocks/FB_CNCMNUMBLE.h"
#include "plc/program/blocks/FB_DOWNLOADAXISPARATOPLC.h"
#include "plc/program/blocks/FB_DOWNLOADTECHDATATOPLC.h"
#include "plc/program/blocks/FB_HLAYERARRTOLAYEROBJ.h"
#include "plc/program/blocks/FB_UPLOADPLCSTATUSTOHMI.h"
#include "plc/program/blocks/FB_ZEROFOCUSCAL.h"
#include "plc/program/program_block.h"
#include "plc/runtime/plc_program_types.h"

#pragma pack(push, 4)

struct FB_DATALISTEN {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_CNCMCONTROL FBCNCMCONTROL;
  FB_DOWNLOADAXISPARATOPLC FBDOWNLOADAXISPARATOPLC;
  FB_DOWNLOADTECHDATATOPLC FBDOWNLOADTECHDATATOPLC;
  FB_UPLOADPLCSTATUSTOHMI FBUPLOADPLCSTATUSTOHMI;
  FB_HLAYERARRTOLAYEROBJ FBHLAYERARRTOLAYEROBJ;
  FB_ZEROFOCUSCAL ZEROFOCUSCAL;
  FB_CNCMNUMBLE FBCNCMNUMBLE;
  __IEC_BOOL_p G_BHIGHPOWERLAYERDATA;  // the high-power layer path
  __IEC_UINT_p G_FMICROCONNECTDIS;     // micro-joint distance of the active layer
  __IEC_INT_p G_NTOOLNUM;              // active layer, 1 to 9
  __IEC_ST_MULTIL_TECGDATA_p G_TECHDATA;
  __IEC_ST_TECHDATAH_p CURUSELAYEROBJ;
  __IEC_LREAL_p G_DCURCUTCMDSPEED;     // command cutting speed of the active layer
  __IEC_BOOL_p G_BISZEROFTESTFLAG;     // the zero-focus test path
};

#pragma pack(pop)

static_assert(offsetof(FB_DATALISTEN, FBCNCMCONTROL) == 4 && offsetof(FB_DATALISTEN, FBDOWNLOADAXISPARATOPLC) == 111368 &&
                  offsetof(FB_DATALISTEN, FBDOWNLOADTECHDATATOPLC) == 137376 &&
                  offsetof(FB_DATALISTEN, FBUPLOADPLCSTATUSTOHMI) == 171952 &&
                  offsetof(FB_DATALISTEN, FBHLAYERARRTOLAYEROBJ) == 240936 &&
                  offsetof(FB_DATALISTEN, ZEROFOCUSCAL) == 350444 && offsetof(FB_DATALISTEN, FBCNCMNUMBLE) == 407632,
              "data-exchange blocks");
static_assert(offsetof(FB_DATALISTEN, G_BHIGHPOWERLAYERDATA) == 449252 && sizeof(FB_DATALISTEN) == 463800,
              "data-exchange instance");

PLC_DECLARE_BLOCK(FB_DATALISTEN)

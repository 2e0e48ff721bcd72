/*
 * Runs the data-exchange blocks once per scan and then exactly one layer path, chosen by two
 * global flags. The child blocks live inside the instance, while flags, layer number and layer
 * data are globals bound at init, so init must precede the first body call. The speed and
 * micro-joint globals are written last, from the layer data as the blocks before them left it.
 */
#include "plc/program/FB_DATALISTEN.h"

#include "plc/interface/iec_block.h"
#include "plc/program/global_refs.h"

void FB_DATALISTEN_init__(FB_DATALISTEN* data__, BOOL retain) {
  plc_init_member(data__->EN, true, retain);
  plc_init_member(data__->ENO, true, retain);
  FB_CNCMCONTROL_init__(&data__->FBCNCMCONTROL, retain);
  FB_DOWNLOADAXISPARATOPLC_init__(&data__->FBDOWNLOADAXISPARATOPLC, retain);
  FB_DOWNLOADTECHDATATOPLC_init__(&data__->FBDOWNLOADTECHDATATOPLC, retain);
  FB_UPLOADPLCSTATUSTOHMI_init__(&data__->FBUPLOADPLCSTATUSTOHMI, retain);
  FB_HLAYERARRTOLAYEROBJ_init__(&data__->FBHLAYERARRTOLAYEROBJ, retain);
  FB_ZEROFOCUSCAL_init__(&data__->ZEROFOCUSCAL, retain);
  FB_CNCMNUMBLE_init__(&data__->FBCNCMNUMBLE, retain);
  PLC_BIND_GLOBAL(G_BHIGHPOWERLAYERDATA, retain);
  PLC_BIND_GLOBAL(G_FMICROCONNECTDIS, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
  PLC_BIND_GLOBAL(G_DCURCUTCMDSPEED, retain);
  PLC_BIND_GLOBAL(G_BISZEROFTESTFLAG, retain);
}

void FB_DATALISTEN_body__(FB_DATALISTEN* data__) {
  if (!data__->EN.value) {
    plc_set_member(data__->ENO, false);
    return;
  }
  plc_set_member(data__->ENO, true);

  // These four run in every enabled scan and before the layer number is read, so a number set by
  // the M-code service takes effect in the same scan.
  FB_CNCMNUMBLE_body__(&data__->FBCNCMNUMBLE);
  FB_CNCMCONTROL_body__(&data__->FBCNCMCONTROL);
  FB_DOWNLOADAXISPARATOPLC_body__(&data__->FBDOWNLOADAXISPARATOPLC);
  FB_UPLOADPLCSTATUSTOHMI_body__(&data__->FBUPLOADPLCSTATUSTOHMI);

  // The zero-focus test wins when both flags are set; this body then copies neither speed nor
  // distance.
  if (PLC_GLOBAL(G_BISZEROFTESTFLAG)) {
    FB_ZEROFOCUSCAL_body__(&data__->ZEROFOCUSCAL);
  } else if (PLC_GLOBAL(G_BHIGHPOWERLAYERDATA)) {
    FB_HLAYERARRTOLAYEROBJ_body__(&data__->FBHLAYERARRTOLAYEROBJ);
    // Only the speed is copied in this path; G_FMICROCONNECTDIS is left as it was.
    PLC_WRITE_GLOBAL(G_DCURCUTCMDSPEED, data__->CURUSELAYEROBJ.value->DIRECUT_CUTTING.FCUTTING_SPEED);
  } else {
    FB_DOWNLOADTECHDATATOPLC_body__(&data__->FBDOWNLOADTECHDATATOPLC);
    // The M-code service may have set a layer number outside the nine records (M102 sets 10): the
    // speed and micro-joint distance then keep their last values.
    if (const ST_TECHDATA* layer = plc_layer_record(*data__->G_TECHDATA.value, PLC_GLOBAL(G_NTOOLNUM))) {
      PLC_WRITE_GLOBAL(G_DCURCUTCMDSPEED, layer->DIRECUT_CUTTING.FCUTTING_SPEED);
      PLC_WRITE_GLOBAL(G_FMICROCONNECTDIS, layer->DIRECUT_CUTTING.UNMICROCONNECTDIS);
    }
  }
}

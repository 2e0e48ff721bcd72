// Helpers of the layer loaders: the table of a layer, the curve copy, the power request.
#pragma once

#include "plc/program/global_refs.h"
#include "plc/program/mcode/FB_POWECHANGE.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_layer_records.h"
#include "plc/runtime/plc_types.h"

constexpr int PLC_CURVE_SEGMENTS = 6;
constexpr int PLC_CURVE_BREAKPOINTS = 7;
constexpr int PLC_STAGES = PLC_PIERCING_STAGES;

// The panel's table of layer n (1 to 9) in a set of layer tables; none for another number.
inline const __ARRAY_OF_LREAL_500* plc_layer_table(const HLAYERARR& tables, INT n) {
  const __ARRAY_OF_LREAL_500* t[] = {&tables.HLAYER1, &tables.HLAYER2, &tables.HLAYER3,
                                     &tables.HLAYER4, &tables.HLAYER5, &tables.HLAYER6,
                                     &tables.HLAYER7, &tables.HLAYER8, &tables.HLAYER9};
  return n >= 1 && n <= 9 ? t[n - 1] : nullptr;
}

// The three curves field for field (the padding after the flags is not copied).
inline void plc_copy_curves(ST_POWER_CONTROL& to, const ST_POWER_CONTROL& from) {
  for (int s = 0; s < PLC_CURVE_SEGMENTS; ++s) {
    to.DPOWERA[s] = from.DPOWERA[s], to.DPOWERB[s] = from.DPOWERB[s];
    to.DPOWERC[s] = from.DPOWERC[s], to.DPOWERD[s] = from.DPOWERD[s];
    to.DDUTYA[s] = from.DDUTYA[s], to.DDUTYB[s] = from.DDUTYB[s];
    to.DDUTYC[s] = from.DDUTYC[s], to.DDUTYD[s] = from.DDUTYD[s];
    to.DFREA[s] = from.DFREA[s], to.DFREB[s] = from.DFREB[s];
    to.DFREC[s] = from.DFREC[s], to.DFRED[s] = from.DFRED[s];
  }
  for (int p = 0; p < PLC_CURVE_BREAKPOINTS; ++p) {
    to.DPOWERXPT[p] = from.DPOWERXPT[p], to.DPOWERYPT[p] = from.DPOWERYPT[p];
    to.DDUTYXPT[p] = from.DDUTYXPT[p], to.DDUTYYPT[p] = from.DDUTYYPT[p];
    to.DFREXPT[p] = from.DFREXPT[p], to.DFREYPT[p] = from.DFREYPT[p];
  }
  to.BOPENDUTYCTL = from.BOPENDUTYCTL;
  to.BOPENPOWERCTL = from.BOPENPOWERCTL;
  to.BOPENFRECTL = from.BOPENFRECTL;
}

// The pending piercing-power request, served while the laser output is off: on the edge of the
// request the power block runs once and the request is cleared. With the laser on, neither the edge
// detector nor the power block runs.
inline void plc_serve_power_request(R_TRIG& edge, FB_POWECHANGE& power, const __IEC_BOOL_p& request,
                                    const __IEC_BOOL_p& laser_on) {
  if (plc_read(laser_on)) return;
  if (plc_rtrig(edge, plc_read(request) != 0)) {
    FB_POWECHANGE_body__(&power);
    PLC_SET_GLOBAL(G_BTOOLCHANGECHANGEPOWER, request, BOOL{0});
  }
}

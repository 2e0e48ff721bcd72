// Vibration, resonance and edge-vibration suppression of the Z following
// (FB_AUTOZCHANGEFOLLOWKP): chosen from the active layer, M166 and edge finding; the edge
// suppression covers the first 4.0 units of path after each follow-in or leapfrog landing.
#include "plc/interface/iec_std_functions.h"
#include "plc/program/zaxis/z_support.h"

namespace {
constexpr INT kIdle = 0;
constexpr INT kOn = 5;
constexpr INT kCounting = 10;
constexpr INT kOff = 20;
constexpr INT kLayerEnded = 620;
constexpr LREAL kEdgeWindow = 4.0;
constexpr LREAL kScanSeconds = 0.001;

// The layer's level as the program converts it (LREAL_TO_DINT): the nearest integer, halves away from
// zero; a level that is no number gives 0, which the vibration suppression refuses.
DINT layer_level(LREAL level) { return LREAL_TO_DINT(1, nullptr, level); }
}  // namespace

void FB_AUTOZCHANGEFOLLOWKP_init__(FB_AUTOZCHANGEFOLLOWKP* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->EDGEVIBRATIONSUPPRESSIONSTATE, 0, retain);
  plc_init_member(data__->GONEDIST, 0.0, retain);
  plc_init_member(data__->VIBRATIONSUPPESSIONLEVELM144, 3, retain);
  R_TRIG_init__(&data__->RT_FOLLOWDONE, retain);
  R_TRIG_init__(&data__->RT_FOLLOW, retain);
  FB_AUTOZCHANGEFOLLOWKP_REFS(ZAXIS_BIND_REF)
  FB_AUTOZCHANGEFOLLOWKP_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_AUTOZCHANGEFOLLOWKP_body__(FB_AUTOZCHANGEFOLLOWKP* data__) {
  if (!plc_block_runs(data__)) return;
  FB_AUTOZCHANGEFOLLOWKP& b = *data__;
  const INT layer = ZG(G_BNLAYERSTARTSTATE);
  const bool cutting = layer != 0 && layer != kLayerEnded;
  const LREAL mode = ZG(G_DOPENZCSVS);
  const LREAL speed = ZG(G_FIXYCURRENTSPEEDFILTER);

  bool vibration = true;
  if (mode == 1.0 && cutting) {
    ZIN(G_ZVIBRATIONSUPPESSION, LEVEL, layer_level(ZG(G_DVIBRATIONCONTROL)));
  } else if (ZG(G_BVIBRATIONSUPPESSIONM166)) {
    ZIN(G_ZVIBRATIONSUPPESSION, LEVEL, ZG(G_NVIBRATIONSUPPESSIONLEVELM166));
  } else if (ZG(G_BVIBRATIONSUPPESSIONFINDEAGE)) {
    ZIN(G_ZVIBRATIONSUPPESSION, LEVEL, b.VIBRATIONSUPPESSIONLEVELM144.value);
  } else {
    vibration = false;
  }
  ZIN(G_ZVIBRATIONSUPPESSION, ENABLE, vibration);
  if (vibration) ZIN(G_ZVIBRATIONSUPPESSION, MOVEVELOCITY, speed);

  const bool resonance = mode == 2.0 && cutting;
  ZIN(G_ZRESONANCESUPPORESSION, ENABLE, resonance);
  if (resonance) ZIN(G_ZRESONANCESUPPORESSION, LEVEL, layer_level(ZG(G_DVIBRATIONCONTROL)));

  // Landing starts the window; leaving the following ends it (the later trigger wins).
  if (plc_rtrig(b.RT_FOLLOWDONE, ZOUT(G_ZFOLLOWIN, DONE) || ZOUT(G_ZLEAPFROG, PIERCEEND)))
    plc_set_member(b.EDGEVIBRATIONSUPPRESSIONSTATE, kOn);
  if (plc_rtrig(b.RT_FOLLOW, ZAXISSTATE() != zaxis_state::kFollowing))
    plc_set_member(b.EDGEVIBRATIONSUPPRESSIONSTATE, kOff);

  switch (b.EDGEVIBRATIONSUPPRESSIONSTATE.value) {
    case kIdle:
      plc_set_member(b.GONEDIST, 0.0);
      break;
    case kOn:
      ZIN(G_ZEDGEVIBRATIONSUPPRESSION, ENABLE, 1);
      plc_set_member(b.EDGEVIBRATIONSUPPRESSIONSTATE, kCounting);
      break;
    case kCounting:
      plc_set_member(b.GONEDIST, b.GONEDIST.value + speed * kScanSeconds);
      if (b.GONEDIST.value <= kEdgeWindow) break;
      ZIN(G_ZEDGEVIBRATIONSUPPRESSION, ENABLE, 0);
      plc_set_member(b.EDGEVIBRATIONSUPPRESSIONSTATE, kIdle);
      break;
    case kOff:
      ZIN(G_ZEDGEVIBRATIONSUPPRESSION, ENABLE, 0);
      plc_set_member(b.EDGEVIBRATIONSUPPRESSIONSTATE, kIdle);
      break;
    default:
      break;
  }
}

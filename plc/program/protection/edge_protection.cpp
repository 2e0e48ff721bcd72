// The sheet-edge protection FB_EDGEPROTECTION: while Z follows, a height above the follow height plus
// the border during a fast XY move means the head has run off the sheet's edge; the block then asks
// for a layer end and blocks CNC motion, once per following. It fails closed: a height, follow height,
// border or speed that is not a number counts as above its limit.
#include "plc/program/protection/protection.h"
#include "plc/program/protection/protection_support.h"

namespace {
constexpr DINT kAxisFollowing = 9;
constexpr LREAL kMinXYSpeed = 5.0;
}  // namespace

void FB_EDGEPROTECTION_init__(FB_EDGEPROTECTION* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BOPENEDGEPROTECTION, 0, retain);
  plc_init_member(data__->DEDGEPROTECTIONBORDER, 0.0, retain);
  plc_init_member(data__->BOPENEDGEPROTECTIONENABLE, 0, retain);
  plc_init_member(data__->BOPENEDGEPROTECTIONFLAG, 0, retain);
  R_TRIG_init__(&data__->RTRIGEDGEPROTECTION, retain);
  F_TRIG_init__(&data__->FTRIGEDGEPROTECTION, retain);
  FB_EDGEPROTECTION_REFS(PROTECTION_BIND_REF)
}

void FB_EDGEPROTECTION_body__(FB_EDGEPROTECTION* data__) {
  if (!plc_block_runs(data__)) return;
  FB_EDGEPROTECTION& b = *data__;
  const bool on = b.BOPENEDGEPROTECTION.value != 0;

  if (!on || protection_axis_z().NCTOPLC.AXISSTATE != kAxisFollowing) {
    plc_set_member(b.BOPENEDGEPROTECTIONENABLE, 0);
    plc_set_member(b.BOPENEDGEPROTECTIONFLAG, 0);
  } else if (!(PG(G_FIXYCURRENTSPEEDFILTER) <= kMinXYSpeed) &&
             // A speed, height, border or follow height that is not a number counts as past the border.
             !(PG(G_FZAXISHEIGHT) <= b.DEDGEPROTECTIONBORDER.value + PG(G_FZFOLLOWHEIGHT)) &&
             !b.BOPENEDGEPROTECTIONFLAG.value) {
    plc_set_member(b.BOPENEDGEPROTECTIONENABLE, 1);
    plc_set_member(b.BOPENEDGEPROTECTIONFLAG, 1);
  }

  // Switching the protection off releases the motion block.
  if (plc_ftrig(b.FTRIGEDGEPROTECTION, on)) PSET(G_BOCNCMOVEDISABLE, 0);

  if (plc_rtrig(b.RTRIGEDGEPROTECTION, b.BOPENEDGEPROTECTIONENABLE.value != 0)) {
    plc_set_member(b.BOPENEDGEPROTECTIONENABLE, 0);
    PSET(G_BLAYERENDM, 1);
    PSET(G_BOCNCMOVEDISABLE, 1);
  }

  if (PG(G_BPLCRESETBUFFER)) {
    plc_rtrig(b.RTRIGEDGEPROTECTION, false);
    plc_set_member(b.BOPENEDGEPROTECTIONENABLE, 0);
  }
}

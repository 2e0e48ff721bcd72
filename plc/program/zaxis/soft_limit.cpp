// The table soft limit FB_ZAXISNEGSOFTLIMIT: maps the exchange table's position signals onto the
// signals of the table in the cutting area and raises the two alarms that forbid moving Z further down
// over the table, the up-table soft limit and the middle hard limit. Both are levels; the power block
// turns either into a disabled negative direction. A position or limit that is not a number counts as
// at the limit.
#include "plc/program/zaxis/z_support.h"

namespace {
constexpr INT kTableModelHighLow = 6;  // exchange table with high- and low-level position signals
}  // namespace

void FB_ZAXISNEGSOFTLIMIT_init__(FB_ZAXISNEGSOFTLIMIT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NSWITHCHTABLE, 0, retain);
  plc_init_member(data__->DUPSWITHCHTABLESOFTLIMIT, 0.0, retain);
  PLC_BIND_GLOBAL(G_TABLE_MODLE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BOHIGHTTABLEINCUTAERA, retain);
  PLC_BIND_GLOBAL(G_BOLOWTABLEINCUTAERA, retain);
  PLC_BIND_GLOBAL(G_BSWITCHTABLEOPEN, retain);
  PLC_BIND_GLOBAL(G_BOPENZAIXSSOFTLIMIT, retain);
  PLC_BIND_GLOBAL(G_BZAIXSMIDDLEHARDLIMIT, retain);
  PLC_BIND_GLOBAL(G_BZAIXSUPTABLESOFTLIMITALARM, retain);
  PLC_BIND_GLOBAL(G_BZAIXSMIDDLEHARDLIMITALARM, retain);
  PLC_BIND_GLOBAL(AXIS_Z, retain);
}

void FB_ZAXISNEGSOFTLIMIT_body__(FB_ZAXISNEGSOFTLIMIT* data__) {
  if (!plc_block_runs(data__)) return;
  if (ZG(G_TABLE_MODLE) == kTableModelHighLow) {
    ZSET(G_BTABLEF_INPLACE, ZG(G_BHIGHTTABLEF_INPLACE));
    ZSET(G_BTABLER_INPLACE, ZG(G_BHIGHTTABLER_INPLACE));
  }
  const bool front_in_place = ZG(G_BTABLEF_INPLACE) != 0;
  ZSET(G_BOHIGHTTABLEINCUTAERA, front_in_place);
  ZSET(G_BOLOWTABLEINCUTAERA, ZG(G_BTABLER_INPLACE));

  const NCTOPLC_AXIS_REF& z = data__->AXIS_Z.value->NCTOPLC;
  const bool table = ZG(G_BSWITCHTABLEOPEN) && front_in_place;
  // A position or a limit that is not a number counts as at the limit.
  ZSET(G_BZAIXSUPTABLESOFTLIMITALARM, table && z.HOMINGSTATE && ZG(G_BOPENZAIXSSOFTLIMIT) &&
                                          !(z.ACTPOS > data__->DUPSWITHCHTABLESOFTLIMIT.value));
  ZSET(G_BZAIXSMIDDLEHARDLIMITALARM,
       table && z.AXISSTATE != zaxis_state::kHoming && ZG(G_BZAIXSMIDDLEHARDLIMIT));
}

// The Z motion executor (FB_ZACTMOVE_MOTION): runs the 24 global Z motion instances against AXIS_Z,
// last in the Z container. Each instance gets AXIS_Z (unless its axis input is forced); the first
// eleven write their axis record back into AXIS_Z (unless AXIS_Z is forced), the power instance
// twice (its axis input, then its output reference), so that AXIS_Z carries this scan's NC status.
// G_ZMOVESTOP is scanned as a held stop (stop_wait.h): a stop the kernel refuses is posted again.
#include <cstring>

#include "plc/program/zaxis/z_support.h"

namespace {

void axis_in(__IEC_AXIS_REF_t& input, const IecRef<AXIS_REF>& axis) {
  if (plc_load_flags(&input.flags) == 0) std::memcpy(&input.value, axis.value.get(), sizeof(AXIS_REF));
}
void axis_back(const IecRef<AXIS_REF>& axis, const AXIS_REF& from) {
  if (plc_may_write(axis, __GET_GLOBALFLAGS_AXIS_Z())) std::memcpy(axis.value.get(), &from, sizeof(AXIS_REF));
}

}  // namespace

void FB_ZACTMOVE_MOTION_init__(FB_ZACTMOVE_MOTION* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_ZACTMOVE_MOTION_REFS(ZAXIS_BIND_REF)
  FB_ZACTMOVE_MOTION_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZACTMOVE_MOTION_body__(FB_ZACTMOVE_MOTION* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZACTMOVE_MOTION& b = *data__;

  MC_POWER& power = *b.G_ZPOWER;
  axis_in(power.AXIS, b.AXIS_Z);
  MC_POWER_body__(&power);
  axis_back(b.AXIS_Z, power.AXIS.value);
  axis_back(b.AXIS_Z, power.OUTAXIS.value);

  MC_HOME2& home = *b.G_ZHOME;
  axis_in(home.AXIS, b.AXIS_Z);
  MC_HOME2_body__(&home);
  axis_back(b.AXIS_Z, home.OUTAXIS.value);
  ZSET(G_FZCOORDINATE, b.AXIS_Z.value->NCTOPLC.ACTPOS);
  ZSET(G_FZVELOCITYFB, b.AXIS_Z.value->NCTOPLC.SETVELO);

#define RUN_WRITING_BACK(T, name)       \
  axis_in(b.name->AXIS, b.AXIS_Z);      \
  T##_body__(b.name.get());             \
  axis_back(b.AXIS_Z, b.name->OUTAXIS.value);
#define RUN(T, name)               \
  axis_in(b.name->AXIS, b.AXIS_Z); \
  plc_executor_scan(*b.name, T##_body__);
  RUN_WRITING_BACK(MC_EXTERNALADDITIVE, G_ZCNCAXISVELADD)
  RUN_WRITING_BACK(MC_WRITEPARAMETER, G_ZWRITEFOLLOWKP)
  RUN_WRITING_BACK(MC_WRITEPARAMETER, G_ZREVERTFOLLOWKP)
  RUN_WRITING_BACK(MC_READPARAMETER, G_ZREADFOLLOWPAR)
  RUN_WRITING_BACK(MC_WRITEPARAMETER, G_WRITEPARAMETERID40)
  RUN_WRITING_BACK(MC_VIBRATIONSUPPRESSION, G_ZVIBRATIONSUPPESSION)
  RUN_WRITING_BACK(MC_SETPOSITION, G_ZSETPOSITION)
  RUN_WRITING_BACK(MC_RESONANCESUPPRESSION, G_ZRESONANCESUPPORESSION)
  RUN_WRITING_BACK(MC_REALTIMECALIBRATE, FBZREALTIMECAL)
  FB_ZACTMOVE_MOTION_COMMANDING(RUN)
#undef RUN
#undef RUN_WRITING_BACK
}

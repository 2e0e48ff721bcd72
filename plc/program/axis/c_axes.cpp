// The C-axis block types.
#include "plc/program/axis/c_axes.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "plc/program/axis/block_support.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Takes the type from the member itself, so one macro serves every instance type. The reference
// points at the global instance, not a copy, so what a control block writes there is what the body
// runs.
#define BIND_INSTANCE(name) \
  data__->name = SegmentRef<std::remove_reference_t<decltype(*data__->name)>>::of(__GET_GLOBAL_##name())
// Expands to a complete if statement with its own semicolon, so its uses carry none. It writes
// through the axis reference, so it must follow that axis's PLC_BIND_GLOBAL.
#define SET_NCADDR(name, parameter) \
  if (PLC_MAY_WRITE(name)) data__->name.value->NCADDR = parameter;

// The executor's pattern for one instance: the bound axis into the instance's axis input unless
// that input is forced, one call, then the named outputs back into the axis unless it is forced.
void axis_in(__IEC_AXIS_REF_t& input, const __IEC_AXIS_REF_p& axis) {
  // Any flag set on the input blocks the copy, and the instance then works on the record it
  // already holds.
  if (plc_load_flags(&input.flags) == 0) std::memcpy(&input.value, axis.value.get(), sizeof(AXIS_REF));
}
void axis_back(const __IEC_AXIS_REF_p& axis, IEC_BYTE axis_flags, const AXIS_REF& from) {
  // Replaces the whole record, so the next instance run on this axis starts from what this one
  // left.
  if (plc_may_write(axis, axis_flags)) std::memcpy(axis.value.get(), &from, sizeof(AXIS_REF));
}

template <class B>
void run_on(B& block, void (*body)(B*), const __IEC_AXIS_REF_p& axis, IEC_BYTE axis_flags) {
  axis_in(block.AXIS, axis);
  body(&block);
  axis_back(axis, axis_flags, block.OUTAXIS.value);
}
// Differs from run_on in that MC_POWER also hands its AXIS record back. OUTAXIS is copied second
// and covers the full record, so it decides what the axis holds afterwards.
void run_power(MC_POWER& block, const __IEC_AXIS_REF_p& axis, IEC_BYTE axis_flags) {
  axis_in(block.AXIS, axis);
  MC_POWER_body__(&block);
  axis_back(axis, axis_flags, block.AXIS.value);
  axis_back(axis, axis_flags, block.OUTAXIS.value);
}

}  // namespace

// Each macro supplies two arguments, the axis reference and its global flags byte, and needs a
// local named data__.
#define C0 data__->AXIS_C0, __GET_GLOBALFLAGS_AXIS_C0()
#define C1 data__->AXIS_C1, __GET_GLOBALFLAGS_AXIS_C1()
#define C2 data__->AXIS_C2, __GET_GLOBALFLAGS_AXIS_C2()

void FB_C0C1C2ACTMOVEMOTION_init__(FB_C0C1C2ACTMOVEMOTION* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  PLC_BIND_GLOBAL(AXIS_C0, retain);
  PLC_BIND_GLOBAL(AXIS_C1, retain);
  PLC_BIND_GLOBAL(AXIS_C2, retain);
  BIND_INSTANCE(G_C0POWER);
  BIND_INSTANCE(G_C1POWER);
  BIND_INSTANCE(G_C2POWER);
  BIND_INSTANCE(G_C1MOVEABS);
  BIND_INSTANCE(G_C2MOVEABS);
  BIND_INSTANCE(G_C1MOVEREL);
  BIND_INSTANCE(G_C2MOVEREL);
  BIND_INSTANCE(G_C1MOVEVEL);
  BIND_INSTANCE(G_C2MOVEVEL);
  BIND_INSTANCE(G_C1STOP);
  BIND_INSTANCE(G_C2STOP);
  BIND_INSTANCE(G_C1HOME);
  BIND_INSTANCE(G_C2HOME);
  BIND_INSTANCE(G_C1REST);
  BIND_INSTANCE(G_C2REST);
  BIND_INSTANCE(G_C1JOG);
  BIND_INSTANCE(G_C2JOG);
  BIND_INSTANCE(G_C1GEARIN);
  BIND_INSTANCE(G_C2GEARIN);
  BIND_INSTANCE(G_C1GEAROUT);
  BIND_INSTANCE(G_C2GEAROUT);
  BIND_INSTANCE(G_C1OVERRIDE);
  BIND_INSTANCE(G_C2OVERRIDE);
  PLC_BIND_GLOBAL(G_DC0COORD, retain);
  PLC_BIND_GLOBAL(G_DC1COORD, retain);
  PLC_BIND_GLOBAL(G_DC2COORD, retain);
  PLC_BIND_GLOBAL(G_DC0VELOCITY, retain);
  PLC_BIND_GLOBAL(G_DC1VELOCITY, retain);
  PLC_BIND_GLOBAL(G_DC2VELOCITY, retain);
  SET_NCADDR(AXIS_C2, NA_Axis_C2)
  SET_NCADDR(AXIS_C1, NA_Axis_C1)
  SET_NCADDR(AXIS_C0, NA_Axis_C0)
}

void FB_C0C1C2ACTMOVEMOTION_body__(FB_C0C1C2ACTMOVEMOTION* data__) {
  // With EN FALSE no instance is called, and the coordinates and velocities keep their last
  // values.
  if (!plc_block_runs(data__)) return;
  FB_C0C1C2ACTMOVEMOTION& b = *data__;

  // Power goes first, so the motion instances below see the axis record as it stands after this
  // scan's power call. C0 gets no motion instance of its own; it is only powered and used as the
  // gear master.
  run_power(*b.G_C0POWER, C0);
  run_power(*b.G_C1POWER, C1);
  run_power(*b.G_C2POWER, C2);

  run_on(*b.G_C1MOVEABS, MC_MOVEABSOLUTE_body__, C1);
  run_on(*b.G_C2MOVEABS, MC_MOVEABSOLUTE_body__, C2);
  run_on(*b.G_C1MOVEREL, MC_MOVERELATIVE_body__, C1);
  run_on(*b.G_C2MOVEREL, MC_MOVERELATIVE_body__, C2);
  run_on(*b.G_C1MOVEVEL, MC_MOVEVELOCITY_body__, C1);
  run_on(*b.G_C2MOVEVEL, MC_MOVEVELOCITY_body__, C2);

  // The order matters because each call hands its axis record to the next. It differs per axis: C1
  // runs stop, home, reset, jog, while C2 runs home, reset, stop, jog.
  run_on(*b.G_C1STOP, MC_STOP_body__, C1);
  run_on(*b.G_C1HOME, MC_HOME_body__, C1);
  run_on(*b.G_C2HOME, MC_HOME_body__, C2);
  run_on(*b.G_C1REST, MC_RESET2_body__, C1);
  run_on(*b.G_C2REST, MC_RESET2_body__, C2);
  run_on(*b.G_C2STOP, MC_STOP_body__, C2);
  run_on(*b.G_C2JOG, MC_JOG_body__, C2);
  run_on(*b.G_C1JOG, MC_JOG_body__, C1);

  // Read after the last copy back, so the values include this scan's results. Positions are actual
  // values, velocities are set values.
  PLC_WRITE_GLOBAL(G_DC0COORD, b.AXIS_C0.value->NCTOPLC.ACTPOS);
  PLC_WRITE_GLOBAL(G_DC1COORD, b.AXIS_C1.value->NCTOPLC.ACTPOS);
  PLC_WRITE_GLOBAL(G_DC2COORD, b.AXIS_C2.value->NCTOPLC.ACTPOS);
  PLC_WRITE_GLOBAL(G_DC0VELOCITY, b.AXIS_C0.value->NCTOPLC.SETVELO);
  PLC_WRITE_GLOBAL(G_DC1VELOCITY, b.AXIS_C1.value->NCTOPLC.SETVELO);
  PLC_WRITE_GLOBAL(G_DC2VELOCITY, b.AXIS_C2.value->NCTOPLC.SETVELO);

  // Coupling and override: the axes go in, nothing comes back.
  axis_in(b.G_C1GEARIN->MASTER, b.AXIS_C0);
  // Both couplings take C0 as master. axis_in still leaves a forced MASTER or SLAVE input alone.
  axis_in(b.G_C1GEARIN->SLAVE, b.AXIS_C1);
  MC_GEARIN_body__(b.G_C1GEARIN.get());
  axis_in(b.G_C2GEARIN->MASTER, b.AXIS_C0);
  axis_in(b.G_C2GEARIN->SLAVE, b.AXIS_C2);
  MC_GEARIN_body__(b.G_C2GEARIN.get());
  axis_in(b.G_C1GEAROUT->SLAVE, b.AXIS_C1);
  MC_GEAROUT_body__(b.G_C1GEAROUT.get());
  axis_in(b.G_C2GEAROUT->SLAVE, b.AXIS_C2);
  MC_GEAROUT_body__(b.G_C2GEAROUT.get());
  axis_in(b.G_C1OVERRIDE->AXIS, b.AXIS_C1);
  MC_SETOVERRIDE_body__(b.G_C1OVERRIDE.get());
  axis_in(b.G_C2OVERRIDE->AXIS, b.AXIS_C2);
  MC_SETOVERRIDE_body__(b.G_C2OVERRIDE.get());
}
#undef C0
#undef C1
#undef C2

void FB_C1C2AXISPOWER_init__(FB_C1C2AXISPOWER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  PLC_BIND_GLOBAL(AXIS_C1, retain);
  PLC_BIND_GLOBAL(AXIS_C2, retain);
  BIND_INSTANCE(G_C1POWER);
  BIND_INSTANCE(G_C2POWER);
  PLC_BIND_GLOBAL(G_BC1POWERENABLE, retain);
  PLC_BIND_GLOBAL(G_BC1POSENABLE, retain);
  PLC_BIND_GLOBAL(G_BC1NEGENABLE, retain);
  PLC_BIND_GLOBAL(G_BC2POWERENABLE, retain);
  PLC_BIND_GLOBAL(G_BC2POSENABLE, retain);
  PLC_BIND_GLOBAL(G_BC2NEGENABLE, retain);
  PLC_BIND_GLOBAL(G_DC1POSERROR, retain);
  PLC_BIND_GLOBAL(G_DC2POSERROR, retain);
  PLC_BIND_GLOBAL(G_DC1MAXPOSERROR, retain);
  PLC_BIND_GLOBAL(G_DC2MAXPOSERROR, retain);
  PLC_BIND_GLOBAL(G_BC1POSERRORALARM, retain);
  PLC_BIND_GLOBAL(G_BC2POSERRORALARM, retain);
  SET_NCADDR(AXIS_C2, NA_Axis_C2)
  SET_NCADDR(AXIS_C1, NA_Axis_C1)
}

namespace {

// A power instance's requests; an instance that reports an error gets its request dropped.
void power_request(MC_POWER& power, BOOL enable, BOOL positive_limit, BOOL negative_limit) {
  plc_set_unforced(power.ENABLE, enable);
  // The direction flags go in inverted: TRUE in G_BC1POSENABLE makes ENABLEPOSITION FALSE.
  plc_set_unforced(power.ENABLEPOSITION, !positive_limit);
  plc_set_unforced(power.ENABLENEGATIVE, !negative_limit);
  // ERROR dates from the instance's last call, as this block never calls MC_POWER itself. ENABLE
  // stays 0 while the error stands; once it clears, a request that is still TRUE passes again
  // without a new edge.
  if (power.ERROR.value) plc_set_unforced(power.ENABLE, 0);
}
// The sign is lost: an actual position of 9.5 against a set position of 10.0 gives 0.5, as does
// 10.5.
LREAL following_error(const __IEC_AXIS_REF_p& axis) {
  return std::fabs(axis.value->NCTOPLC.ACTPOS - axis.value->NCTOPLC.SETPOS);
}

}  // namespace

void FB_C1C2AXISPOWER_body__(FB_C1C2AXISPOWER* data__) {
  if (!plc_block_runs(data__)) return;
  power_request(*data__->G_C1POWER, PLC_GLOBAL(G_BC1POWERENABLE), PLC_GLOBAL(G_BC1POSENABLE), PLC_GLOBAL(G_BC1NEGENABLE));
  power_request(*data__->G_C2POWER, PLC_GLOBAL(G_BC2POWERENABLE), PLC_GLOBAL(G_BC2POSENABLE), PLC_GLOBAL(G_BC2NEGENABLE));
  PLC_WRITE_GLOBAL(G_DC1POSERROR, following_error(data__->AXIS_C1));
  PLC_WRITE_GLOBAL(G_DC2POSERROR, following_error(data__->AXIS_C2));
  // Compares the global just written, so if that write was blocked by forcing, the value held
  // there decides the alarm. There is no delay or latch: the alarm is recomputed in each scan the
  // block runs.
  PLC_WRITE_GLOBAL(G_BC1POSERRORALARM, plc_beyond(PLC_GLOBAL(G_DC1POSERROR), PLC_GLOBAL(G_DC1MAXPOSERROR)));
  PLC_WRITE_GLOBAL(G_BC2POSERRORALARM, plc_beyond(PLC_GLOBAL(G_DC2POSERROR), PLC_GLOBAL(G_DC2MAXPOSERROR)));
}

// Fly-cut drive power and direction enables, overrides with the slow-down band at the slave's
// negative soft limit, the M520 line-speed measurement, position-error alarms
// (FB_FLYCUTPOWERCONTROL), and the jog block (FB_FLYCUTJOGCONTROL).
#include <cstring>

#include "plc/program/flycut/flycut_support.h"

namespace {

// The M520 measurement writes this alarm when the measured line speed exceeds the nominal one; no
// later step in the block takes it back.
constexpr int kLineSpeedAlarmSlot = 218;
constexpr INT kLineSpeedAlarm = 944;

// A per-cent override as a factor; outside 0 to 100 per cent the factor is 1.0.
LREAL override_factor(LREAL percent) { return (percent >= 0.0 && percent <= 100.0) ? percent / 100.0 : 1.0; }

}  // namespace

// The factor of the slow-down band [n + w/2, n + w] above the slave's negative soft limit n.
LREAL flycut_band_factor(LREAL c, LREAL n, LREAL w, LREAL normal) {
  // Ten steps, each w/20 wide, raise the factor from 0.05 to 0.95. With n = 0 and w = 20 the band
  // runs from 10 to 20, and c = 15 gives 5, so 0.55. A w of 0 or less leaves the band empty, so
  // the division by w is not reached.
  LREAL f;
  if (c > n + w / 2.0 && c < n + w) {
    // The cast to INT drops the fraction and so makes the steps: 5.9 counts as 5 and still gives
    // 0.55.
    f = static_cast<INT>((c - n - w / 2.0) * 20.0 / w) / 10.0 + 0.05;
  } else if (c >= n + w) {
    f = normal;
  } else {
    // Also taken at exactly n + w/2 and for a coordinate that is not a number, since every
    // comparison with it fails.
    f = 0.05;
  }
  return (f > 1.0 || f < 0.0) ? 1.0 : f;
}

// The override factors start at 0.0, which would mean standstill, but the body works out each one
// before handing it on in the same scan.
void FB_FLYCUTPOWERCONTROL_init__(FB_FLYCUTPOWERCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->DFEEDRATE, 0.0, retain);
  plc_init_member(data__->DFEEDRATELAXIS, 0.0, retain);
  plc_init_member(data__->DFEEDRATELAXIS1, 0.0, retain);
  plc_init_member(data__->DFEEDRATELAXIS2, 0.0, retain);
  plc_init_member(data__->DFLYCUTGEARSLAVEPOSY2Y1, 0.0, retain);
  plc_init_member(data__->DMASTERVEL2, 0.0, retain);
  R_TRIG_init__(&data__->R_G_BPIDMASTERVEL, retain);
  MC_AXISSTATUS_init__(&data__->GANTRYC1AXISSTATUS, retain);
  FB_FLYCUTPOWERCONTROL_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTPOWERCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
  FLYCUT_BIND_NCADDR(G_GANTRYC1AXIS, NA_g_GantryC1Axis)
}

void FB_FLYCUTPOWERCONTROL_body__(FB_FLYCUTPOWERCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTPOWERCONTROL& b = *data__;
  const bool request = FG(G_BFLYCUTPOWERENABLE) != 0;

// The two direction flags act as blocks: a set flag takes the release of its direction away.
// ENABLE is rewritten from the common request in each scan, so the error check must follow the
// macro to have the last word.
#define POWER(inst, pos, neg)                     \
  FIN(inst, ENABLE, request);                     \
  FIN(inst, ENABLEPOSITION, !(pos));              \
  FIN(inst, ENABLENEGATIVE, !(neg));
  POWER(G_FLYCUTMASTERPOWER, FG(G_BFLYCUTMASTERPOSENABLE), FG(G_BFLYCUTMASTERNEGENABLE))
  if (FOUT(G_FLYCUTMASTERPOWER, ERROR)) FIN(G_FLYCUTMASTERPOWER, ENABLE, 0);
  // Both directions count as moving; a speed of exactly 0.1 does not.
  FSET(G_BOFLYCUTMASTERABSTATUS, std::fabs(b.AXIS_FLYCUTMASTER.value->NCTOPLC.ACTVELO) > 0.1);

  POWER(G_FLYCUTSLAVEPOWER, FG(G_BFLYCUTSLAVEPOSENABLE), FG(G_BFLYCUTSLAVENEGENABLE))
  if (b.AXIS_FLYCUTSLAVE.value->NCTOPLC.AXISSTATE == flycut_state::kHoming && FG(G_NFLYCUTSLAVEHOMINGSIGNAL) != 0) {
    // This must follow POWER, which has just applied the direction flags. Once homing ends, the
    // next scan applies them again without any step to restore them.
    FIN(G_FLYCUTSLAVEPOWER, ENABLEPOSITION, 1);  // homing onto a limit switch
    FIN(G_FLYCUTSLAVEPOWER, ENABLENEGATIVE, 1);
  }
  if (FOUT(G_FLYCUTSLAVEPOWER, ERROR)) FIN(G_FLYCUTSLAVEPOWER, ENABLE, 0);

  POWER(G_FLYCUTLOADPOWER, FG(G_BFLYCUTLOADPOSENABLE), FG(G_BFLYCUTLOADNEGENABLE))
  if (FOUT(G_FLYCUTLOADPOWER, ERROR)) FIN(G_FLYCUTLOADPOWER, ENABLE, 0);
  POWER(G_BPOWER, FG(G_BBAXISPOSENABLE), FG(G_BBAXISNEGENABLE))
  if (FOUT(G_BPOWER, ERROR)) FIN(G_BPOWER, ENABLE, 0);
  // No flag limits X1, so both directions stay released.
  POWER(G_X1AXISPOWER, false, false)
  if (FOUT(G_X1AXISPOWER, ERROR)) FIN(G_X1AXISPOWER, ENABLE, 0);
#undef POWER

  // Overrides.
  plc_set_member(b.DFEEDRATE, override_factor(FG(G_DFEEDRATE)));
  plc_set_member(b.DFEEDRATELAXIS, override_factor(FG(G_DFEEDRATELAXIS)));
  const bool band = FG(G_BY1NEGSOFWARNOPEN) && FG(G_DCURPLCSTATE) != 0.0;
  if (band) {
    // G_DY1NEGSOFWARNPOS is passed as the width of the band, not as a coordinate: with a limit of
    // -500 and a value of 20, the steps lie between -490 and -480.
    plc_set_member(b.DFEEDRATELAXIS1, flycut_band_factor(FG(G_DFLYCUTSLAVECOORD), FG(G_DY1NEGSOFPOS),
                                                         FG(G_DY1NEGSOFWARNPOS), b.DFEEDRATELAXIS.value));
  }
  FIN(G_FLYCUTMASTEROVERRIDE, ENABLE, 1);
  // The slave's coordinate slows the master here; the slave's own override follows the general
  // feed rate. The last band factor stays in its member outside the band but is not used.
  FIN(G_FLYCUTMASTEROVERRIDE, VELFACTOR, band ? b.DFEEDRATELAXIS1.value : b.DFEEDRATELAXIS.value);
  FIN(G_FLYCUTSLAVEOVERRIDE, ENABLE, 1);
  FIN(G_FLYCUTSLAVEOVERRIDE, VELFACTOR, b.DFEEDRATE.value);
  FIN(G_FLYCUTLOADOVERRIDE, ENABLE, 1);
  FIN(G_FLYCUTLOADOVERRIDE, VELFACTOR, b.DFEEDRATE.value);
  FIN(G_BOVERRIDE, ENABLE, 1);
  FIN(G_BOVERRIDE, VELFACTOR, b.DFEEDRATE.value);

  // M520: the line speed measured over one frame against the nominal one. Without a usable nominal
  // speed (not above 0, or not finite) nothing is measured and the line override stays.
  if (plc_rtrig(b.R_G_BPIDMASTERVEL, FG(G_BPIDMASTERVEL))) {
    const LREAL frame = FG(G_DFLYCUTFRAMELENGTH);
    const LREAL nominal = FG(G_DFLYCUTLOADVEL);
    LREAL d = FG(G_DFLYCUTGEARSLAVEPOS2) - FG(G_DFLYCUTGEARSLAVEPOS1);
    // Keeps frame + d from falling below 0: a frame of 600 with d = -700 gives a speed of 0, not
    // 100.
    if (d < -frame) d = -frame;
    plc_set_member(b.DFLYCUTGEARSLAVEPOSY2Y1, d);
    // The 0.001 keeps a running time of 0 from dividing by zero. A frame of 600, d = 30 and a time
    // of 6.299 give 630 / 6.3 = 100.
    plc_set_member(b.DMASTERVEL2, std::fabs((frame + d) / (FG(G_DTIMEM520) + 0.001)));
    if (nominal > 0.0 && std::isfinite(nominal)) {
      plc_set_member(b.DFEEDRATELAXIS2, b.DMASTERVEL2.value / nominal);
      // In per cent: 100 measured against 125 nominal gives 80. The master's override was already
      // written above, so the new value acts from the next scan at the earliest. Above 100,
      // override_factor turns it into 1.0.
      FSET(G_DFEEDRATELAXIS, b.DFEEDRATELAXIS2.value * 100.0);
      // A feed rate that is not a number (a running time that is not one) raises the alarm too.
      if (plc_beyond(FG(G_DFEEDRATELAXIS), 100.0)) plc_set_alarm_slot(data__, kLineSpeedAlarmSlot, kLineSpeedAlarm);
    }
    // Cleared even when nothing was measured, so that the trigger sees a low level and the next
    // request gives a new edge.
    FSET(G_BPIDMASTERVEL, false);
  }

  // Position errors.
#define POS_ERROR(axis, error, max, alarm)                                                     \
  FSET(error, std::fabs(b.axis.value->NCTOPLC.ACTPOS - b.axis.value->NCTOPLC.SETPOS)); \
  FSET(alarm, plc_beyond(FG(error), FG(max)));
  // The alarms are not latched: each follows its error in every scan and drops once the error is
  // back within its maximum.
  POS_ERROR(AXIS_FLYCUTMASTER, G_FLYCUTMASTERPOSERROR, G_FFLYCUTMASTERMAXPOSERROR, G_BFLYCUTMASTERPOSERRORALARM)
  POS_ERROR(AXIS_FLYCUTSLAVE, G_FLYCUTSLAVEPOSERROR, G_FFLYCUTSLAVEMAXPOSERROR, G_BFLYCUTSLAVEPOSERRORALARM)
  POS_ERROR(AXIS_FLYCUTLOAD, G_FLYCUTLOADPOSERROR, G_FFLYCUTLOADMAXPOSERROR, G_BFLYCUTLOADPOSERRORALARM)
  // The gantry C1 axis's status, refreshed through its own status instance.
  MC_AXISSTATUS& c1 = b.GANTRYC1AXISSTATUS;
  // The status block works on its own copy of the axis, so the axis is copied in, evaluated and
  // copied back, in that order. An input with flags set keeps its present value.
  if (plc_load_flags(&c1.AXIS.flags) == 0) std::memcpy(&c1.AXIS.value, b.G_GANTRYC1AXIS.value.get(), sizeof(AXIS_REF));
  MC_AXISSTATUS_body__(&c1);
  if (PLC_MAY_WRITE(G_GANTRYC1AXIS)) std::memcpy(b.G_GANTRYC1AXIS.value.get(), &c1.OUTAXIS.value, sizeof(AXIS_REF));
  // Read after the copy back, so that it shows the status of this scan.
  FSET(G_GANTRYC1AXISGANTRYERROR, b.G_GANTRYC1AXIS.value->NCTOPLC.GANTRYERROR);
  POS_ERROR(G_BAXIS, G_FBAXISPOSERROR, G_FBAXISMAXPOSERROR, G_BBAXISPOSERRORALARM)
#undef POS_ERROR
}

void FB_FLYCUTJOGCONTROL_init__(FB_FLYCUTJOGCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BJOGFAST, 0, retain);
  plc_init_member(data__->BFLYCUTMASTERJOGFORWARDENABLE, 0, retain);
  plc_init_member(data__->BFLYCUTMASTERJOGBACKWARDENABLE, 0, retain);
  plc_init_member(data__->BFLYCUTSLAVEJOGFORWARDENABLE, 0, retain);
  plc_init_member(data__->BFLYCUTSLAVEJOGBACKWARDENABLE, 0, retain);
  plc_init_member(data__->BFLYCUTLOADJOGFORWARDENABLE, 0, retain);
  plc_init_member(data__->BFLYCUTLOADJOGBACKWARDENABLE, 0, retain);
  plc_init_member(data__->BBAXISJOGFORWARDENABLE, 0, retain);
  plc_init_member(data__->BBAXIJOGBACKWARDENABLE, 0, retain);
  FB_FLYCUTJOGCONTROL_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTJOGCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
}

// The enables act as levels, not edges: they are passed on in each scan, and clearing one
// withdraws its jog input in the next run of this block.
void FB_FLYCUTJOGCONTROL_body__(FB_FLYCUTJOGCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTJOGCONTROL& b = *data__;
  // One speed choice serves all four axes.
  const INT mode = b.BJOGFAST.value ? 1 : 0;
#define JOG(inst, fwd, back)               \
  FIN(inst, MODE, mode);                   \
  FIN(inst, JOGFORWARD, b.fwd.value != 0); \
  FIN(inst, JOGBACKWARDS, b.back.value != 0);
  JOG(G_FLYCUTMASTERJOG, BFLYCUTMASTERJOGFORWARDENABLE, BFLYCUTMASTERJOGBACKWARDENABLE)
  JOG(G_FLYCUTSLAVEJOG, BFLYCUTSLAVEJOGFORWARDENABLE, BFLYCUTSLAVEJOGBACKWARDENABLE)
  JOG(G_FLYCUTLOADJOG, BFLYCUTLOADJOGFORWARDENABLE, BFLYCUTLOADJOGBACKWARDENABLE)
  JOG(G_BJOG, BBAXISJOGFORWARDENABLE, BBAXIJOGBACKWARDENABLE)
#undef JOG
  FIN(G_FLYCUTSLAVEJOG, VELOCITY, FG(G_DFLYCUTSLAVEAXISSLOWVEL));
}

// The fly-cut supervisor FB_FLYCUTLINSTEN: the executor, the control blocks in their order (absolute,
// homing, jog, power, relative, synchronisation, line velocity, load and B gear, V and B velocity), then
// the resets of the four axes (the slave stopped before its reset in mode 3, never reset while
// synchronised), the slave's stop distance and its soft-limit warnings.
#include "plc/program/flycut/flycut_support.h"

namespace {

constexpr INT kResetIdle = 0;
constexpr INT kResetStart = 5;
constexpr INT kResetRelease = 6;
constexpr INT kResetStop = 8;
constexpr INT kResetAfterStop = 10;
constexpr INT kResetReleaseAfterStop = 12;

void slave_reset_sequence(FB_FLYCUTLINSTEN* data__) {
  FB_FLYCUTLINSTEN& b = *data__;
  switch (b.SLAVERESETSTATE.value) {
    case kResetStart:
      if (FG(G_DCURMODE) == 3.0) {
        plc_set_member(b.SLAVERESETSTATE, kResetStop);
      } else {
        FIN(G_FLYCUTSLAVERESET, EXECUTE, 1);
        plc_set_member(b.SLAVERESETSTATE, kResetRelease);
      }
      break;
    case kResetRelease:
    case kResetReleaseAfterStop:
      FIN(G_FLYCUTSLAVERESET, EXECUTE, 0);
      plc_set_member(b.SLAVERESETSTATE, kResetIdle);
      break;
    case kResetStop:
      if (FSTOP_WAIT(G_FLYCUTSLAVESTOP) != StopWait::kStopping) plc_set_member(b.SLAVERESETSTATE, kResetAfterStop);
      break;
    case kResetAfterStop:
      FIN(G_FLYCUTSLAVERESET, EXECUTE, 1);
      plc_set_member(b.SLAVERESETSTATE, kResetReleaseAfterStop);
      break;
    default:
      break;
  }
}

// The line's part of a program stop, and of a failure of the line: the line's constant velocity
// ends through its own stop (as M503 H0), a coupling that still waits for the line ends (as M501),
// and a line whose velocity move fails takes its coupled slave out of the coupling. The control
// blocks see the requests in the next scan.
void stop_the_line(FB_FLYCUTLINSTEN* data__) {
  FB_FLYCUTLINSTEN& b = *data__;
  const INT gear = b.FBFLYCUTGEAR.NFLYCUTGEARSTATE.value;
  const bool coupling_waits = gear == 100 || gear == 104 || gear == 105;
  const bool synchronised = b.AXIS_FLYCUTSLAVE.value->NCTOPLC.AXISSTATE == flycut_state::kSynchronised;
  if (FG(G_BPLCSTOPBUFFER)) {
    if (b.FBFLYCUTVEL.NMASTERVELSTATE.value != 0) FSET(G_BFLYCUTMASTERVELSTOPEXECUTE, true);
    if (coupling_waits) FSET(G_BFLYCUTGEAROUTEXECUTE, true);
  }
  if (FOUT(G_FLYCUTMASTERVEL, ERROR) && synchronised) FSET(G_BFLYCUTGEAROUTEXECUTE, true);
}

// A gear twin's gear-out that a velocity twin asked for (the twin in 10, 20 or 100: it takes its axis
// out of the coupling to run it at its own velocity) leaves the axis moving for the twin: the gear
// twin ends after the gear-out instead of stopping the axis (210), which would abort the twin's run.
// The gear twin runs before the velocity twin in the scan and raises its stop only in 210's first
// scan, so nothing has been stopped yet.
constexpr INT kGearTwinStop = 210;
void leave_decoupled_axis_to_its_velocity_twin(__IEC_INT_t& gear_state, const __IEC_INT_t& velocity_state) {
  const INT v = velocity_state.value;
  if (gear_state.value == kGearTwinStop && (v == 10 || v == 20 || v == 100)) plc_set_member(gear_state, 0);
}

// A coupling of the line that failed (the slave's gear control in 1000 or 1001, a gear twin in 500:
// the kernel refused it) raises alarm 957 in slot 240, with the axis as its value (1 slave, 2 load,
// 3 B), for as long as it stands; the waiting M code stays pending.
constexpr int kCouplingAlarmSlot = 240;
constexpr INT kCouplingAlarm = 957;
void coupling_alarm(FB_FLYCUTLINSTEN* data__) {
  FB_FLYCUTLINSTEN& b = *data__;
  const INT slave = b.FBFLYCUTGEAR.NFLYCUTGEARSTATE.value;
  const int axis = slave == 1000 || slave == 1001                 ? 1
                   : b.FBFLYCUTLOADGEAR.NLOADGEARSTATE.value == 500 ? 2
                   : b.FBFLYCUTBGEAR.NBGEARSTATE.value == 500       ? 3
                                                                    : 0;
  FB_FLYCUTPOWERCONTROL& alarms = b.FBFLYCUTPOWER;  // the block of the line that writes the alarm table
  plc_set_alarm_slot(&alarms, kCouplingAlarmSlot, axis != 0 ? kCouplingAlarm : INT{0});
  if (axis != 0 && plc_ref_writable(alarms.G_ALARM, __GET_GLOBALFLAGS_G_ALARM()))
    alarms.G_ALARM.value->ALARMVALUEARRAY[kCouplingAlarmSlot] = static_cast<REAL>(axis);
}

bool usable(LREAL x) { return x > 0.0 && std::isfinite(x); }

// The slave's stop distance from its speed and the Y acceleration pair, with a 30 % margin. An
// acceleration or acceleration time not above 0 gives no distance (the plain soft limits) and
// leaves the jerk at its last value.
void stop_distance(FB_FLYCUTLINSTEN* data__) {
  FB_FLYCUTLINSTEN& b = *data__;
  const bool rapid = FG(G_NIMOTIONTYPE) == 1;
  const LREAL a = rapid ? FG(G_DYG00ACC) : FG(G_DYACC);
  const LREAL t_ms = rapid ? FG(G_DYG00ACCTIME) : FG(G_DYACCTIME);
  const LREAL v = std::fabs(FG(G_DICURRENTSPEEDY));
  LREAL distance = 0.0;
  if (usable(a) && usable(t_ms)) {
    const LREAL jerk = a * 1000.0 / t_ms;
    FSET(G_DFLYCUTSLAVEAXISJERK, jerk);
    const LREAL vmax = a * a / jerk;
    plc_set_member(b.G_DFLYCUTSLAVEAXISVMAX, vmax);
    const LREAL t = v > vmax ? a / jerk + v / a : 2.0 * std::sqrt(v / jerk);
    plc_set_member(b.G_DFLYCUTSLAVEAXISSTOPTIME, t);
    distance = std::fabs(1.3 * 0.5 * t * v);
    if (!std::isfinite(distance)) distance = 0.0;
  }
  plc_set_member(b.DFLYCUTSLAVEAXISDISTANCE, distance);
  FSET(G_DFLYCUTSLAVEAXISDISTANCE, distance);
}

void soft_limit_warnings(FB_FLYCUTLINSTEN* data__) {
  FB_FLYCUTLINSTEN& b = *data__;
  const bool checking = FG(G_BFLYCUTSLAVEAXISOPEN) && FG(G_BFLYCUTSLAVEHOMEDONE) &&
                        b.AXIS_FLYCUTSLAVE.value->NCTOPLC.HOMINGSTATE;
  if (!checking) {
    FSET(G_BFLYCUTSLAVENEGSOFTWARN, false);
    FSET(G_BFLYCUTSLAVEPOSSOFTWARN, false);
    return;
  }
  const LREAL d = b.DFLYCUTSLAVEAXISDISTANCE.value;
  const LREAL c = FG(G_DFLYCUTSLAVECOORD);
  const bool running = FG(G_DCURPLCSTATE) == 1.0;
  // A coordinate, limit or distance that is not a number counts as past the limit.
  if (FG(G_BFLYCUTSLAVEAXISNEGOPEN) && plc_short_of(c, FG(G_DY1NEGSOFPOS) + d)) {
    if (running) {
      FSET(G_BFLYCUTSLAVENEGSOFTWARN, true);
      FSET(G_BOCNCMOVEDISABLE, true);
    }
  } else {
    FSET(G_BFLYCUTSLAVENEGSOFTWARN, false);
  }
  if (FG(G_BFLYCUTSLAVEAXISPOSOPEN) && plc_beyond(c, FG(G_DY1POSSOFPOS) - d)) {
    if (running) {
      FSET(G_BFLYCUTSLAVEPOSSOFTWARN, true);
      FSET(G_BOCNCMOVEDISABLE, true);
    }
  } else {
    FSET(G_BFLYCUTSLAVEPOSSOFTWARN, false);
  }
}

}  // namespace

void FB_FLYCUTLINSTEN_init__(FB_FLYCUTLINSTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_FLYACTMOVE_MOTION_init__(&data__->FBFLYACTMOVE, retain);
  FB_FLYCUTJOGCONTROL_init__(&data__->FBFLYCUTJOG, retain);
  FB_FLYCUTPOWERCONTROL_init__(&data__->FBFLYCUTPOWER, retain);
  FB_FLYCUTGEARCONTROL_init__(&data__->FBFLYCUTGEAR, retain);
  FB_FLYCUTVELCONTROL_init__(&data__->FBFLYCUTVEL, retain);
  FB_FLYCUTLOADGEAR_init__(&data__->FBFLYCUTLOADGEAR, retain);
  FB_FLYCUTBAXISGEAR_init__(&data__->FBFLYCUTBGEAR, retain);
  FB_FLYCUTABSCONTROL_init__(&data__->FBFLYCUTABS, retain);
  FB_FLYCUTRELCONTROL_init__(&data__->FBFLYCUTREL, retain);
  FB_FLYCUTHOMECONTROL_init__(&data__->FBFLYCUTHOME, retain);
  FB_VAXISVELCONTROL_init__(&data__->FBVAXISVEL, retain);
  FB_BAXISVELCONTROL_init__(&data__->FBBAXISVEL, retain);
  plc_init_member(data__->SLAVERESETSTATE, 0, retain);
  plc_init_member(data__->G_DFLYCUTSLAVEAXISVMAX, 0.0, retain);
  plc_init_member(data__->G_DFLYCUTSLAVEAXISSTOPTIME, 0.0, retain);
  plc_init_member(data__->DFLYCUTSLAVEAXISDISTANCE, 0.0, retain);
  R_TRIG_init__(&data__->RTG1, retain);
  R_TRIG_init__(&data__->RTG2, retain);
  R_TRIG_init__(&data__->RTG3, retain);
  FB_FLYCUTLINSTEN_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTLINSTEN_INSTANCES(FLYCUT_BIND_INSTANCE)
}

void FB_FLYCUTLINSTEN_body__(FB_FLYCUTLINSTEN* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTLINSTEN& b = *data__;

  FB_FLYACTMOVE_MOTION_body__(&b.FBFLYACTMOVE);
  FB_FLYCUTABSCONTROL_body__(&b.FBFLYCUTABS);
  FB_FLYCUTHOMECONTROL_body__(&b.FBFLYCUTHOME);
  FB_FLYCUTJOGCONTROL_body__(&b.FBFLYCUTJOG);
  FB_FLYCUTPOWERCONTROL_body__(&b.FBFLYCUTPOWER);
  FB_FLYCUTRELCONTROL_body__(&b.FBFLYCUTREL);
  FB_FLYCUTGEARCONTROL_body__(&b.FBFLYCUTGEAR);
  FB_FLYCUTVELCONTROL_body__(&b.FBFLYCUTVEL);
  FB_FLYCUTLOADGEAR_body__(&b.FBFLYCUTLOADGEAR);
  FB_FLYCUTBAXISGEAR_body__(&b.FBFLYCUTBGEAR);
  FB_VAXISVELCONTROL_body__(&b.FBVAXISVEL);
  FB_BAXISVELCONTROL_body__(&b.FBBAXISVEL);
  leave_decoupled_axis_to_its_velocity_twin(b.FBFLYCUTLOADGEAR.NLOADGEARSTATE, b.FBVAXISVEL.NVAXISVELSTATE);
  leave_decoupled_axis_to_its_velocity_twin(b.FBFLYCUTBGEAR.NBGEARSTATE, b.FBBAXISVEL.NBAXISVELSTATE);
  coupling_alarm(data__);
  stop_the_line(data__);

  const bool reset = FG(G_BPLCRESETBUFFER) != 0;
  FIN(G_FLYCUTMASTERRESET, EXECUTE, reset);
  if (b.AXIS_FLYCUTSLAVE.value->NCTOPLC.AXISSTATE == flycut_state::kSynchronised) {
    FIN(G_FLYCUTSLAVERESET, EXECUTE, 0);
  } else if (plc_rtrig(b.RTG1, reset)) {
    plc_set_member(b.SLAVERESETSTATE, kResetStart);
  }
  slave_reset_sequence(data__);
  FIN(G_FLYCUTLOADRESET, EXECUTE,
      b.AXIS_FLYCUTLOAD.value->NCTOPLC.AXISSTATE == flycut_state::kSynchronised ? false : reset);
  FIN(G_BREST, EXECUTE, b.G_BAXIS.value->NCTOPLC.AXISSTATE == flycut_state::kSynchronised ? false : reset);

  stop_distance(data__);
  soft_limit_warnings(data__);
}

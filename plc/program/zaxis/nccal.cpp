// Calibration by the motion controller (FB_ZAXISNCCAL): starts, watches and stops the controller's
// height calibration FBZAXISCAL, publishes the height the controller reports and runs the sensor
// checks.
//
// A start is taken only while no calibration runs: a start edge while the controller calibrates or
// while Z is being stopped changes nothing (the travel watch keeps its base). A pause, a program
// stop or an emergency stop ends a running calibration through the stop. Results that are not plausible (a height,
// accuracy or stability that is not a number, capacitances that are not above 0 or a body value not
// above the value at the sheet) fail the calibration with the calibration alarm; the old results
// stay.
#include <cmath>
#include <cstring>

#include "plc/program/zaxis/z_sensor_checks.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kStart = 5;
constexpr INT kRunning = 20;
constexpr INT kSuccess = 30;
constexpr INT kStop = 40;
constexpr INT kTorqueStop = 50;
constexpr INT kWaitLift = 55;
constexpr int kM128Calibrate = 28;
constexpr LREAL kNoCalibrationHeight = 0.2;

void go(FB_ZAXISNCCAL* data__, INT s) { plc_set_member(data__->NCALIBRATESTATE, s); }

// The controller's results are those of a calibration that found the sheet.
bool results_plausible(const MC_HEIGHTCALIBRATE& cal, LREAL height) {
  const DINT hit = cal.HITPANELCAP.value, body = cal.BODYCAP.value;
  return std::isfinite(height) && std::isfinite(cal.ACCURACY.value) && std::isfinite(cal.STABILITY.value) &&
         hit > 0 && body > hit;
}

void running(FB_ZAXISNCCAL* data__) {
  FB_ZAXISNCCAL& b = *data__;
  const NCTOPLC_AXIS_REF& nc = b.AXIS_Z.value->NCTOPLC;
  const UDINT raw = ZG(G_NIZSENSORVALUE);
  if (plc_ton(b.TONCAPCHECK, true, plc_s(4))) {
    plc_ton_reset(b.TONCAPCHECK);
    // An unsigned difference: a reading that rose counts as a very large fall. A touch drop that is
    // no number fails the check (it fails closed).
    const UDINT fall = b.LASTPERIODCAPVALUE.value - raw;
    if (!(static_cast<LREAL>(fall) >= 0.25 * ZG(G_NCALIBRATEDOWNVALUE)) && ZG(G_FZVELOCITYFB) < 0.0) {
      go(data__, kStop);
      ZSET(G_BTRACALIBRATIONCHECK, true);
    }
    plc_set_member(b.LASTPERIODCAPVALUE, raw);
  }
  if (!(b.FZAXISCALSTARTPOS.value - nc.ACTPOS <= b.FZAXISCALMOVEPOSSET.value)) {
    ZSET(G_BTRACALIBRATIONCHECK, true);
    go(data__, kStop);
  }
  if (plc_ton(b.TONTOROUECHECK, true, plc_ms(500)) && ZG(G_BZCALTORQUEENABLE) &&
      std::fabs(nc.ACTTORQUE) > b.FZAXISCALTOUCHTORQUESET.value && ZG(G_FZVELOCITYFB) < 0.0) {
    ZSET(G_BTRACALTORQUEALARM, true);
    plc_set_member(b.FZAXISCALTOUCHTORQUE, nc.ACTTORQUE);
    plc_ton_reset(b.TONTOROUECHECK);
    go(data__, kTorqueStop);
  }
  if (plc_rtrig(b.RTRIGGE_ON2, nc.HEIGHTWARN != 0)) ZSET(G_FREADZAXISPOSFBDOWN, true);
  MC_HEIGHTCALIBRATE& cal = *b.FBZAXISCAL;
  if (ZOUT(FBZAXISCAL, DONE)) {
    ZIN(FBZAXISCAL, EXECUTE, 0);
    if (results_plausible(cal, nc.ACTHEIGHT)) {
      ZSET(G_ZHEIGHTCALACCURACY, cal.ACCURACY.value);
      ZSET(G_ZHEIGHTCALSTABILITY, cal.STABILITY.value);
      ZSET(G_NSENSORDOWN, static_cast<UDINT>(cal.HITPANELCAP.value));
      ZSET(G_NZENDSENSOR, static_cast<UDINT>(cal.BODYCAP.value));
      go(data__, kSuccess);
    } else {
      ZSET(G_BTRACALIBRATIONCHECK, true);
      ZSET(G_NCALSTATUS, INT{0});
      go(data__, kIdle);
    }
  }
  if (ZOUT(FBZAXISCAL, COMMANDABORTED) || ZOUT(FBZAXISCAL, ERROR)) {
    ZIN(FBZAXISCAL, EXECUTE, 0);
    ZSET(G_NCALSTATUS, INT{0});
    go(data__, kIdle);
  }
  if (ZG(G_BPLCPAUSEBUFFER) || ZG(G_BPLCSTOPBUFFER) || plc_emergency_stop()) go(data__, kStop);
}

void stopping(FB_ZAXISNCCAL* data__, bool torque) {
  ZIN(FBZAXISCAL, EXECUTE, 0);
  switch (ZSTOP_WAIT()) {
    case StopWait::kStopped:
      ZSET(G_NCALSTATUS, INT{0});
      if (torque) {
        ZSET(G_BZTOUCHPANELAUTOLIFTEXCUT, true);
        ZSET(G_BZLIFTINGDONE, false);
      }
      go(data__, torque ? kWaitLift : kIdle);
      break;
    case StopWait::kAborted:
    case StopWait::kFailed:
      ZSET(G_NCALSTATUS, INT{0});
      go(data__, kIdle);
      break;
    default:
      break;
  }
}

// The height the controller reports, with the spike hold of the raw reading.
void height(FB_ZAXISNCCAL* data__) {
  FB_ZAXISNCCAL& b = *data__;
  const LREAL act = b.AXIS_Z.value->NCTOPLC.ACTHEIGHT;
  const UDINT raw = ZG(G_NIZSENSORVALUE), end = ZG(G_NZENDSENSOR);
  if (ZG(G_BRESETCURHEIGH)) {
    ZSET(G_FZAXISHEIGHT, kNoCalibrationHeight);
    ZSET(G_BRESETCURHEIGH, false);
  } else if (!ZG(G_BISCAL)) {
    ZSET(G_FZAXISHEIGHT, kNoCalibrationHeight);
  } else if (b.NSENSORSTATE.value == 0) {
    if (ZG(TEST_NSENSORDELT) < 30001 || raw <= end) {
      ZSET(G_FZAXISHEIGHT, act);
    } else {
      plc_ton_reset(b.TON4);
      plc_set_member(b.NSENSORSTATE, 20);
    }
  } else if (b.NSENSORSTATE.value == 20) {
    if (plc_ton(b.TON4, true, plc_ms(100)) || raw < end) {
      plc_ton_reset(b.TON4);
      ZSET(G_FZAXISHEIGHT, act);
      plc_set_member(b.NSENSORSTATE, 0);
    }
  }
}

}  // namespace

void FB_ZAXISNCCAL_init__(FB_ZAXISNCCAL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->RTRIGGE_ON, retain);
  R_TRIG_init__(&data__->RTRIGGE_ON2, retain);
  R_TRIG_init__(&data__->RTRIGGE_OFF, retain);
  plc_init_member(data__->NCALIBRATESTATE, 0, retain);
  plc_init_member(data__->NSENSORSTATE, 0, retain);
  TON_init__(&data__->TONCAPCHECK, retain);
  TON_init__(&data__->TONTOROUECHECK, retain);
  TON_init__(&data__->TON2, retain);
  TON_init__(&data__->TON3, retain);
  TON_init__(&data__->TON4, retain);
  SSA_init__(&data__->CALOFZTOSAVE, retain);
  plc_init_member(data__->FZAXISCALTOUCHTORQUESET, 300.0, retain);
  plc_init_member(data__->FZAXISCALMOVEPOSSET, 50.0, retain);
  FB_NOZZLEREPLACETEST_init__(&data__->FBNOZZLEREPALCETEST, retain);
  FB_ZAXISNCCAL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISNCCAL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISNCCAL_body__(FB_ZAXISNCCAL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISNCCAL& b = *data__;

  // 1. The controller's calibration, run here with AXIS_Z in and out.
  MC_HEIGHTCALIBRATE& cal = *b.FBZAXISCAL;
  if (plc_load_flags(&cal.AXIS.flags) == 0) std::memcpy(&cal.AXIS.value, b.AXIS_Z.value.get(), sizeof(AXIS_REF));
  MC_HEIGHTCALIBRATE_body__(&cal);
  if (PLC_MAY_WRITE(AXIS_Z)) std::memcpy(b.AXIS_Z.value.get(), &cal.OUTAXIS.value, sizeof(AXIS_REF));
  TON_body__(&b.TONCAPCHECK);
  TON_body__(&b.TONTOROUECHECK);

  // 2.-3. Start (only while no calibration runs) and stop.
  const bool start = plc_rtrig(b.RTRIGGE_ON, ZG(G_BZCALIBRATEENABLE) || ZG(G_BZCALIBRATEENABLEM));
  if (start) {
    ZSET(G_BZCALIBRATEENABLE, false);
    ZSET(G_BZCALIBRATEENABLEM, false);
  }
  if (start && b.NCALIBRATESTATE.value == kIdle) {
    ZSET(G_NCALSTATUS, INT{1});
    ZSET(G_BZCALIBRATEDONE, false);
    plc_ton_reset(b.TONTOROUECHECK);
    plc_ton_reset(b.TONCAPCHECK);
    const UDINT raw = ZG(G_NIZSENSORVALUE);
    if (raw == 0) {
      go(data__, kIdle);
      ZSET(G_BTRACALIBRATIONCHECK, true);
      ZSET(G_NCALSTATUS, INT{0});
    } else {
      go(data__, kStart);
      plc_set_member(b.LASTPERIODCAPVALUE, raw);
    }
  }
  // The stop request ends a calibration that runs or waits for its lift; one already stopping
  // goes on as it is, and with none running nothing is stopped.
  if (plc_rtrig(b.RTRIGGE_OFF, ZG(G_BCALSTOP) != 0)) {
    const INT state = b.NCALIBRATESTATE.value;
    if (state == kStart || state == kRunning || state == kWaitLift) go(data__, kStop);
    ZSET(G_BCALSTOP, false);
  }

  // 4.
  switch (b.NCALIBRATESTATE.value) {
    case kStart:
      ZIN(FBZAXISCAL, EXECUTE, 1);
      plc_set_member(b.FZAXISCALSTARTPOS, b.AXIS_Z.value->NCTOPLC.ACTPOS);
      go(data__, kRunning);
      break;
    case kRunning:
      running(data__);
      break;
    case kSuccess:
      if (const LREAL h = b.AXIS_Z.value->NCTOPLC.ACTHEIGHT; std::isfinite(h)) ZSET(G_NNCCALIBRATEHEIGHT, h);
      zaxis_acknowledge(data__, kM128Calibrate);
      ZSET(G_BZCALIBRATEDONE, true);
      ZSET(G_BISCAL, true);
      plc_set_member(b.CALOFZTOSAVE.ENABLE, 1);
      SSA_body__(&b.CALOFZTOSAVE);
      ZSET(G_NCALSTATUS, INT{0});
      go(data__, kIdle);
      break;
    case kStop:
      stopping(data__, false);
      break;
    case kTorqueStop:
      stopping(data__, true);
      break;
    case kWaitLift:
      // The lift's reply, or the lift refused or ended without it (its own stop on a pause or a
      // program stop included), ends the wait.
      if (zaxis_lift_wait(data__, ZG(G_BZTOUCHPANELAUTOLIFTEXCUT) != 0) != ZLift::kWaiting) go(data__, kIdle);
      break;
    default:
      break;
  }

  // 5.-6.
  height(data__);
  if (ZG(G_BPLCRESETBUFFER)) {
    go(data__, kIdle);
    ZSET(G_NCALSTATUS, INT{0});
    zaxis_acknowledge(data__, kM128Calibrate);
    ZIN(FBZAXISCAL, EXECUTE, 0);
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
  }

  // 7.-11. The sensor checks, the nozzle-change test between the line alarm and the dead sensor; the
  // reading counts as too high only outside a calibration.
  zaxis_line_alarm(data__, ZG(G_NCALSTATUS) == 0);
  FB_NOZZLEREPLACETEST_body__(&b.FBNOZZLEREPALCETEST);
  zaxis_dead_sensor(data__);
  zaxis_descent_checks(data__, 100, b.FZAXISHEIGHTDELT.value);
  zaxis_sensor_history(data__, ZG(G_NIZSENSORVALUE));
}

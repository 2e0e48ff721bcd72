// The cutting head: its cooling and the supervision of its gas pressure.
#include <cmath>

#include "plc/program/gas/gas_blocks.h"

namespace {

// Switches the head's cooling with a run-on time and watches the head pressure through a small
// state machine. A gas request starts the opening phase, whose end is judged once; after that a
// pressure that stays too low for a set time alarms. Both blocks read G_NOUPWMDUTY, which the
// cooling block also clears. The alarms are latched in globals and the machine then rests until
// the gas request falls and rises again.
constexpr LREAL LASER_CHECK_SHARE = 0.3;  // the pressure limit's share below which a pulsing laser alarms

enum : INT { BARO_OFF = 0, BARO_OPENING = 10, BARO_PROCESS = 20, BARO_NEW_REQUEST = 30, BARO_ALARM = 40 };

}  // namespace

// --- FB_CUTHEADCOOL ---

void FB_CUTHEADCOOL_init__(FB_CUTHEADCOOL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BCUTHEADCOOLENABLE, 0, retain);
  plc_init_member(data__->FCUTHEADCOOLCLOSETIME, 0.0, retain);
  TOF_init__(&data__->TOF_CUTHEADCOOL, retain);
  F_TRIG_init__(&data__->FTRIGDOT, retain);
  PLC_BIND_GLOBAL(G_BM162M101, retain);
  PLC_BIND_GLOBAL(G_BCUTHEADCOOLENABLE, retain);
  PLC_BIND_GLOBAL(G_FCUTHEADCOOLCLOSETIME, retain);
  PLC_BIND_GLOBAL(G_BLASERDOTENABLE, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_BOCUTHEADCOOL, retain);
}

void FB_CUTHEADCOOL_body__(FB_CUTHEADCOOL* data__) {
  if (!plc_block_runs(data__)) return;
  if (!PLC_GLOBAL(G_BM162M101)) {
    // Enable and run-on time follow the globals only while G_BM162M101 is FALSE; while it is TRUE
    // the last copies stay in force.
    plc_set_member(data__->BCUTHEADCOOLENABLE, PLC_GLOBAL(G_BCUTHEADCOOLENABLE));
    plc_set_member(data__->FCUTHEADCOOLCLOSETIME, PLC_GLOBAL(G_FCUTHEADCOOLCLOSETIME));
  }
  const bool dot = PLC_GLOBAL(G_BLASERDOTENABLE);
  if (plc_ftrig(data__->FTRIGDOT, dot)) PLC_WRITE_GLOBAL(G_NOUPWMDUTY, UDINT{0});
  TOF& runon = data__->TOF_CUTHEADCOOL;
  // Running the timer with IN and PT at 0 ends a run-on still in progress, so no remainder
  // switches the cooling back on once this branch is left.
  if (!data__->BCUTHEADCOOLENABLE.value || dot) {
    PLC_WRITE_GLOBAL(G_BOCUTHEADCOOL, 0);
    plc_set_member(runon.IN, 0);
    plc_set_member(runon.PT, TIME{0, 0});
    TOF_body__(&runon);
    return;
  }
  // Cooling starts at once with either signal and runs on for the close time after both are gone.
  plc_set_member(runon.IN, PLC_GLOBAL(G_NOUPWMDUTY) != 0 || PLC_GLOBAL(G_BLASERCUTTINGENABLE));
  plc_set_member(runon.PT, __real_to_time(data__->FCUTHEADCOOLCLOSETIME.value));
  TOF_body__(&runon);
  PLC_WRITE_GLOBAL(G_BOCUTHEADCOOL, runon.Q.value);
}

// --- FB_BAROCEPTOR ---

void FB_BAROCEPTOR_init__(FB_BAROCEPTOR* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  // Deviations of 0 demand the full request until other values are written.
  plc_init_member(data__->OPENGASDEVIATION, 0.0, retain);
  plc_init_member(data__->PROCESSALLOWABLEDEVIATION, 0.0, retain);
  plc_init_member(data__->OPENGASTIME, 0, retain);
  plc_init_member(data__->DURATIONTIME, 0, retain);
  plc_init_member(data__->BAROCEPTORSTATE, BARO_OFF, retain);
  plc_init_member(data__->NQUARNCUTGASPRESSURESETLAST, 0.0, retain);
  TON_init__(&data__->TON1, retain);
  TON_init__(&data__->TON2, retain);
  TON_init__(&data__->TON3, retain);
  R_TRIG_init__(&data__->RRG_GASENABLE, retain);
  PLC_BIND_GLOBAL(G_BBAROCEPTORENABLE, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_UGAS_TYPE, retain);
  PLC_BIND_GLOBAL(G_DAIR_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DOXYGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_DNITOGEN_PRESSURE, retain);
  PLC_BIND_GLOBAL(G_NQUARNCUTGASPRESSURESET, retain);
  PLC_BIND_GLOBAL(G_NQUARNCUTGASPRESSUREACT, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_BLASERPOWERONHMI, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BBAROCEPTORALARM1, retain);
  PLC_BIND_GLOBAL(G_BBAROCEPTORALARM2, retain);
  PLC_BIND_GLOBAL(G_BBAROCEPTORALARM3, retain);
}

namespace {

// The share of the request a pressure must reach, from a deviation in percent set by the panel; a
// deviation that is not a number allows none.
LREAL allowed_share(LREAL deviation_percent) {
  // A deviation of 10 gives 0.9, so a request of 12 needs at least 10.8.
  return std::isfinite(deviation_percent) ? 1.0 - deviation_percent / 100.0 : 1.0;
}

// Clears the flags only; BAROCEPTORSTATE is left to the caller.
void clear_alarms(FB_BAROCEPTOR* data__) {
  PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM1, 0);
  PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM2, 0);
  PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM3, 0);
}

// The pulsing laser with far too little pressure: alarm 3, latched.
bool laser_check(FB_BAROCEPTOR* data__, LREAL share, LREAL set, LREAL actual) {
  // With a share of 0.9 and a request of 10, the alarm comes below 2.7, without any delay.
  if (PLC_GLOBAL(G_NOUPWMDUTY) != 0 && actual < share * set * LASER_CHECK_SHARE && PLC_GLOBAL(G_BLASERPOWERONHMI)) {
    PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM3, 1);
    plc_set_member(data__->BAROCEPTORSTATE, BARO_ALARM);
    return true;
  }
  return false;
}

}  // namespace

void FB_BAROCEPTOR_body__(FB_BAROCEPTOR* data__) {
  if (!plc_block_runs(data__)) return;
  // State, timers and edge memory freeze here, so a gas request that rises while disabled is still
  // seen as an edge on enabling.
  if (!PLC_GLOBAL(G_BBAROCEPTORENABLE)) {
    clear_alarms(data__);
    return;
  }
  const bool gas = PLC_GLOBAL(G_BGAS_ENABLE);
  if (plc_rtrig(data__->RRG_GASENABLE, gas)) {
    plc_ton_reset(data__->TON1);
    plc_ton_reset(data__->TON2);
    plc_ton_reset(data__->TON3);
    // The global still holds the previous request, as the switch below has not run yet. If it was
    // 6 and the new one is 10, this scan ends in BARO_NEW_REQUEST, the next returns to
    // BARO_OPENING and the opening time counts from the third.
    plc_set_member(data__->NQUARNCUTGASPRESSURESETLAST, PLC_GLOBAL(G_NQUARNCUTGASPRESSURESET));
    plc_set_member(data__->BAROCEPTORSTATE, BARO_OPENING);
  }
  if (!gas) {
    clear_alarms(data__);
    plc_set_member(data__->BAROCEPTORSTATE, BARO_OFF);
  }
  switch (PLC_GLOBAL(G_UGAS_TYPE)) {
    case 2:
      PLC_WRITE_GLOBAL(G_NQUARNCUTGASPRESSURESET, PLC_GLOBAL(G_DNITOGEN_PRESSURE));
      break;
    case 1:
      PLC_WRITE_GLOBAL(G_NQUARNCUTGASPRESSURESET, PLC_GLOBAL(G_DOXYGEN_PRESSURE));
      break;
    case 0:
      PLC_WRITE_GLOBAL(G_NQUARNCUTGASPRESSURESET, PLC_GLOBAL(G_DAIR_PRESSURE));
      break;
    // A type without a valve keeps the previous set pressure.
    default:
      break;
  }
  const LREAL set = PLC_GLOBAL(G_NQUARNCUTGASPRESSURESET);
  const LREAL actual = PLC_GLOBAL(G_NQUARNCUTGASPRESSUREACT);
  const LREAL d1 = allowed_share(data__->OPENGASDEVIATION.value);
  const LREAL d2 = allowed_share(data__->PROCESSALLOWABLEDEVIATION.value);
  // Exact comparison is enough, since the last value is a plain copy. NaN differs even from
  // itself, but the check below has moved such a request to BARO_ALARM before this flag is used.
  const bool new_request = set != data__->NQUARNCUTGASPRESSURESETLAST.value;

  // A head pressure or a request that is not a number is a failed sensor (or request): it would pass
  // every comparison, so it raises the alarm of the phase at once.
  const INT phase = data__->BAROCEPTORSTATE.value;
  if ((phase == BARO_OPENING || phase == BARO_PROCESS || phase == BARO_NEW_REQUEST) &&
      !(std::isfinite(set) && std::isfinite(actual))) {
    plc_ton_reset(data__->TON1);
    plc_ton_reset(data__->TON2);
    plc_ton_reset(data__->TON3);
    if (phase == BARO_PROCESS) {
      PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM2, 1);
    } else {
      PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM1, 1);
    }
    plc_set_member(data__->BAROCEPTORSTATE, BARO_ALARM);
  }

  // Reads the member again instead of phase, so an alarm raised just above falls to default in
  // this scan.
  switch (data__->BAROCEPTORSTATE.value) {
    case BARO_OPENING:
      // Low pressure is tolerated until OPENGASTIME has passed, then judged once. With a request
      // of 10 and a deviation of 10, 8.9 alarms and 9.0 moves on to BARO_PROCESS.
      if (plc_ton(data__->TON1, true, plc_ms(data__->OPENGASTIME.value))) {
        if (actual < d1 * set) {
          PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM1, 1);
          plc_set_member(data__->BAROCEPTORSTATE, BARO_ALARM);
        } else {
          plc_set_member(data__->BAROCEPTORSTATE, BARO_PROCESS);
        }
        plc_ton_reset(data__->TON1);
        plc_ton_reset(data__->TON3);
      }
      // Also runs in the scan in which the opening time ends, so it can replace a BARO_PROCESS
      // just set with BARO_ALARM.
      if (laser_check(data__, d1, set, actual)) {
        plc_ton_reset(data__->TON1);
        plc_ton_reset(data__->TON3);
      }
      // Comes last so that a changed request overrides the state chosen above, which judged the
      // pressure against a request only just set.
      if (new_request) {
        plc_ton_reset(data__->TON1);
        plc_ton_reset(data__->TON3);
        plc_set_member(data__->BAROCEPTORSTATE, BARO_NEW_REQUEST);
      }
      break;
    case BARO_PROCESS:
      // The pressure must stay low for the whole DURATIONTIME; a single scan at or above the limit
      // restarts the count.
      if (plc_ton(data__->TON2, actual < d2 * set, plc_ms(data__->DURATIONTIME.value))) {
        plc_ton_reset(data__->TON2);
        PLC_WRITE_GLOBAL(G_BBAROCEPTORALARM2, 1);
        plc_set_member(data__->BAROCEPTORSTATE, BARO_ALARM);
      }
      if (laser_check(data__, d2, set, actual)) plc_ton_reset(data__->TON2);
      if (new_request) {
        plc_ton_reset(data__->TON2);
        plc_set_member(data__->BAROCEPTORSTATE, BARO_NEW_REQUEST);
      }
      break;
    // One scan with the timers at zero gives the new request its full opening time. A further
    // change in this scan needs no test, because opening starts with the newest value.
    case BARO_NEW_REQUEST:
      plc_ton_reset(data__->TON1);
      plc_ton_reset(data__->TON2);
      plc_ton_reset(data__->TON3);
      plc_set_member(data__->BAROCEPTORSTATE, BARO_OPENING);
      break;
    default:
      break;
  }
  // Placed after the switch, so a reset also clears an alarm raised in this scan. The state stays
  // BARO_ALARM, so the alarm does not return by itself.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) clear_alarms(data__);
  // Stored only after new_request was used, and with the gas off too.
  plc_set_member(data__->NQUARNCUTGASPRESSURESETLAST, set);
}

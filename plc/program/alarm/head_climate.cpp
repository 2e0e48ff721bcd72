/*
 * Turns the temperatures of one cutting head into alarm numbers and measured values in the shared
 * alarm array. Each run of the block makes four checks in turn: optics against their limits, their
 * rise above the cavity, their rise speed over a timed window, and the dew point against the
 * optics. The checks write separate slots, so none needs another's result. Three constant tables
 * pair slots with block members, and the checks loop over them. The timers, the window's start
 * temperatures and the rise-speed state carry over between scans, so the same instance has to be
 * run again and again.
 */
#include "plc/program/alarm/head_climate.h"

#include <cmath>

#include "plc/interface/iec_std_functions.h"
#include "plc/program/alarm/alarm_rows.h"

namespace {

using Block = FB_BSKEQUARNALARM;
using IntRef = __IEC_INT_p Block::*;

// Off-delay of the stop numbers and of the dew-point alarm, as seconds and nanoseconds.
constexpr TIME kHold{1, 0};
constexpr TIME kWindow{1, 0};

INT value(const Block* data__, IntRef r) { return plc_read(data__->*r); }
// The flags are fetched at the moment of the store, so a force set since the last scan is
// respected.
void write(Block* data__, IntRef r, IEC_BYTE (*flags)(), INT v) { plc_guarded_store(data__->*r, flags(), v); }
bool may_write_table(const Block* data__) { return plc_ref_writable(data__->G_ALARM, __GET_GLOBALFLAGS_G_ALARM()); }
void slot(Block* data__, int k, INT number) { plc_set_alarm_slot(data__, k, number); }
// The value array is written directly, without plc_set_alarm_slot, so the force rule has to be
// checked here by hand.
void slot_value(Block* data__, int k, REAL v) {
  if (may_write_table(data__)) data__->G_ALARM.value->ALARMVALUEARRAY[k] = v;
}

// Expands to two initialisers, the member and its flags function, so a struct that uses it needs
// those two fields side by side in this order.
#define INT_GLOBAL(name) &Block::name, &__GET_GLOBALFLAGS_##name

// Slots 308 to 311: an optic above its limit, the temperature / 100 as the value.
struct OpticLimit {
  int16_t slot;
  INT number;
  IntRef temperature;
  // The three lens rows share one limit; the cavity has its own.
  IntRef limit;
  bool cavity;  // enabled while G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K is FALSE, the others by the lens enable
};
constexpr OpticLimit kLimits[] = {
    {308, 1081, &Block::G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, &Block::G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER, false},
    {309, 1082, &Block::G_NIBS12KFOCUSLENSTEMPERATURE, &Block::G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER, false},
    {310, 1083, &Block::G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER, &Block::G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER, false},
    {311, 1084, &Block::G_NIBS12KCAVITYTEMPERATURE, &Block::G_NIBSKECAVITYTIPSTEMPER, true},
};

// Slots 318 to 320: an optic's rise above the cavity.
struct OpticRise {
  int16_t slot;
  IntRef temperature;
  IntRef rise;
  IEC_BYTE (*rise_flags)();
  // Each row needs its own timer, because the off-delay is tracked per optic.
  TOF Block::*timer;
  // `stop` is shown above the upper limit and `warning` above the lower one; only one of them can
  // stand in the slot.
  INT stop;
  INT warning;
};
constexpr OpticRise kRises[] = {
    {318, &Block::G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, INT_GLOBAL(G_NTOPPROTECTIVEWINDOWTEMPERRISE),
     &Block::TOFALARM318, 1091, 1092},
    {319, &Block::G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER, INT_GLOBAL(G_NBOTTOMPROTECTIVEWINDOWTEMPERRISE),
     &Block::TOFALARM319, 1093, 1094},
    {320, &Block::G_NIBS12KFOCUSLENSTEMPERATURE, INT_GLOBAL(G_NFOCUSLENSTEMPERATURERISE), &Block::TOFALARM320,
     1095, 1096},
};

// Slots 312 to 314: the rise speed of each optic per window.
struct OpticSpeed {
  int16_t slot;
  INT number;
  IntRef temperature;
  // The temperature at the start of the window, kept in the instance until the evaluation.
  __IEC_INT_t Block::*stored;
  IntRef speed;
  IEC_BYTE (*speed_flags)();
};
constexpr OpticSpeed kSpeeds[] = {
    {312, 1085, &Block::G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, &Block::NBS12KTOPPROTECTIVEWINDOWTEMPER_100,
     INT_GLOBAL(G_NTOPPROTECTIVEWINDOWTEMPERRISESPEED)},
    {313, 1086, &Block::G_NIBS12KFOCUSLENSTEMPERATURE, &Block::NBS12KFOCUSLENSTEMPERATURE_100,
     INT_GLOBAL(G_NFOCUSLENSTEMPERATURERISESPEED)},
    {314, 1087, &Block::G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER, &Block::NBS12KBOTTOMPROTECTIVEWINDOWTEMPER_100,
     INT_GLOBAL(G_NBOTTOMPROTECTIVEWINDOWTEMPERRISESPEED)},
};

// A temperature equal to its limit raises nothing. When the alarm ends only the number goes to 0;
// the last value stays in the value array. A reading of 4550 over a limit of 4500 shows as 45.5.
void optic_limits(Block* data__) {
  const bool lens_enable = PLC_GLOBAL(G_BBSKEPROTECTLENSTEMPERALARMENABLE);
  const bool cavity_enable = !PLC_GLOBAL(G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K);
  for (const OpticLimit& r : kLimits) {
    const INT t = value(data__, r.temperature);
    if (t > value(data__, r.limit) && (r.cavity ? cavity_enable : lens_enable)) {
      slot(data__, r.slot, r.number);
      slot_value(data__, r.slot, static_cast<REAL>(t) / 100.0f);
    } else {
      slot(data__, r.slot, 0);
    }
  }
}

// The rise is computed wide and shown saturated to the INT range; a rise beyond the range upward (an
// optic far above a cavity that reads "no sensor") raises the stop alarm whatever the limit.
void optic_rises(Block* data__) {
  const bool enable = PLC_GLOBAL(G_BBSKEPROTECTLENSTEMPERALARMENABLE);
  const INT cavity = PLC_GLOBAL(G_NIBS12KCAVITYTEMPERATURE);
  for (const OpticRise& r : kRises) {
    // Two INT readings can differ by more than an INT holds: 5000 over a cavity of -30000 is
    // 35000, which is stored as 32767.
    const int32_t wide = int32_t{value(data__, r.temperature)} - cavity;
    write(data__, r.rise, r.rise_flags, plc_saturate_int(wide));
    // Read back from the global instead of taken from `wide`, so a forced rise is the one that is
    // compared and shown.
    const INT rise = value(data__, r.rise);
    // The test on `wide` is needed because a saturated rise of 32767 could never exceed a limit of
    // 32767.
    const bool beyond = wide > 32767 || rise > PLC_GLOBAL(G_NIPROTECTIVEWINDOWTEMPERRISEALARM2);
    // The timer runs before the enable is looked at, so it keeps following the rise while the
    // alarms are disabled. After the rise falls back, the stop number stays for the hold time and
    // takes precedence over the warning.
    const bool stop = plc_tof(data__->*r.timer, beyond, kHold);
    INT number = 0;
    if (stop && enable)
      number = r.stop;
    else if (rise > PLC_GLOBAL(G_NIPROTECTIVEWINDOWTEMPERRISEALARM1) && enable)
      number = r.warning;
    slot(data__, r.slot, number);
    if (number != 0) slot_value(data__, r.slot, static_cast<REAL>(rise) * 0.01f);
  }
}

// A state machine that takes at most one step per scan: store the temperatures, wait for the
// window, evaluate, start again. The state is a global, so a value written from elsewhere
// redirects it, and with an unknown value slots 312 to 314 keep what they hold.
void rise_speed(Block* data__) {
  auto set_state = [&](INT s) { PLC_WRITE_GLOBAL(G_NOCHECKTEMPUPSPEEDSATASBSKE, s); };
  switch (PLC_GLOBAL(G_NOCHECKTEMPUPSPEEDSATASBSKE)) {
    case RISE_SPEED_START:
      for (const OpticSpeed& r : kSpeeds) plc_set_member(data__->*r.stored, value(data__, r.temperature));
      plc_set_member(data__->NBS12KCAVITYTEMPERATURE_100, PLC_GLOBAL(G_NIBS12KCAVITYTEMPERATURE));
      // The timer has to start from zero here, or the next state would see the previous window as
      // already elapsed.
      plc_ton_reset(data__->TON_1S);
      set_state(RISE_SPEED_WINDOW);
      break;
    case RISE_SPEED_WINDOW:
      if (plc_ton(data__->TON_1S, true, kWindow)) set_state(RISE_SPEED_EVALUATE);
      break;
    case RISE_SPEED_EVALUATE: {
      // The division drops the fraction towards zero: a rise of 250 gives 2, one of 99 gives 0.
      // The widest difference of two INTs, 65535, gives 655, so the narrowing loses nothing.
      for (const OpticSpeed& r : kSpeeds)
        write(data__, r.speed, r.speed_flags,
              static_cast<INT>((value(data__, r.temperature) - (data__->*r.stored).value) / 100));
      // The panel's limit, rounded, compared unnarrowed: one that is not a number raises the alarm.
      const LREAL limit = std::round(PLC_GLOBAL(G_NPROTECTIVEWINDOWTEMPERUPSPEED));
      const bool enable = PLC_GLOBAL(G_BPROTECTIVEWINDOWTEMPERUPSPEED);
      // These slots are written only in this state, so a number stands until the next window has
      // been evaluated.
      for (const OpticSpeed& r : kSpeeds)
        slot(data__, r.slot, plc_beyond(value(data__, r.speed), limit) && enable ? r.number : 0);
      // The next window takes new start temperatures in the following scan.
      set_state(RISE_SPEED_START);
      break;
    }
    default:
      break;
  }
}

// Condensation is assumed as soon as one of the three optics is colder than the dew point; the
// cavity is not compared. With an offset of 200 and a reading of 1800 the dew point is 2000, so an
// optic at 1990 counts and one at 2000 does not.
void dew_point(Block* data__) {
  // Computed wide and compared before it is narrowed (saturated) into NDEWPOINTTEMPER.
  const int32_t dew = int32_t{PLC_GLOBAL(G_BIDEWPOINTOFFSET)} + PLC_GLOBAL(G_NIBS12KEHUM);
  plc_set_member(data__->NDEWPOINTTEMPER, plc_saturate_int(dew));
  const bool condensing = dew > PLC_GLOBAL(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER) ||
                          dew > PLC_GLOBAL(G_NIBS12KFOCUSLENSTEMPERATURE) ||
                          dew > PLC_GLOBAL(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER);
  // The timer runs whether or not the alarm is enabled, so it must stay outside the condition
  // below.
  const bool shown = plc_tof(data__->TOFALARM347, condensing, kHold);
  slot(data__, 347, shown && PLC_GLOBAL(G_BIDEWPOINTALARMENABLE) == 0 ? 1127 : 0);
}

}  // namespace

// The rise-speed state is only bound here, not set; the stored temperatures get real readings when
// that state passes RISE_SPEED_START.
void FB_BSKEQUARNALARM_init__(FB_BSKEQUARNALARM* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NBS12KTOPPROTECTIVEWINDOWTEMPER_100, 0, retain);
  plc_init_member(data__->NBS12KFOCUSLENSTEMPERATURE_100, 0, retain);
  plc_init_member(data__->NBS12KBOTTOMPROTECTIVEWINDOWTEMPER_100, 0, retain);
  plc_init_member(data__->NBS12KCAVITYTEMPERATURE_100, 0, retain);
  TON_init__(&data__->TON_100MS, retain);
  TON_init__(&data__->TON_1S, retain);
  TOF_init__(&data__->TOFALARM318, retain);
  TOF_init__(&data__->TOFALARM319, retain);
  TOF_init__(&data__->TOFALARM320, retain);
  TOF_init__(&data__->TOFALARM347, retain);
  plc_init_member(data__->NDEWPOINTTEMPER, 0, retain);
  PLC_BIND_GLOBAL(G_NFOCUSLENSTEMPERATURERISE, retain);
  PLC_BIND_GLOBAL(G_NBOTTOMPROTECTIVEWINDOWTEMPERRISE, retain);
  PLC_BIND_GLOBAL(G_NTOPPROTECTIVEWINDOWTEMPERRISESPEED, retain);
  PLC_BIND_GLOBAL(G_NFOCUSLENSTEMPERATURERISESPEED, retain);
  PLC_BIND_GLOBAL(G_NIBS12KBOTTOMPROTECTIVEWINDOWTEMPER, retain);
  PLC_BIND_GLOBAL(G_NIBS12KFOCUSLENSTEMPERATURE, retain);
  PLC_BIND_GLOBAL(G_NTOPPROTECTIVEWINDOWTEMPERRISE, retain);
  PLC_BIND_GLOBAL(G_BIDEWPOINTALARMENABLE, retain);
  PLC_BIND_GLOBAL(G_BBSKEPROTECTLENSTEMPERALARMENABLE, retain);
  PLC_BIND_GLOBAL(G_NIBSKECAVITYTIPSTEMPER, retain);
  PLC_BIND_GLOBAL(G_NIPROTECTIVEWINDOWTEMPERRISEALARM1, retain);
  PLC_BIND_GLOBAL(G_NIBSKEPROTECTIVEWINDOWTIPSTEMPER, retain);
  PLC_BIND_GLOBAL(G_BPROTECTIVEWINDOWTEMPERUPSPEED, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_NIBS12KCAVITYTEMPERATURE, retain);
  PLC_BIND_GLOBAL(G_NIBS12KTOPPROTECTIVEWINDOWTEMPER, retain);
  PLC_BIND_GLOBAL(G_NIBS12KEHUM, retain);
  PLC_BIND_GLOBAL(G_BIDEWPOINTOFFSET, retain);
  PLC_BIND_GLOBAL(G_NPROTECTIVEWINDOWTEMPERUPSPEED, retain);
  PLC_BIND_GLOBAL(G_BCLOSEDCAVITYTEMPERATUREALARM_BS12K, retain);
  PLC_BIND_GLOBAL(G_NBOTTOMPROTECTIVEWINDOWTEMPERRISESPEED, retain);
  PLC_BIND_GLOBAL(G_NIPROTECTIVEWINDOWTEMPERRISEALARM2, retain);
  PLC_BIND_GLOBAL(G_NOCHECKTEMPUPSPEEDSATASBSKE, retain);
}

// In a scan with EN FALSE the slots keep their numbers and no timer is run.
void FB_BSKEQUARNALARM_body__(FB_BSKEQUARNALARM* data__) {
  if (!plc_block_runs(data__)) return;
  optic_limits(data__);
  optic_rises(data__);
  rise_speed(data__);
  dew_point(data__);
}

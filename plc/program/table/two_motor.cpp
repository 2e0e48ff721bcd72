/*
 * Moves two tables between their front and rear ends, one step of a state machine per scan. The
 * control block comes first in a scan: it updates mode, alarms, exchange permission and the stop
 * condition, then either stops everything or calls the motion block. The motion block turns
 * requests into state numbers, steps the high table, then the low table, and last the exchange
 * that coordinates them. States, outputs and handshakes live in PLC globals shared by both blocks,
 * while timers, edge triggers and done flags live in the block instances. State 0 means idle for
 * the tables and for the exchange.
 */
#include "plc/program/table/two_motor.h"

#include <cmath>

#include "plc/program/scan_stops.h"

namespace {

constexpr TIME FIRST_BOOT_DELAY = {3, 0};

// Alarm slots of the two-motor table (ALARMARRAY of G_ALARM).
constexpr int SLOT_NO_IN_PLACE_SENSOR = 293;  // 1066
constexpr int SLOT_BOTH_HIGH_IN_PLACE = 332;  // 1108
constexpr int SLOT_BOTH_LOW_IN_PLACE = 333;   // 1109
constexpr int SLOT_NOT_ENABLED = 334;         // 1110
constexpr int SLOT_FIRST_WAIT = 324;          // 324 to 334: the wait alarms
constexpr int SLOT_FIRST_BOOT = 338;

// Codes 5 and 6 go into the same wait-alarm words as the travel codes 1 to 4 set in run_travel, so
// a word shows only the code written last.
constexpr INT CODE_BOTH_IN_PLACE = 5;
constexpr INT CODE_NOT_ENABLED = 6;

// One table's signals, timers and alarm codes; `other_*` are the other table's in-place sensors.
struct Travel {
  // Front and rear signals are held in pairs so that run_travel can pick one by direction and use
  // the same steps both ways.
  TableSignal front_in, rear_in, front_slow, rear_slow;
  TableSignal out_f, out_r, out_hs, out_ls, brake;
  TableSignal wait_slow, use_slow_alarm, use_in_place_alarm;
  TableSignal front_clamp_done, rear_clamp_done, front_state, rear_state;
  TableSignal other_front_in, other_rear_in;
  // other_state is read only in the idle step, to decide whether the shared handshake may be
  // withdrawn.
  TableWord state, other_state, alarm;
  // The timers and the done flag are references into the block instance. A Travel is rebuilt in
  // every scan, so a copy would lose the elapsed time.
  TON& slow_timer;
  TON& in_place_timer;
  TON& clamp_front_timer;
  TON& clamp_rear_timer;
  TON& brake_timer;
  __IEC_BOOL_t& switch_done;
  TIME slow_time;
};

// Token pasting builds the global names from T, the table itself, and O, the other table, so
// HIGHT, LOW gives the high table and LOW, HIGHT the low one. A1 and A2 are the slow and in-place
// timers, C1 and C2 the front and rear clamp timers. The macro needs a variable named data__ in
// scope.
#define PLC_TRAVEL(T, O, A1, A2, C1, C2, B, DONE)                                                         \
  Travel {                                                                                                \
    TABLE_SIGNAL(G_B##T##TABLEF_INPLACE), TABLE_SIGNAL(G_B##T##TABLER_INPLACE),                           \
        TABLE_SIGNAL(G_B##T##TABLEF_SLOW), TABLE_SIGNAL(G_B##T##TABLER_SLOW), TABLE_SIGNAL(G_BO##T##TABLEF), \
        TABLE_SIGNAL(G_BO##T##TABLER), TABLE_SIGNAL(G_BO##T##TABLE_HS), TABLE_SIGNAL(G_BO##T##TABLELS),   \
        TABLE_SIGNAL(G_BO##T##TABLEBRAKE), TABLE_SIGNAL(G_B##T##WAITSLOWSIGNAL),                          \
        TABLE_SIGNAL(G_B##T##_USESLOWALARM), TABLE_SIGNAL(G_B##T##_USEINPLACEALARM),                      \
        TABLE_SIGNAL(G_B##T##F_CLAMPDONE), TABLE_SIGNAL(G_B##T##R_CLAMPDONE),                             \
        TABLE_SIGNAL(G_B##T##FCYLINDERSTATE), TABLE_SIGNAL(G_B##T##RCYLINDERSTATE),                       \
        TABLE_SIGNAL(G_B##O##TABLEF_INPLACE), TABLE_SIGNAL(G_B##O##TABLER_INPLACE),                       \
        TABLE_WORD(G_N##T##TBLESTATE), TABLE_WORD(G_N##O##TBLESTATE), TABLE_WORD(G_N##T##WAITALARM),      \
        data__->A1, data__->A2, data__->C1, data__->C2, data__->B, data__->DONE,                          \
        PLC_GLOBAL(G_T##T##WAITSLOWTIME)                                                                  \
  }

// The exchange permission, then the XY back-load handshake when it is configured; true when both
// are through.
bool back_load_ready(FB_2MOTORHESWITCH* data__) {
  // Does not block: the callers stay in their waiting step and ask again in the next scan, with no
  // time limit here.
  if (!PLC_GLOBAL(G_BOEXCHANGEPERMIS)) return false;
  if (!PLC_GLOBAL(G_BXYBACKLOADPOSCHECK)) return true;
  // The request is written again in each scan until the answer comes, so it stays raised while the
  // HMI works.
  PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, 1);
  if (!PLC_GLOBAL(G_BXYBACKLOADPOSDONESTATUSTOPLC)) return false;
  // Request and answer are both cleared, so one answer serves one caller. When both tables wait,
  // the high table is stepped first and takes it; the low table then raises the request again and
  // needs a second answer.
  PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, 0);
  PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSDONESTATUSTOPLC, 0);
  return true;
}

// Leaves the brake output alone: a table that arrives keeps its brake released until the clamp
// delay has passed, and callers that want the brake applied clear it themselves.
void motors_off(const Travel& t) {
  t.out_hs.set(false);
  t.out_ls.set(false);
  t.out_f.set(false);
  t.out_r.set(false);
}

// One step of a table's sequence. Forward states 10 to 90, backward 100 to 180.
void run_travel(FB_2MOTORHESWITCH* data__, const Travel& t, bool automatic) {
  // The state is read once, so a step that writes a new state takes effect in the next scan and no
  // two steps run in one call.
  const INT state = t.state.get();
  const bool forward = state < 100;
  const TableSignal& in_place = forward ? t.front_in : t.rear_in;
  const TableSignal& slow_sensor = forward ? t.front_slow : t.rear_slow;
  // Codes 1 and 2 report a missing slow or in-place signal on the way forward, 3 and 4 the same on
  // the way back.
  const INT code_slow = forward ? 1 : 3, code_in_place = forward ? 2 : 4;
  const INT base = forward ? 0 : 90;  // 10 -> 100, 20 -> 110, ... on the way back
  switch (state) {
    case 0:
      // A step that gives up only writes state 0; the outputs drop here, when the idle step runs
      // in the next scan. Repeating the resets in every idle scan makes each travel start with its
      // timers at zero.
      motors_off(t);
      t.brake.set(false);
      plc_ton_reset(t.slow_timer);
      plc_ton_reset(t.in_place_timer);
      plc_ton_reset(t.clamp_front_timer);
      plc_ton_reset(t.clamp_rear_timer);
      // The handshake belongs to a running sequence: an idle table clears it only while nothing
      // else runs, so it does not withdraw the other table's or the exchange's request.
      if (t.other_state.get() == 0 && PLC_GLOBAL(G_NAUTOSWITCHSTATE) == 0) {
        PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, 0);
        PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSDONESTATUSTOPLC, 0);
      }
      break;
    case 10:
    case 100:
      // Each table waits for the permission itself, even when the exchange has already passed the
      // same check in its step 10.
      if (back_load_ready(data__)) t.state.set(base + 20);
      break;
    case 20:
    case 110:
      // A table already at its target end skips brake and motor and goes straight to clamping. In
      // state 110 with the rear sensor on, the next state is 90 + 80 = 170.
      t.state.set(in_place.get() ? base + 80 : base + 30);
      break;
    case 30:
    case 120: {
      // The idle step does not reset this timer, so a sequence stopped during the brake delay
      // could otherwise hand its elapsed time to the next one.
      plc_ton_reset(t.brake_timer);
      // In automatic mode a table must stand at the opposite end before it leaves, so forward
      // needs the rear sensor. In manual mode it may start from any point between the ends.
      const TableSignal& start_end = forward ? t.rear_in : t.front_in;
      if (automatic && !start_end.get()) {
        // The sequence ends without the done flag. run_exchange sees state 0 with the flag clear
        // in the same scan and gives up the exchange.
        PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 1);
        t.state.set(0);
      } else {
        t.state.set(base + 40);
      }
      break;
    }
    case 40:
    case 130: {
      // All four cylinders are told to open, those of the other table too, whichever table is
      // about to move. The command is repeated in each scan of this step.
      for (const TableSignal& s : {TABLE_SIGNAL(G_BHIGHTFCYLINDERSTATE), TABLE_SIGNAL(G_BHIGHTRCYLINDERSTATE),
                                   TABLE_SIGNAL(G_BLOWFCYLINDERSTATE), TABLE_SIGNAL(G_BLOWRCYLINDERSTATE)})
        s.set(false);
      const bool loose = PLC_GLOBAL(G_BHIGHTF_LOOSEDONE) && PLC_GLOBAL(G_BHIGHTR_LOOSEDONE) &&
                         PLC_GLOBAL(G_BLOWF_LOOSEDONE) && PLC_GLOBAL(G_BLOWR_LOOSEDONE);
      // The brake is released only after all four cylinders report loose, and the motor starts
      // only after the brake delay. If one report is missing the table stays here with its motor
      // off.
      if (loose) {
        t.brake.set(true);
        if (plc_ton(t.brake_timer, true, PLC_GLOBAL(G_DTABLEBRAKEDELAY))) {
          plc_ton_reset(t.brake_timer);
          t.state.set(base + 50);
        }
      }
      break;
    }
    case 50:
    case 140:
      // High speed is used only outside the slow zone, and in manual mode only if the slow range
      // is configured as valid there. Otherwise the whole travel runs at low speed. The two speed
      // outputs are written as opposites, so they are not on together.
      if (automatic || PLC_GLOBAL(G_BSLOWRANGEALAWYSVAILD)) {
        t.out_hs.set(!slow_sensor.get());
        t.out_ls.set(slow_sensor.get());
      } else {
        t.out_hs.set(false);
        t.out_ls.set(true);
      }
      t.out_f.set(forward);
      t.out_r.set(!forward);
      t.state.set(base + 60);
      break;
    case 60:
    case 150: {
      const TableSignal& out = forward ? t.out_f : t.out_r;
      out.set(true);
      // The slow timer is called at the end of this step, so its output is the one from the
      // previous scan. The in-place timer has already been called in this scan by the block body.
      const bool slow_due = t.slow_timer.Q.value != 0, arrival_due = t.in_place_timer.Q.value != 0;
      // The in-place sensor and the timeout also switch to low speed, so a slow sensor that never
      // comes on does not keep the table at high speed.
      if (slow_sensor.get() || in_place.get() || slow_due) {
        t.out_hs.set(false);
        t.out_ls.set(true);
        t.state.set(base + 70);
      }
      // These checks come after the normal transition on purpose, since the last write to the
      // state wins. In state 150 with the slow time over and its alarm in use, 160 is written
      // first, then code 3 and state 0.
      if (slow_due && t.use_slow_alarm.get()) {
        t.alarm.set(code_slow);
        t.state.set(0);
      }
      if (arrival_due) {
        if (t.use_in_place_alarm.get()) {
          t.alarm.set(code_in_place);
          t.state.set(0);
        } else {
          // With the in-place alarm not in use, the elapsed time itself moves the sequence on.
          // Step 70 sees the same timer output in the next scan and switches the motor off.
          t.state.set(base + 70);
        }
      }
      // Counts only while the direction output is on and the wait signal is set; an input that
      // goes false restarts the time.
      plc_ton(t.slow_timer, out.get() && t.wait_slow.get(), t.slow_time);
      break;
    }
    case 70:
    case 160: {
      const bool arrival_due = t.in_place_timer.Q.value != 0;
      // The motor stops on the sensor or on the timeout. Without the alarm, a timeout leads on to
      // the clamp step just like an arrival.
      if (in_place.get() || arrival_due) {
        motors_off(t);
        t.state.set(base + 80);
      }
      // Overrides the state 80 or 170 written above. When sensor and timeout come in the same
      // scan, the alarm wins.
      if (arrival_due && t.use_in_place_alarm.get()) {
        t.alarm.set(code_in_place);
        t.state.set(0);
      }
      break;
    }
    case 80:
    case 170: {
      TON& timer = forward ? t.clamp_front_timer : t.clamp_rear_timer;
      const TIME delay = forward ? PLC_GLOBAL(G_TTABLEF_DELAYCLAMPTIME) : PLC_GLOBAL(G_TTABLER_DELAYCLAMPTIME);
      // The delay gives the table time to settle after the motor is off. The step calls its timer
      // in every scan, and the output stays on once the delay is over.
      if (plc_ton(timer, true, delay)) {
        // A cylinder clamps only while the other table is at the opposite end.
        (forward ? t.front_state : t.rear_state).set((forward ? t.other_rear_in : t.other_front_in).get());
        // The brake is applied once the delay is over, without waiting for the clamp report. The
        // cylinder command is refreshed each scan, so if the other table arrives later the clamp
        // still closes, and only its report ends the step.
        t.brake.set(false);
        if ((forward ? t.front_clamp_done : t.rear_clamp_done).get()) t.state.set(base + 90);
      }
      break;
    }
    case 90:
    case 180:
      // The done flag is for the exchange only. Manual travels run with the exchange state at 0
      // and leave it alone.
      if (PLC_GLOBAL(G_NAUTOSWITCHSTATE) != 0) plc_set_member(t.switch_done, 1);
      t.state.set(0);
      break;
    default:
      break;
  }
}

// The automatic exchange given up: a table sequence ended without its done flag, so the other one
// would wait for it for ever. Both tables stop (motors off, brakes applied; the machine lock follows
// the states), and an alarm shows it: the table's own code, or else the in-place alarm.
void abort_exchange(FB_2MOTORHESWITCH* data__, const Travel& high, const Travel& low) {
  // Exchange and tables go to 0 together, so the machine lock, which follows these states, can
  // drop in the next scan.
  PLC_WRITE_GLOBAL(G_NAUTOSWITCHSTATE, 0);
  for (const Travel* t : {&high, &low}) {
    t->state.set(0);
    motors_off(*t);
    t->brake.set(false);
  }
  // A code left in either table's alarm word counts as the reason shown, so the in-place alarm is
  // added only when both words are 0.
  if (high.alarm.get() == 0 && low.alarm.get() == 0 && !PLC_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM))
    PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 1);
}

// Must run after both run_travel calls: it judges a table by its state and its done flag together,
// and both are written there. It starts the tables by writing their first states and then only
// watches them.
void run_exchange(FB_2MOTORHESWITCH* data__, const Travel& high_table, const Travel& low_table) {
  const TableWord exchange = TABLE_WORD(G_NAUTOSWITCHSTATE);
  const TableWord high = TABLE_WORD(G_NHIGHTTBLESTATE), low = TABLE_WORD(G_NLOWTBLESTATE);
  const bool hf = PLC_GLOBAL(G_BHIGHTTABLEF_INPLACE) != 0, hr = PLC_GLOBAL(G_BHIGHTTABLER_INPLACE) != 0;
  const bool lf = PLC_GLOBAL(G_BLOWTABLEF_INPLACE) != 0, lr = PLC_GLOBAL(G_BLOWTABLER_INPLACE) != 0;
  const bool high_done = data__->BHIGHTTABLESWITCHDONE.value != 0, low_done = data__->BLOWTABLESWITCHDONE.value != 0;
  switch (exchange.get()) {
    case 0:
      // The flags stay set in the scan that ends an exchange and are cleared here in the idle
      // step. A flag left over from an earlier run would make a table look finished before it had
      // moved.
      plc_set_member(data__->BHIGHTTABLESWITCHDONE, 0);
      plc_set_member(data__->BLOWTABLESWITCHDONE, 0);
      break;
    case 10:
      if (back_load_ready(data__)) exchange.set(20);
      break;
    case 20:
      // The table at the front decides the direction. High at the front and low not gives 100, the
      // reverse gives 200, neither gives 300, and both at the front ends the exchange without
      // motion.
      exchange.set(hf && lf ? 0 : hf ? 100 : lf ? 200 : 300);
      break;
    case 100:  // high table back, low table forward
      // The low table must really be at the rear; a table somewhere between the ends ends the
      // exchange before any motor starts.
      if (lr) {
        // Both tables get their waiting steps, 100 and 10, so each still checks the permission
        // before it moves.
        high.set(100);
        low.set(10);
        exchange.set(110);
      } else {
        exchange.set(0);
      }
      break;
    case 200:  // high table forward, low table back
      if (hr) {
        high.set(10);
        low.set(100);
        exchange.set(210);
      } else {
        exchange.set(0);
      }
      break;
    case 300:  // both at the rear: only the high table comes forward
      if (hr && lr) {
        // The low table is not started, so step 310 waits for the high table's flag alone.
        high.set(10);
        exchange.set(310);
      } else {
        exchange.set(0);
      }
      break;
    case 110:
    case 210:
      // State 0 alone does not mean failure. If the high table finishes first it has state 0 with
      // its flag set, neither branch applies, and the exchange waits for the low table.
      if (high_done && low_done) {
        PLC_WRITE_GLOBAL(G_AUTOSWITCHDONE, 1);
        exchange.set(0);
      } else if ((high.get() == 0 && !high_done) || (low.get() == 0 && !low_done)) {
        abort_exchange(data__, high_table, low_table);
      }
      break;
    case 310:
      if (high_done) {
        PLC_WRITE_GLOBAL(G_AUTOSWITCHDONE, 1);
        exchange.set(0);
      } else if (high.get() == 0) {
        abort_exchange(data__, high_table, low_table);
      }
      break;
    case 400:
      // A request for the high table forward or the low table back becomes a full exchange, but
      // only from the matching start: low at the front, high not. Anything else drops the request.
      exchange.set(lf && !hf ? 200 : 0);
      break;
    case 410:
      // The mirror case, for the high table back or the low table forward.
      exchange.set(hf && !lf ? 100 : 0);
      break;
    default:
      break;
  }
}

}  // namespace

// Called from the control block's init, which holds this block as a member. Has to run before the
// first scan, since the body uses the bindings made here.
void FB_2MOTORHESWITCH_init__(FB_2MOTORHESWITCH* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (R_TRIG* e : {&data__->R_TRRIGER_HIGTH_F, &data__->R_TRRIGER_LOW_F, &data__->R_TRRIGER_HIGHT_R,
                    &data__->R_TRRIGER_LOW_R, &data__->R_TRRIGER_AUTOSWITCH})
    R_TRIG_init__(e, retain);
  for (TON* t : {&data__->TON_ALARM1, &data__->TON_ALARM2, &data__->TON_ALARM3, &data__->TON_ALARM4,
                 &data__->TON_DELAYCLAMP1, &data__->TON_DELAYCLAMP2, &data__->TON_DELAYCLAMP3,
                 &data__->TON_DELAYCLAMP4, &data__->TON_BRAKEDELAY, &data__->TON_BRAKEDELAY2})
    TON_init__(t, retain);
  plc_init_member(data__->NBUTTONNUM, 0, retain);
  plc_init_member(data__->BLOWTABLESWITCHDONE, 0, retain);
  plc_init_member(data__->BHIGHTTABLESWITCHDONE, 0, retain);
  FB_SWITCHCYLINDER_init__(&data__->CYLINDER, retain);
// Binds one table's globals by the same name pasting as PLC_TRAVEL. A signal added to that macro
// needs a line here too.
#define BIND_TABLE(T)                                \
  PLC_BIND_GLOBAL(G_B##T##TABLEF, retain);           \
  PLC_BIND_GLOBAL(G_B##T##TABLEF_CMD, retain);       \
  PLC_BIND_GLOBAL(G_B##T##TABLER, retain);           \
  PLC_BIND_GLOBAL(G_B##T##TABLER_CMD, retain);       \
  PLC_BIND_GLOBAL(G_B##T##TABLEF_INPLACE, retain);   \
  PLC_BIND_GLOBAL(G_B##T##TABLER_INPLACE, retain);   \
  PLC_BIND_GLOBAL(G_B##T##TABLEF_SLOW, retain);      \
  PLC_BIND_GLOBAL(G_B##T##TABLER_SLOW, retain);      \
  PLC_BIND_GLOBAL(G_BO##T##TABLEF, retain);          \
  PLC_BIND_GLOBAL(G_BO##T##TABLER, retain);          \
  PLC_BIND_GLOBAL(G_BO##T##TABLE_HS, retain);        \
  PLC_BIND_GLOBAL(G_BO##T##TABLELS, retain);         \
  PLC_BIND_GLOBAL(G_BO##T##TABLEBRAKE, retain);      \
  PLC_BIND_GLOBAL(G_B##T##WAITSLOWSIGNAL, retain);   \
  PLC_BIND_GLOBAL(G_B##T##WAITINPLACESIGNAL, retain); \
  PLC_BIND_GLOBAL(G_B##T##_USESLOWALARM, retain);    \
  PLC_BIND_GLOBAL(G_B##T##_USEINPLACEALARM, retain); \
  PLC_BIND_GLOBAL(G_B##T##F_CLAMPDONE, retain);      \
  PLC_BIND_GLOBAL(G_B##T##R_CLAMPDONE, retain);      \
  PLC_BIND_GLOBAL(G_B##T##F_LOOSEDONE, retain);      \
  PLC_BIND_GLOBAL(G_B##T##R_LOOSEDONE, retain);      \
  PLC_BIND_GLOBAL(G_B##T##FCYLINDERSTATE, retain);   \
  PLC_BIND_GLOBAL(G_B##T##RCYLINDERSTATE, retain);   \
  PLC_BIND_GLOBAL(G_N##T##TBLESTATE, retain);        \
  PLC_BIND_GLOBAL(G_N##T##WAITALARM, retain);
  BIND_TABLE(HIGHT)
  BIND_TABLE(LOW)
#undef BIND_TABLE
  PLC_BIND_GLOBAL(G_BTABLEAUTOSWITCH, retain);
  PLC_BIND_GLOBAL(G_BAUTOSWITCH_CMD, retain);
  PLC_BIND_GLOBAL(G_BOTABLEMODEMANUAL, retain);
  PLC_BIND_GLOBAL(G_BSLOWRANGEALAWYSVAILD, retain);
  PLC_BIND_GLOBAL(G_BOEXCHANGEPERMIS, retain);
  PLC_BIND_GLOBAL(G_BXYBACKLOADPOSCHECK, retain);
  PLC_BIND_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, retain);
  PLC_BIND_GLOBAL(G_BXYBACKLOADPOSDONESTATUSTOPLC, retain);
  PLC_BIND_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, retain);
  PLC_BIND_GLOBAL(G_AUTOSWITCHDONE, retain);
  PLC_BIND_GLOBAL(G_NAUTOSWITCHSTATE, retain);
  PLC_BIND_GLOBAL(G_THIGHTWAITSLOWTIME, retain);
  PLC_BIND_GLOBAL(G_THIGHTWAITINPLACETIME, retain);
  PLC_BIND_GLOBAL(G_TLOWWAITSLOWTIME, retain);
  PLC_BIND_GLOBAL(G_TLOWWAITINPLACETIME, retain);
  PLC_BIND_GLOBAL(G_TTABLEF_DELAYCLAMPTIME, retain);
  PLC_BIND_GLOBAL(G_TTABLER_DELAYCLAMPTIME, retain);
  PLC_BIND_GLOBAL(G_DTABLEBRAKEDELAY, retain);
}

// Order matters: requests set the states, each in-place timer is called before its table's step
// reads it, and the exchange comes last to see the results of both tables.
void FB_2MOTORHESWITCH_body__(FB_2MOTORHESWITCH* data__) {
  if (!plc_block_runs(data__)) return;
  FB_SWITCHCYLINDER_body__(&data__->CYLINDER);

  const bool high_f = PLC_GLOBAL(G_BHIGHTTABLEF) || PLC_GLOBAL(G_BHIGHTTABLEF_CMD);
  const bool high_r = PLC_GLOBAL(G_BHIGHTTABLER) || PLC_GLOBAL(G_BHIGHTTABLER_CMD);
  const bool low_f = PLC_GLOBAL(G_BLOWTABLEF) || PLC_GLOBAL(G_BLOWTABLEF_CMD);
  const bool low_r = PLC_GLOBAL(G_BLOWTABLER) || PLC_GLOBAL(G_BLOWTABLER_CMD);
  const bool exchange = PLC_GLOBAL(G_BTABLEAUTOSWITCH) || PLC_GLOBAL(G_BAUTOSWITCH_CMD);
  // Counts inputs, not requests. A button and the HMI command for the same motion count as two,
  // and then neither is accepted as a new edge.
  const int pressed = (PLC_GLOBAL(G_BHIGHTTABLEF) != 0) + (PLC_GLOBAL(G_BHIGHTTABLEF_CMD) != 0) +
                      (PLC_GLOBAL(G_BHIGHTTABLER) != 0) + (PLC_GLOBAL(G_BHIGHTTABLER_CMD) != 0) +
                      (PLC_GLOBAL(G_BLOWTABLEF) != 0) + (PLC_GLOBAL(G_BLOWTABLEF_CMD) != 0) +
                      (PLC_GLOBAL(G_BLOWTABLER) != 0) + (PLC_GLOBAL(G_BLOWTABLER_CMD) != 0) +
                      (PLC_GLOBAL(G_BTABLEAUTOSWITCH) != 0) + (PLC_GLOBAL(G_BAUTOSWITCH_CMD) != 0);
  plc_set_member(data__->NBUTTONNUM, pressed);
  const bool only = pressed == 1;
  // The trigger must stand on the left of the && so that it sees the level in every scan. On the
  // right it would be skipped while two inputs are on, and would report an old press as new once
  // the other is released.
  const bool e_high_f = plc_rtrig(data__->R_TRRIGER_HIGTH_F, high_f) && only;
  const bool e_low_f = plc_rtrig(data__->R_TRRIGER_LOW_F, low_f) && only;
  const bool e_high_r = plc_rtrig(data__->R_TRRIGER_HIGHT_R, high_r) && only;
  const bool e_low_r = plc_rtrig(data__->R_TRRIGER_LOW_R, low_r) && only;
  const bool e_exchange = plc_rtrig(data__->R_TRRIGER_AUTOSWITCH, exchange) && only;

  const TableWord high = TABLE_WORD(G_NHIGHTTBLESTATE), low = TABLE_WORD(G_NLOWTBLESTATE);
  const bool manual = PLC_GLOBAL(G_BOTABLEMODEMANUAL) != 0;
  if (!manual) {
    // Requests are taken only while both tables are idle. An exchange still waiting in step 10 has
    // moved no table yet, so a new request replaces it.
    if (high.get() == 0 && low.get() == 0) {
      // High forward and low back lead to the same end position, hence one state for both. With
      // exactly one input on, at most one of these three lines can apply.
      if (e_high_f || e_low_r) PLC_WRITE_GLOBAL(G_NAUTOSWITCHSTATE, 400);
      if (e_high_r || e_low_f) PLC_WRITE_GLOBAL(G_NAUTOSWITCHSTATE, 410);
      if (e_exchange) PLC_WRITE_GLOBAL(G_NAUTOSWITCHSTATE, 10);
    }
  } else {
    // Hold to run, each table on its own two requests (forward 10 to 90, backward 100 to 180): a
    // reversal stops the table first, and a travel stops as soon as its own request is not the one held.
    const INT h = high.get(), l = low.get();
    // Each row pairs a request with its first state and tells whether the present state belongs to
    // it. With h = 120 the backward row is the running one. The ranges split at 100, as in
    // run_travel.
    high.set(table_hold_to_run(h, false,
                               {{high_f, &data__->R_TRRIGER_HIGTH_F, e_high_f, 10, h >= 10 && h < 100},
                                {high_r, &data__->R_TRRIGER_HIGHT_R, e_high_r, 100, h >= 100}}));
    low.set(table_hold_to_run(l, false,
                              {{low_f, &data__->R_TRRIGER_LOW_F, e_low_f, 10, l >= 10 && l < 100},
                               {low_r, &data__->R_TRRIGER_LOW_R, e_low_r, 100, l >= 100}}));
  }

  const Travel high_table = PLC_TRAVEL(HIGHT, LOW, TON_ALARM1, TON_ALARM2, TON_DELAYCLAMP1, TON_DELAYCLAMP2,
                                       TON_BRAKEDELAY, BHIGHTTABLESWITCHDONE);
  const Travel low_table = PLC_TRAVEL(LOW, HIGHT, TON_ALARM3, TON_ALARM4, TON_DELAYCLAMP3, TON_DELAYCLAMP4,
                                      TON_BRAKEDELAY2, BLOWTABLESWITCHDONE);
  // Measures the whole time a direction output is on, fast and slow part together. It uses the
  // outputs left by the previous scan, and the time restarts once the motor is off.
  plc_ton(data__->TON_ALARM2, (PLC_GLOBAL(G_BOHIGHTTABLEF) || PLC_GLOBAL(G_BOHIGHTTABLER)) &&
                                  PLC_GLOBAL(G_BHIGHTWAITINPLACESIGNAL),
          PLC_GLOBAL(G_THIGHTWAITINPLACETIME));
  run_travel(data__, high_table, !manual);
  plc_ton(data__->TON_ALARM4, (PLC_GLOBAL(G_BOLOWTABLEF) || PLC_GLOBAL(G_BOLOWTABLER)) &&
                                  PLC_GLOBAL(G_BLOWWAITINPLACESIGNAL),
          PLC_GLOBAL(G_TLOWWAITINPLACETIME));
  run_travel(data__, low_table, !manual);
  run_exchange(data__, high_table, low_table);
}

// Sets up the control block and the blocks nested in it. The motion block binds its own globals,
// so those used by both blocks are bound once for each.
void FB_2MOTORTABLESWITCHCTRL_init__(FB_2MOTORTABLESWITCHCTRL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_SWITCHCYLINDER_init__(&data__->CYLINDER, retain);
  R_TRIG_init__(&data__->R_BUTTONPRESS, retain);
  plc_init_member(data__->BBUTTONPRESS, 0, retain);
  plc_init_member(data__->NBUTTONNUM, 0, retain);
  FB_2MOTORHESWITCH_init__(&data__->FB2MOTORHESWITCH, retain);
  plc_init_member(data__->BTABLESTOP, 0, retain);
  FB_SWITCHDATE_init__(&data__->FBSWITCHDATA, retain);
  plc_init_member(data__->ITABLEFIRSTSTATE, 0, retain);
  R_TRIG_init__(&data__->RTABLEFIRSTSTATERTRIG, retain);
  TON_init__(&data__->TON1, retain);
  R_TRIG_init__(&data__->R_TRIGER1, retain);
  FB_SWITCHFIRSTBOOT_init__(&data__->FBSWITCHFIRSTBOOT, retain);
  PLC_BIND_GLOBAL(G_BSWITCHTABLEOPEN, retain);
  PLC_BIND_GLOBAL(G_TABLE_MODLE, retain);
  PLC_BIND_GLOBAL(G_BPLCSTARTBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCPAUSEBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BTABLEMOVEFORBID, retain);
  PLC_BIND_GLOBAL(G_BHMISHOWN, retain);
  PLC_BIND_GLOBAL(G_BHMISTART_UP, retain);
  PLC_BIND_GLOBAL(G_BHEARTCHECKWITHHMI, retain);
  PLC_BIND_GLOBAL(G_BTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BSLAVENOPOWERWARNFORTABLE, retain);
  PLC_BIND_GLOBAL(G_BUSEHMISWITCHMANNUAL, retain);
  PLC_BIND_GLOBAL(G_BSWITCHMANNUALMODE_CMD, retain);
  PLC_BIND_GLOBAL(G_BUSENOLOCKSWITCH, retain);
  PLC_BIND_GLOBAL(G_BTABLEMODESWITCH, retain);
  PLC_BIND_GLOBAL(G_BOTABLEMODEMANUAL, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_NHIGHTWAITALARM, retain);
  PLC_BIND_GLOBAL(G_NLOWWAITALARM, retain);
  PLC_BIND_GLOBAL(G_BOTABLEENABLE, retain);
  PLC_BIND_GLOBAL(G_NAUTOSWITCHSTATE, retain);
  PLC_BIND_GLOBAL(G_NHIGHTTBLESTATE, retain);
  PLC_BIND_GLOBAL(G_NLOWTBLESTATE, retain);
  PLC_BIND_GLOBAL(G_BOMACHINELOCK, retain);
  PLC_BIND_GLOBAL(G_BSWITCHING, retain);
  PLC_BIND_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, retain);
  PLC_BIND_GLOBAL(G_BTABLESTOP_CMD, retain);
  PLC_BIND_GLOBAL(G_BTABLERESET_CMD, retain);
  PLC_BIND_GLOBAL(G_BTABLESTOP_HMI, retain);
  PLC_BIND_GLOBAL(G_AUTOSWITCHDONE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLEF, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLEF_CMD, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLER, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLER_CMD, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLEF, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLEF_CMD, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLER, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLER_CMD, retain);
  PLC_BIND_GLOBAL(G_BTABLEAUTOSWITCH, retain);
  PLC_BIND_GLOBAL(G_BAUTOSWITCH_CMD, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEED, retain);
  PLC_BIND_GLOBAL(G_FZVELOCITYFB, retain);
  PLC_BIND_GLOBAL(G_FZCOORDINATE, retain);
  PLC_BIND_GLOBAL(G_FLIFTCOORD, retain);
  PLC_BIND_GLOBAL(G_BZHOMEDONE, retain);
  table_bind_axis_z(data__, retain);
  PLC_BIND_GLOBAL(G_BOEXCHANGEPERMIS, retain);
  PLC_BIND_GLOBAL(SWITCHBOARDALARM, retain);
  PLC_BIND_GLOBAL(SWITCHBOARDALARM3, retain);
  PLC_BIND_GLOBAL(G_BIEXTSWITCHING, retain);
  PLC_BIND_GLOBAL(G_BZINSAFEPOS, retain);
  PLC_BIND_GLOBAL(G_BTABLEZSAFEPOSALARM, retain);
  PLC_BIND_GLOBAL(G_SWITCHEMERGE, retain);
  PLC_BIND_GLOBAL(G_BTOUCHPANEL, retain);
  PLC_BIND_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP, retain);
  PLC_BIND_GLOBAL(G_BOEMERGENCYSTOPOUT, retain);
  PLC_BIND_GLOBAL(G_BZLIFTINGEXECUTE, retain);
  PLC_BIND_GLOBAL(G_BOHIGHTTABLE_HS, retain);
  PLC_BIND_GLOBAL(G_BOHIGHTTABLELS, retain);
  PLC_BIND_GLOBAL(G_BOHIGHTTABLEF, retain);
  PLC_BIND_GLOBAL(G_BOHIGHTTABLER, retain);
  PLC_BIND_GLOBAL(G_BOLOWTABLE_HS, retain);
  PLC_BIND_GLOBAL(G_BOLOWTABLELS, retain);
  PLC_BIND_GLOBAL(G_BOLOWTABLEF, retain);
  PLC_BIND_GLOBAL(G_BOLOWTABLER, retain);
  PLC_BIND_GLOBAL(G_BOHIGHTTABLEBRAKE, retain);
  PLC_BIND_GLOBAL(G_BOLOWTABLEBRAKE, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, retain);
}

namespace {

// A table sequence or the exchange runs, or a motor of the table is on. (The high table's brake
// output is the HE table's too.)
bool two_motor_active(const FB_2MOTORTABLESWITCHCTRL* data__) {
  for (INT s : {PLC_GLOBAL(G_NAUTOSWITCHSTATE), PLC_GLOBAL(G_NHIGHTTBLESTATE), PLC_GLOBAL(G_NLOWTBLESTATE)})
    if (s != 0) return true;
  // The outputs are checked as well as the states, because a step that ends with state 0 leaves
  // them on until the idle step runs.
  for (BOOL b : {PLC_GLOBAL(G_BOHIGHTTABLE_HS), PLC_GLOBAL(G_BOHIGHTTABLELS), PLC_GLOBAL(G_BOHIGHTTABLEF),
                 PLC_GLOBAL(G_BOHIGHTTABLER), PLC_GLOBAL(G_BOLOWTABLE_HS), PLC_GLOBAL(G_BOLOWTABLELS),
                 PLC_GLOBAL(G_BOLOWTABLEF), PLC_GLOBAL(G_BOLOWTABLER), PLC_GLOBAL(G_BOLOWTABLEBRAKE)})
    if (b) return true;
  return false;
}

// The stop of the whole table: every sequence reset, every motor off, both brakes applied, the
// machine lock dropped and the HMI's table commands dropped; the cylinders keep their state.
void stop_two_motor(FB_2MOTORTABLESWITCHCTRL* data__) {
  // The alarm words are left alone so the cause stays visible. The back-load request is not
  // withdrawn here either; the idle step does that when the motion block runs again.
  PLC_WRITE_GLOBAL(G_NAUTOSWITCHSTATE, 0);
  PLC_WRITE_GLOBAL(G_NHIGHTTBLESTATE, 0);
  PLC_WRITE_GLOBAL(G_NLOWTBLESTATE, 0);
  for (const TableSignal& s :
       {TABLE_SIGNAL(G_BOHIGHTTABLE_HS), TABLE_SIGNAL(G_BOHIGHTTABLELS), TABLE_SIGNAL(G_BOHIGHTTABLEF),
        TABLE_SIGNAL(G_BOHIGHTTABLER), TABLE_SIGNAL(G_BOLOWTABLE_HS), TABLE_SIGNAL(G_BOLOWTABLELS),
        TABLE_SIGNAL(G_BOLOWTABLEF), TABLE_SIGNAL(G_BOLOWTABLER), TABLE_SIGNAL(G_AUTOSWITCHDONE),
        TABLE_SIGNAL(G_BOHIGHTTABLEBRAKE), TABLE_SIGNAL(G_BOLOWTABLEBRAKE), TABLE_SIGNAL(G_BHIGHTTABLEF_CMD),
        TABLE_SIGNAL(G_BHIGHTTABLER_CMD), TABLE_SIGNAL(G_BLOWTABLEF_CMD), TABLE_SIGNAL(G_BLOWTABLER_CMD),
        TABLE_SIGNAL(G_BAUTOSWITCH_CMD), TABLE_SIGNAL(G_BOMACHINELOCK), TABLE_SIGNAL(G_BSWITCHING)})
    s.set(false);
}

// A table travels (beyond waiting for the permission in 10 or 100).
bool underway(INT state) { return state != 0 && state != 10 && state != 100; }

}  // namespace

// Several values are used before this scan updates them. BBUTTONPRESS in step 7, the R_BUTTONPRESS
// output in step 11 and BTABLESTOP in step 13 come from the previous scan, so moving these steps
// changes the timing.
void FB_2MOTORTABLESWITCHCTRL_body__(FB_2MOTORTABLESWITCHCTRL* data__) {
  if (!plc_block_runs(data__)) return;
  // 1. Deselected: a table that still runs is stopped first. With the tables switched off while this
  // type is the configured one, a machine lock left from the last scan of a sequence is dropped too
  // (no other type owns it then).
  if (!PLC_GLOBAL(G_BSWITCHTABLEOPEN) || PLC_GLOBAL(G_TABLE_MODLE) != 6) {
    // After one stop the states and the checked outputs are off, so later scans do not come back
    // here and leave shared outputs to the table type now selected.
    if (two_motor_active(data__)) {
      stop_two_motor(data__);
    } else if (PLC_GLOBAL(G_TABLE_MODLE) == 6) {
      PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 0);
      PLC_WRITE_GLOBAL(G_BSWITCHING, 0);
    }
    return;
  }
  // 2. A program start forbids table motion until M103.
  if (PLC_GLOBAL(G_BPLCSTARTBUFFER)) PLC_WRITE_GLOBAL(G_BTABLEMOVEFORBID, 1);
  // 3.
  FB_SWITCHDATE_body__(&data__->FBSWITCHDATA);
  FB_SWITCHCYLINDER_body__(&data__->CYLINDER);

  // 4. First boot: HMI shown, bus slaves up, 3 s.
  switch (data__->ITABLEFIRSTSTATE.value) {
    case 0:
      // The trigger is called only in this state, and the boot sequence starts on the change to
      // shown, not on the level.
      if (plc_rtrig(data__->RTABLEFIRSTSTATERTRIG, PLC_GLOBAL(G_BHMISHOWN) != 0))
        plc_set_member(data__->ITABLEFIRSTSTATE, 10);
      if (PLC_GLOBAL(G_BTABLEF_INPLACE) || PLC_GLOBAL(G_BTABLER_INPLACE)) table_clear_slot(data__, SLOT_FIRST_BOOT);
      break;
    case 10:
      if (!PLC_GLOBAL(G_BSLAVENOPOWERWARNFORTABLE)) plc_set_member(data__->ITABLEFIRSTSTATE, 20);
      break;
    case 20:
      // The first-boot block is called in just one scan, when the delay ends. The timer is then
      // reset so that a later showing of the HMI waits the full delay again.
      if (plc_ton(data__->TON1, true, FIRST_BOOT_DELAY)) {
        FB_SWITCHFIRSTBOOT_body__(&data__->FBSWITCHFIRSTBOOT);
        plc_set_member(data__->ITABLEFIRSTSTATE, 0);
        plc_ton_reset(data__->TON1);
      }
      break;
    default:
      break;
  }

  // 5. Mode. A change of mode (selector, push button or panel command, either way) stops the table in
  // this scan (step 17): nothing goes on from a sequence of the other mode, nothing starts until a new
  // request.
  const bool was_manual = PLC_GLOBAL(G_BOTABLEMODEMANUAL) != 0;
  // Three sources in order of priority: the HMI command, a push button that toggles the mode on
  // each press, and a selector whose position is the mode.
  if (PLC_GLOBAL(G_BUSEHMISWITCHMANNUAL)) {
    PLC_WRITE_GLOBAL(G_BOTABLEMODEMANUAL, PLC_GLOBAL(G_BSWITCHMANNUALMODE_CMD));
  } else if (PLC_GLOBAL(G_BUSENOLOCKSWITCH)) {
    if (plc_rtrig(data__->R_TRIGER1, PLC_GLOBAL(G_BTABLEMODESWITCH) != 0))
      PLC_WRITE_GLOBAL(G_BOTABLEMODEMANUAL, static_cast<BOOL>(!PLC_GLOBAL(G_BOTABLEMODEMANUAL)));
  } else {
    PLC_WRITE_GLOBAL(G_BOTABLEMODEMANUAL, PLC_GLOBAL(G_BTABLEMODESWITCH));
  }
  const bool manual = PLC_GLOBAL(G_BOTABLEMODEMANUAL) != 0;
  const bool mode_changed = manual != was_manual;

  // 6. Both in-place sensors of one table on.
  const bool hf = PLC_GLOBAL(G_BHIGHTTABLEF_INPLACE) != 0, hr = PLC_GLOBAL(G_BHIGHTTABLER_INPLACE) != 0;
  const bool lf = PLC_GLOBAL(G_BLOWTABLEF_INPLACE) != 0, lr = PLC_GLOBAL(G_BLOWTABLER_INPLACE) != 0;
  // The code is written in every scan while both sensors are on, so an alarm reset does not hide a
  // condition that persists.
  if (hf && hr)
    PLC_WRITE_GLOBAL(G_NHIGHTWAITALARM, CODE_BOTH_IN_PLACE);
  else
    table_clear_slot(data__, SLOT_BOTH_HIGH_IN_PLACE);
  if (lf && lr)
    PLC_WRITE_GLOBAL(G_NLOWWAITALARM, CODE_BOTH_IN_PLACE);
  else
    table_clear_slot(data__, SLOT_BOTH_LOW_IN_PLACE);

  // 7. A request while the table is not enabled.
  const bool enabled = PLC_GLOBAL(G_BOTABLEENABLE) != 0;
  // Uses the low table's alarm word for a request to either table. Written after step 6, it
  // replaces code 5 there if both apply.
  if (data__->BBUTTONPRESS.value && !enabled) PLC_WRITE_GLOBAL(G_NLOWWAITALARM, CODE_NOT_ENABLED);
  if (enabled) table_clear_slot(data__, SLOT_NOT_ENABLED);

  // 8. Machine lock while a sequence runs.
  if (PLC_GLOBAL(G_NAUTOSWITCHSTATE) > 0 || PLC_GLOBAL(G_NLOWTBLESTATE) != 0 || PLC_GLOBAL(G_NHIGHTTBLESTATE) != 0) {
    // The states are those left by the previous scan, because the motion block runs last. The lock
    // therefore follows the start or normal end of a sequence one scan later.
    PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
  } else {
    PLC_WRITE_GLOBAL(G_BSWITCHING, 0);
    PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 0);
  }

  // 9. In-place sensor presence, in automatic mode: the alarm while either table shows neither of its
  // sensors; the slot is cleared only while both tables show one.
  if (manual) {
    table_clear_slot(data__, SLOT_NO_IN_PLACE_SENSOR);
    PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 0);
    // Manual travels do not use the exchange, and keeping it at 0 also stops them from setting
    // done flags.
    PLC_WRITE_GLOBAL(G_NAUTOSWITCHSTATE, 0);
  } else if ((hf || hr) && (lf || lr)) {
    // Clears only the slot. In this block the alarm flag is dropped by manual mode or by the
    // machine lock.
    table_clear_slot(data__, SLOT_NO_IN_PLACE_SENSOR);
  } else {
    PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 1);
  }
  // 10.
  if (PLC_GLOBAL(G_BOMACHINELOCK)) {
    // A moving table leaves its sensors, so the alarm that step 9 has just raised is taken back
    // while a sequence holds the lock.
    table_clear_slot(data__, SLOT_NO_IN_PLACE_SENSOR);
    PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 0);
  }

  // 11. Alarm reset: a new request, the stop or table reset command, the reset buffer.
  if (data__->R_BUTTONPRESS.Q.value || PLC_GLOBAL(G_BTABLESTOP_CMD) || PLC_GLOBAL(G_BPLCRESETBUFFER) ||
      PLC_GLOBAL(G_BTABLERESET_CMD)) {
    PLC_WRITE_GLOBAL(G_AUTOSWITCHDONE, 0);
    // The range includes slots 332 to 334, so the alarms of steps 6 and 7 are reset here as well.
    for (int slot = SLOT_FIRST_WAIT; slot <= SLOT_NOT_ENABLED; ++slot) table_clear_slot(data__, slot);
  }

  // 12. The ten buttons and commands.
  const int pressed = (PLC_GLOBAL(G_BHIGHTTABLEF) != 0) + (PLC_GLOBAL(G_BHIGHTTABLEF_CMD) != 0) +
                      (PLC_GLOBAL(G_BHIGHTTABLER) != 0) + (PLC_GLOBAL(G_BHIGHTTABLER_CMD) != 0) +
                      (PLC_GLOBAL(G_BLOWTABLEF) != 0) + (PLC_GLOBAL(G_BLOWTABLEF_CMD) != 0) +
                      (PLC_GLOBAL(G_BLOWTABLER) != 0) + (PLC_GLOBAL(G_BLOWTABLER_CMD) != 0) +
                      (PLC_GLOBAL(G_BTABLEAUTOSWITCH) != 0) + (PLC_GLOBAL(G_BAUTOSWITCH_CMD) != 0);
  plc_set_member(data__->NBUTTONNUM, pressed);
  // Any number of inputs above zero counts as a request for the alarms and the Z lift, while the
  // motion block accepts a new request only when exactly one is on.
  plc_set_member(data__->BBUTTONPRESS, pressed > 0);
  const bool button = pressed > 0;

  // 13. Exchange permission. A speed, height or level that is not a number refuses it.
  const bool z_homed = PLC_GLOBAL(G_BZHOMEDONE) && table_z_homed(data__);
  const LREAL z = PLC_GLOBAL(G_FZCOORDINATE), lift_coord = PLC_GLOBAL(G_FLIFTCOORD);
  // The lift starts only when Z is more than 1.0 below the lift coordinate. With a coordinate of
  // 50 the level is 49: Z at 48 is lifted, Z at 49.5 is not.
  const LREAL lift_level = lift_coord - 1.0;
  if (table_within(PLC_GLOBAL(G_FIXYCURRENTSPEED), 0.1) && table_within(PLC_GLOBAL(G_FZVELOCITYFB), 0.1) && z_homed &&
      !data__->BTABLESTOP.value) {
    if (!table_z_clear(z, lift_coord)) {
      PLC_WRITE_GLOBAL(G_BOEXCHANGEPERMIS, 0);
      // Below the level Z is lifted first; with no level to lift to, a request is refused with the alarm.
      if (!std::isfinite(z) || !std::isfinite(lift_coord)) PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, static_cast<BOOL>(button));
    } else {
      PLC_WRITE_GLOBAL(G_BOEXCHANGEPERMIS, 1);
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM, 0);
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, 0);
      // Reports switching only with the permission given and while this table holds the lock or
      // the external switch is active.
      PLC_WRITE_GLOBAL(G_BSWITCHING, static_cast<BOOL>(PLC_GLOBAL(G_BOMACHINELOCK) || PLC_GLOBAL(G_BIEXTSWITCHING)));
    }
  } else {
    PLC_WRITE_GLOBAL(G_BOEXCHANGEPERMIS, 0);
    // The alarm follows the button: it shows why the request is refused and goes when the button
    // is released. SWITCHBOARDALARM stands for Z not homed, SWITCHBOARDALARM3 for the other
    // reasons.
    if (button) {
      if (z_homed)
        PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, 1);
      else
        PLC_WRITE_GLOBAL(SWITCHBOARDALARM, 1);
    } else {
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM, 0);
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, 0);
    }
  }

  // 14. Z safe position.
  const bool z_safe = PLC_GLOBAL(G_BZINSAFEPOS) != 0;
  if (z_safe) {
    PLC_WRITE_GLOBAL(G_BTABLEZSAFEPOSALARM, 0);
  } else if (button) {
    // Unlike the alarms of step 13 this one stays after the button is released, until Z is in its
    // safe position or one of the commands below clears it.
    PLC_WRITE_GLOBAL(G_BTABLEZSAFEPOSALARM, 1);
  } else if (PLC_GLOBAL(G_BPLCRESETBUFFER) || PLC_GLOBAL(G_BPLCPAUSEBUFFER) || PLC_GLOBAL(G_BTABLERESET_CMD) ||
             PLC_GLOBAL(G_BTABLESTOP_HMI)) {
    PLC_WRITE_GLOBAL(G_BTABLEZSAFEPOSALARM, 0);
  }

  // 15. Stop condition. Every stop event of the scan (scan_stops.h) is one, the program stop included.
  const bool stop = mode_changed || scan_stops_any(scan_stops()) || PLC_GLOBAL(G_BTABLESTOP_CMD) ||
                    PLC_GLOBAL(G_BPLCRESETBUFFER) ||
                    PLC_GLOBAL(G_BTABLERESET_CMD) ||
                    PLC_GLOBAL(G_SWITCHEMERGE) || PLC_GLOBAL(G_BTOUCHPANEL) || PLC_GLOBAL(G_BPLCPAUSEBUFFER) ||
                    PLC_GLOBAL(G_BTABLESTOP_HMI) || PLC_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP) ||
                    !PLC_GLOBAL(G_BOEMERGENCYSTOPOUT) || !PLC_GLOBAL(G_BHMISTART_UP) ||
                    !PLC_GLOBAL(G_BHEARTCHECKWITHHMI) || !z_safe || !PLC_GLOBAL(G_BOTABLEENABLE) || !z_homed ||
                    PLC_GLOBAL(G_BTABLEMOVEFORBID) ||
                    // While a table travels: Z back below the lift level, or X/Y moving other than to
                    // the unloading position the HMI was asked for.
                    ((underway(PLC_GLOBAL(G_NHIGHTTBLESTATE)) || underway(PLC_GLOBAL(G_NLOWTBLESTATE))) &&
                     (!table_z_clear(z, lift_coord) ||
                      (!table_within(std::fabs(PLC_GLOBAL(G_FIXYCURRENTSPEED)), 0.1) &&
                       !PLC_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI))));
  // Worked out afresh in every scan, so a stop lasts as long as its cause. Tables in states 10 and
  // 100 are exempt from the Z level check because they are waiting for the lift to bring Z up;
  // without that, the lift could not be waited for.
  plc_set_member(data__->BTABLESTOP, stop);
  // The HMI stop is cleared only after steps 14 and 15 have read it, so each press gives at least
  // one full stop scan.
  if (PLC_GLOBAL(G_BTABLESTOP_HMI) || PLC_GLOBAL(G_BTABLESTOP_CMD) || PLC_GLOBAL(G_BTABLERESET_CMD) ||
      PLC_GLOBAL(G_SWITCHEMERGE))
    PLC_WRITE_GLOBAL(G_BTABLESTOP_HMI, 0);

  // 16. Z lift on a new request; a Z axis in error or in motion stops instead.
  if (plc_rtrig(data__->R_BUTTONPRESS, button) && !data__->BTABLESTOP.value) {
    // Runs once per press. If Z is not a number the comparison is false and no lift starts.
    if (z < lift_level) PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 1);
    if (table_z_state(data__) >= 3) {
      // Set after step 15 so that step 17 acts on it in this scan. The lift requested just above
      // is withdrawn too.
      plc_set_member(data__->BTABLESTOP, 1);
      PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
    }
  }

  // 17. Stop action, or the motion block. While stopped the motion block's own cylinder instance
  // still follows the cylinders, so that its loose and clamp delays count from the last command: with
  // confirmation by delay they are the only guarantee that a cylinder has opened.
  if (data__->BTABLESTOP.value) {
    // Repeated in every stopped scan, so an HMI table command that arrives during the stop is
    // dropped and does not start a motion afterwards.
    stop_two_motor(data__);
    FB_SWITCHCYLINDER_body__(&data__->FB2MOTORHESWITCH.CYLINDER);
  } else {
    // Last in the scan, so the motion block works with the mode, permission and stop result of
    // this same scan.
    FB_2MOTORHESWITCH_body__(&data__->FB2MOTORHESWITCH);
  }
}

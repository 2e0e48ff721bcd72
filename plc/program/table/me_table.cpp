// The ME table: one travel motor and one lift motor, never on together; every change-over switches
// one off, waits, and then switches the other on. The direction outputs serve both: forward with up
// lifts, backward with down lowers. No pump.
#include "plc/program/table/lift_table_support.h"

using namespace lift;

namespace {

// Writes one motor only; keeping the two from being on together is up to the callers. It is a
// template because the automatic and manual records are unrelated types that share this member.
template <class B>
void travel_motor(B* data__, bool on) {
  PLC_WRITE_GLOBAL(G_BOFRONTBACKMOTOR, static_cast<BOOL>(on));
}
template <class B>
void lift_motor(B* data__, bool on) {
  PLC_WRITE_GLOBAL(G_BOUPDOWNMOTOR, static_cast<BOOL>(on));
}

// A change-over: one motor off, `pt` on `t`, then the other on. True in the scan it switches.
template <class B>
bool change_over(B* data__, TON& t, const TIME& pt, bool to_travel) {
  // To be called in each scan until it returns true. The motor to leave is written off every time,
  // and t must arrive reset or the pause comes out shorter. The switch resets it again for its
  // next user.
  if (to_travel)
    lift_motor(data__, false);
  else
    travel_motor(data__, false);
  if (!plc_ton(t, true, pt)) return false;
  plc_ton_reset(t);
  if (to_travel)
    travel_motor(data__, true);
  else
    lift_motor(data__, true);
  return true;
}

// The fast part of an exchange travel. Arriving without the slow-down sensor, the direction and
// speed outputs go off here, as the slow state switches them off on arrival.
INT travel_fast(FB_MEXTABLE_AUTO* data__, INT state, bool forward) {
  fast(data__);
  if (forward) {
    // The slow-down sensor is read directly here, not through the latches, and is tested before
    // the end sensor: 514 gives 515 for the slow part and 516 for an arrival without it.
    PLC_WRITE_GLOBAL(G_BOTABLE_F, 1);
    if (PLC_GLOBAL(G_BTABLE1SLOW)) return state + 1;
    if (!PLC_GLOBAL(G_BTABLEF_INPLACE)) return state;
  } else {
    PLC_WRITE_GLOBAL(G_BOTABLE_R, 1);
    if (PLC_GLOBAL(G_BTABLE2SLOW)) return state + 1;
    if (!PLC_GLOBAL(G_BTABLER_INPLACE)) return state;
  }
  plc_ton_reset(data__->TON2);
  travel_off(data__);
  return state + 2;
}
INT travel_slow(FB_MEXTABLE_AUTO* data__, INT state, bool forward) {
  const bool there = (forward ? PLC_GLOBAL(G_BTABLEF_INPLACE) : PLC_GLOBAL(G_BTABLER_INPLACE)) != 0;
  if (!there) {
    // The direction output is not written here: it is still on from the fast state, which is the
    // one way in.
    slow(data__);
    return state;
  }
  plc_ton_reset(data__->TON2);
  travel_off(data__);
  return state + 1;
}
// Travel motor off, 1 s, lift motor on.
INT travel_settled(FB_MEXTABLE_AUTO* data__, INT state) {
  // Direction and speed went off on arrival, so the lift motor starts without a direction. Both
  // timers are left reset, since the next state confirms a cylinder on the delay.
  travel_motor(data__, false);
  if (!plc_ton(data__->TON2, true, ONE_SECOND)) return state;
  plc_ton_reset(data__->TON2);
  lift_motor(data__, true);
  plc_ton_reset(data__->BCYLINDERDELAY);
  return state + 1;
}

// 511 and 551: travel motor off, lock one level's cylinder; on its confirmation the lift motor's
// delay starts.
INT lock_before_lift(FB_MEXTABLE_AUTO* data__, INT state, Cylinder c, bool sensor, const TIME& delay) {
  travel_motor(data__, false);
  valve(data__, c, true);
  if (!confirmed(data__, data__->BCYLINDERDELAY, true, sensor)) return state;
  // This single call sets the preset and starts TON2; the next state keeps it running without
  // naming the time again. 511 passes 0.5 s and 551 passes 1 s.
  plc_ton(data__->TON2, true, delay);
  return state + 1;
}
// 512 and 552: the lift motor on once the delay has run, the lift driven to its end; there both
// off, 0.5 s, travel motor on.
INT lift_then_travel(FB_MEXTABLE_AUTO* data__, INT state, bool down) {
  const bool there = (down ? PLC_GLOBAL(G_BTABLEDOWNINPLACE) : PLC_GLOBAL(G_BTABLEUPINPLACE)) != 0;
  const TableSignal lift = down ? TABLE_SIGNAL(G_BOTABLE_D) : TABLE_SIGNAL(G_BOTABLE_U);
  const TableSignal direction = down ? TABLE_SIGNAL(G_BOTABLE_R) : TABLE_SIGNAL(G_BOTABLE_F);
  if (!there) {
    // Advances the timer started by the locking state. Once it has run out, the timer is reset and
    // the motor simply stays on, as nothing in this branch writes it off.
    TON_body__(&data__->TON2);
    if (data__->TON2.Q.value) {
      plc_ton_reset(data__->TON2);
      lift_motor(data__, true);
    }
    lift.set(true);
    direction.set(true);
    return state;
  }
  lift.set(false);
  direction.set(false);
  lift_motor(data__, false);
  // 512 continues at 513, and 552 at 513 + 40 = 553. TON2 serves a second time here, for the pause
  // before the travel motor.
  return change_over(data__, data__->TON2, HALF_SECOND, true) ? 513 + (state == 552 ? 40 : 0) : state;
}
// 519 and 559: at the lift's end every direction and speed output and the lift motor off, 0.5 s,
// travel motor on.
INT lift_arrived(FB_MEXTABLE_AUTO* data__, INT state, bool down) {
  // Until the end sensor comes on nothing is written, so the outputs set in 518 or 558 keep
  // driving the lift. The delay is reset on the way out for the cylinder opening in 520 or 560.
  if (!(down ? PLC_GLOBAL(G_BTABLEDOWNINPLACE) : PLC_GLOBAL(G_BTABLEUPINPLACE))) return state;
  motions_off(data__);
  lift_motor(data__, false);
  if (!change_over(data__, data__->TON2, HALF_SECOND, true)) return state;
  plc_ton_reset(data__->BCYLINDERDELAY);
  return state + 1;
}

// Executes one exchange state and returns its successor, or the same number to wait. Two sequences
// run 40 apart, 510 to 524 and 550 to 564: bring the lift to the needed height, open, travel back,
// lock, move the lift to the other height, open, travel forward and lock the main cylinder. A
// number without a case keeps itself until a stop sets the word to 0.
INT exchange_state(FB_MEXTABLE_AUTO* data__, INT state) {
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  TON& delay = data__->BCYLINDERDELAY;
  switch (state) {
    case 501:
      // One level has to be free for the incoming pallet, so two loaded levels end in the alarm.
      // With only the upper one loaded the sequence is 550, otherwise 510, which also covers two
      // empty levels.
      if (PLC_GLOBAL(G_BUPTABLE_CHECK) && PLC_GLOBAL(G_BDOWNTABLE_CHECK)) return alarm_exit(data__);
      plc_ton_reset(data__->TON2);
      plc_ton_reset(delay);
      return PLC_GLOBAL(G_BUPTABLE_CHECK) ? 550 : 510;
    // Upper level empty: the lower pallet goes to the rear, the upper level brings the other forward.
    case 510:
      // Both sensors on or both off leave the height unknown. A lift that is up is first lowered
      // through 511 and 512; one already down skips them and goes to 513 after the change-over.
      if (up == down) return alarm_exit(data__);
      if (up) return 511;
      plc_ton_reset(delay);
      return change_over(data__, data__->TON2, HALF_SECOND, true) ? 513 : state;
    case 511:
      return lock_before_lift(data__, state, Cylinder::lower, PLC_GLOBAL(G_BCYLINDERDOWNLOCK) != 0, HALF_SECOND);
    case 512:
      return lift_then_travel(data__, state, true);
    case 513:
      open(data__, Cylinder::main, Cylinder::upper);
      // Without cylinder signals the sensor argument is a plain false, so it cannot confirm the
      // opening. With them both sensors must be on, and a further 0.5 s runs on TON2.
      if (!PLC_GLOBAL(G_BUSECYLINDERSIGNAL)) return confirmed(data__, delay, false, false) ? 514 : state;
      if (!(PLC_GLOBAL(G_BCYLINDEROPEN) && PLC_GLOBAL(G_BCYLINDERUPOPEN))) return state;
      if (!plc_ton(data__->TON2, true, HALF_SECOND)) return state;
      plc_ton_reset(data__->TON2);
      return 514;
    case 514:
      return travel_fast(data__, state, false);
    case 515:
      return travel_slow(data__, state, false);
    case 516:
      return travel_settled(data__, state);
    case 517: {
      valve(data__, Cylinder::upper, true);
      bool via_timer = false;
      if (!confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0, &via_timer)) return state;
      if (via_timer) plc_ton_reset(data__->TON2);
      return 518;
    }
    case 518:
      if (!plc_ton(data__->TON2, true, ONE_SECOND)) return state;
      PLC_WRITE_GLOBAL(G_BOTABLE_U, 1);
      PLC_WRITE_GLOBAL(G_BOTABLE_F, 1);
      plc_ton_reset(data__->TON2);
      return 519;
    case 519:
      return lift_arrived(data__, state, false);
    case 520:
      // The lift is up by now, so the lower cylinder opens with the main one, where 513 with the
      // lift down opened the upper.
      open(data__, Cylinder::main, Cylinder::lower);
      if (!confirmed(data__, delay, false, PLC_GLOBAL(G_BCYLINDERDOWNOPEN) && PLC_GLOBAL(G_BCYLINDEROPEN))) return state;
      plc_ton_reset(delay);
      return 521;
    case 521:
      return travel_fast(data__, state, true);
    case 522:
      return travel_slow(data__, state, true);
    case 523:
      return travel_settled(data__, state);
    case 524:
      valve(data__, Cylinder::main, true);
      if (!confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERLOCK) != 0)) return state;
      plc_ton_reset(data__->TON2);
      return 0;
    // Lower level empty: the upper pallet goes to the rear, the lower level brings the other forward.
    case 550:
      if (up == down) return alarm_exit(data__);
      if (down) return 551;
      return change_over(data__, data__->TON2, HALF_SECOND, true) ? 553 : state;
    case 551:
      return lock_before_lift(data__, state, Cylinder::upper, PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0, ONE_SECOND);
    case 552:
      return lift_then_travel(data__, state, false);
    case 553:
      open(data__, Cylinder::main, Cylinder::lower);
      return confirmed(data__, delay, false, PLC_GLOBAL(G_BCYLINDEROPEN) && PLC_GLOBAL(G_BCYLINDERDOWNOPEN)) ? 554
                                                                                                                : state;
    case 554:
      return travel_fast(data__, state, false);
    case 555:
      return travel_slow(data__, state, false);
    case 556:
      return travel_settled(data__, state);
    case 557:
      // Both level cylinders are locked here, where 517 locks the upper one alone, and both
      // sensors have to agree.
      valve(data__, Cylinder::upper, true);
      valve(data__, Cylinder::lower, true);
      if (!confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERUPLOCK) && PLC_GLOBAL(G_BCYLINDERDOWNLOCK)))
        return state;
      plc_ton_reset(data__->TON2);
      return 558;
    case 558:
      if (!plc_ton(data__->TON2, true, ONE_SECOND)) return state;
      plc_ton_reset(data__->TON2);
      PLC_WRITE_GLOBAL(G_BOTABLE_D, 1);
      PLC_WRITE_GLOBAL(G_BOTABLE_R, 1);
      return 559;
    case 559:
      return lift_arrived(data__, state, true);
    case 560:
      open(data__, Cylinder::main, Cylinder::upper);
      return confirmed(data__, delay, false, PLC_GLOBAL(G_BCYLINDERUPOPEN) && PLC_GLOBAL(G_BCYLINDEROPEN)) ? 561
                                                                                                              : state;
    case 561:
      return travel_fast(data__, state, true);
    case 562:
      return travel_slow(data__, state, true);
    case 563:  // the travel motor stays on until the idle state
      if (!plc_ton(data__->TON2, true, ONE_SECOND)) return state;
      plc_ton_reset(data__->TON2);
      plc_ton_reset(delay);
      return 564;
    case 564:
      valve(data__, Cylinder::main, true);
      return confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERLOCK) != 0) ? 0 : state;
    default:
      return state;
  }
}

}  // namespace

void FB_MEXTABLE_AUTO_init__(FB_MEXTABLE_AUTO* data__, BOOL retain) { auto_init(data__, retain); }

// Runs one state per scan: the prologue settles the state, a branch proposes next, and the word is
// written at the end. A successor therefore first runs in the next scan, while a freshly accepted
// request runs its start state at once.
void FB_MEXTABLE_AUTO_body__(FB_MEXTABLE_AUTO* data__) {
  if (!plc_block_runs(data__)) return;
  const INT state = auto_prologue(data__);
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, rear = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  INT next = state;
  // Each single operation's first check leads to its change-over: 1000, 2000 (to the travel motor),
  // 3000, 4000 (to the lift motor).
  auto first_check = [&](bool done, bool from) -> INT {
    // Being at the target already ends the operation without an alarm; not being at the opposite
    // end raises it. 300 returns 3000, with TON1 reset for the pause there.
    if (done) return 0;
    if (!from) return alarm_exit(data__);
    plc_ton_reset(data__->TON1);
    return state * 10;
  };
  if (state == 0) {
    // The motors go off here rather than in a motion's last state: 304, for instance, clears the
    // direction outputs and leaves the lift motor to the idle scan.
    auto_idle(data__, false);
    travel_motor(data__, false);
    lift_motor(data__, false);
  } else if (auto_shared_state(data__, state, next)) {
  } else {
    switch (state) {
      case 100:
        next = first_check(front, rear);
        break;
      case 200:
        next = first_check(rear, front);
        break;
      case 300:
        next = first_check(up, down);
        break;
      case 400:
        next = first_check(down, up);
        break;
      case 1000:
      case 2000:
      case 3000:
      case 4000:
        // Up to 2000 the travel motor is chosen, above it the lift motor. 1000 / 10 + 1 gives 101
        // and 4000 gives 401, back in the shared states.
        if (change_over(data__, data__->TON1, HALF_SECOND, state <= 2000)) next = state / 10 + 1;
        break;
      case 303:
        PLC_WRITE_GLOBAL(G_BOTABLE_F, 1);
        PLC_WRITE_GLOBAL(G_BOTABLE_U, 1);
        next = 304;
        break;
      case 403:
        PLC_WRITE_GLOBAL(G_BOTABLE_D, 1);
        PLC_WRITE_GLOBAL(G_BOTABLE_R, 1);
        next = 404;
        break;
      case 304:
        if (up) {
          PLC_WRITE_GLOBAL(G_BOTABLE_U, 0);
          PLC_WRITE_GLOBAL(G_BOTABLE_F, 0);
          next = 0;
        }
        break;
      case 404:
        if (down) {
          motions_off(data__);
          next = 0;
        }
        break;
      default:
        if (state > 500 && state < 600) next = exchange_state(data__, state);
        break;
    }
  }
  if (next != state) TABLE_WORD(G_TABLE_STATE).set(next);
}

void FB_MEXTABLE_MANUAL_init__(FB_MEXTABLE_MANUAL* data__, BOOL retain) {
  manual_init(data__, retain);
  PLC_BIND_GLOBAL(G_BOMETABLE_STATE, retain);
}

namespace {

// The idle state: every direction, speed and motor output off, the machine lock dropped; the
// cylinders keep their state.
void manual_idle(LiftTableManual* data__) {
  // BCYLINDERDELAY1 is left out, because the HMI cylinder commands are also served in idle and
  // time on it.
  for (TON* t : {&data__->TON1, &data__->TON2, &data__->BCYLINDERDELAY}) plc_ton_reset(*t);
  motions_off(data__);
  PLC_WRITE_GLOBAL(G_TABLE_C, 0);
  travel_motor(data__, false);
  lift_motor(data__, false);
  PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 0);
}

}  // namespace

void FB_MEXTABLE_MANUAL_body__(FB_MEXTABLE_MANUAL* data__) {
  if (!plc_block_runs(data__)) return;
  const TableWord word = TABLE_WORD(G_BOMETABLE_STATE);
  const Held h = held(data__);
  word.set(manual_select(data__, word.get(), h));
  if (!table_manual_permitted(data__, word, {10, 20, 30, 40}, manual_idle)) return;
  const INT state = word.get();
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, rear = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  INT next = state;
  if (manual_shared_state(data__, state, h, next)) {
  } else {
    switch (state) {
      case 0:
        manual_idle(data__);
        break;
      case 10:
      case 40:
        if (state == 10 ? front : down) {
          next = 0;
        } else {
          plc_ton_reset(data__->TON1);
          next = state + 1;
        }
        break;
      case 20:
        next = rear ? 0 : 21;
        break;
      case 30:
        next = up ? 0 : 31;
        break;
      // The change-overs: 0.5 s before forward travel and lowering, 1 s before backward travel and
      // lifting. Another command held ends the forward, up and down motions; the backward one waits.
      case 11:
        if (h.backward || h.up || h.down)
          next = 0;
        else if (change_over(data__, data__->TON1, HALF_SECOND, true))
          next = 12;
        break;
      case 21:
        // While another command is held the short circuit skips change_over, so no motor is
        // switched and the state stays at 21.
        if (!(h.forward || h.up || h.down) && change_over(data__, data__->TON1, ONE_SECOND, true)) next = 22;
        break;
      case 31:
        if (h.down || h.backward || h.forward)
          next = 0;
        else if (change_over(data__, data__->TON1, ONE_SECOND, false))
          next = 32;
        break;
      case 41:
        if (h.up || h.forward || h.backward)
          next = 0;
        else if (change_over(data__, data__->TON1, HALF_SECOND, false))
          next = 42;
        break;
      case 12:
        PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
        plc_ton_reset(data__->BCYLINDERDELAY);
        next = up ? 13 : down ? 14 : 0;
        break;
      case 22:
        if (up && PLC_GLOBAL(G_BUPTABLE_CHECK)) {
          plc_ton_reset(data__->BCYLINDERDELAY);
          next = 23;
        } else if (down && PLC_GLOBAL(G_BDOWNTABLE_CHECK)) {
          PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
          plc_ton_reset(data__->BCYLINDERDELAY);
          next = 24;
        }
        break;
      case 32:
      case 42:
        if (lift_condition(data__)) {
          PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
          plc_ton_reset(data__->BCYLINDERDELAY);
          next = state + 1;
        } else {
          next = 0;
        }
        break;
      case 34:
        if (!up) {
          PLC_WRITE_GLOBAL(G_BOTABLE_U, 1);
          plc_ton_reset(data__->TON1);
          // G_BOTABLE_U stays on while G_BOTABLE_F follows the command; since lifting takes both,
          // letting go takes the drive away.
          PLC_WRITE_GLOBAL(G_BOTABLE_F, static_cast<BOOL>(h.up));
        } else {
          motions_off(data__);
          next = 0;
        }
        break;
      case 44:
        if (!down) {
          PLC_WRITE_GLOBAL(G_BOTABLE_D, 1);
          PLC_WRITE_GLOBAL(G_BOTABLE_R, static_cast<BOOL>(h.down));
        } else {
          motions_off(data__);
          // Lowering does not end at 0 as lifting does: after a second with the outputs off it
          // goes to 26, which locks the upper cylinder because the lift is down, and 28 waits for
          // the confirmation.
          if (plc_ton(data__->TON1, true, ONE_SECOND)) {
            plc_ton_reset(data__->TON1);
            next = 26;
          }
        }
        break;
      default:
        break;
    }
  }
  if (next != state) word.set(next);
  // Runs in idle and during a motion alike. Coming last, a valve switched by an HMI edge overrides
  // what the motion state wrote to it in the same scan.
  manual_cylinder_commands(data__);
}

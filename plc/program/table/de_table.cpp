// The DE table: the pump runs before every lift motion; travel and lift on the direction and speed
// outputs.
#include "plc/program/table/lift_table_support.h"

using namespace lift;

namespace {

// The lift driven down (or up) until it is there; then the output off and 0.5 s settle. True when
// done.
bool lift_settled(FB_DEXTABLE_AUTO* data__, bool down) {
  // Sensor and output are chosen by the same flag, so the lift is driven towards the end that is
  // being checked.
  const bool there = (down ? PLC_GLOBAL(G_BTABLEDOWNINPLACE) : PLC_GLOBAL(G_BTABLEUPINPLACE)) != 0;
  const TableSignal out = down ? TABLE_SIGNAL(G_BOTABLE_D) : TABLE_SIGNAL(G_BOTABLE_U);
  if (!there) {
    out.set(true);
    return false;
  }
  out.set(false);
  // TON2 is shared by most steps of the sequence. It must arrive here reset for the settle to last
  // its full time, and it is reset again on success for the next step.
  if (!plc_ton(data__->TON2, true, HALF_SECOND)) return false;
  plc_ton_reset(data__->TON2);
  return true;
}

// The fast part of an exchange travel; the next state or `state`.
INT travel_fast(FB_DEXTABLE_AUTO* data__, INT state, bool forward) {
  // Relies on the numbering of the states: fast, slow and settle follow each other. From 514 the
  // slow sensor leads to 515, while reaching the end without it leads straight to 516. The slow
  // sensor is tested first, so it wins when both are on.
  fast(data__);
  if (forward) {
    PLC_WRITE_GLOBAL(G_BOTABLE_F, 1);
    if (PLC_GLOBAL(G_BTABLE1SLOW)) return state + 1;
    if (PLC_GLOBAL(G_BTABLEF_INPLACE)) return state + 2;
  } else {
    PLC_WRITE_GLOBAL(G_BOTABLE_R, 1);
    if (PLC_GLOBAL(G_BTABLE2SLOW)) return state + 1;
    if (PLC_GLOBAL(G_BTABLER_INPLACE)) return state + 2;
  }
  return state;
}
// Changes only the speed, as the direction output is still on from the fast part. TON2 is cleared
// at the end sensor so that the settle time starts from zero.
INT travel_slow(FB_DEXTABLE_AUTO* data__, INT state, bool forward) {
  slow(data__);
  if (!(forward ? PLC_GLOBAL(G_BTABLEF_INPLACE) : PLC_GLOBAL(G_BTABLER_INPLACE))) return state;
  plc_ton_reset(data__->TON2);
  return state + 1;
}
// Travel off and the 1 s settle at the end.
INT travel_settled(FB_DEXTABLE_AUTO* data__, INT state) {
  travel_off(data__);
  if (!plc_ton(data__->TON2, true, ONE_SECOND)) return state;
  plc_ton_reset(data__->TON2);
  // The state after each travel confirms a cylinder with this timer (517, 524, 557 and 564), so it
  // is cleared here in advance.
  plc_ton_reset(data__->BCYLINDERDELAY);
  return state + 1;
}

// 511 and 551: pump, lock one level's cylinder, and hold 1 s of confirmed scans before the lift moves.
INT lock_and_settle(FB_DEXTABLE_AUTO* data__, INT state, Cylinder c, bool sensor) {
  PLC_WRITE_GLOBAL(G_BOPUMENABLE, 1);
  valve(data__, c, true);
  // While the lock is not confirmed the function returns before TON2 is called, so the settle
  // second cannot begin before the cylinder is locked.
  if (!confirmed(data__, data__->BCYLINDERDELAY, true, sensor)) return state;
  if (!plc_ton(data__->TON2, true, ONE_SECOND)) return state;
  plc_ton_reset(data__->TON2);
  return state + 1;
}

// Runs the pump for 1 s before the lift output comes on, then goes to `next`. With a null `lift`
// only the pump time is spent and the next state switches the output itself. The pump is left
// running on return.
INT pump_then(FB_DEXTABLE_AUTO* data__, INT state, const TableSignal* lift, INT next) {
  PLC_WRITE_GLOBAL(G_BOPUMENABLE, 1);
  if (!plc_ton(data__->TON2, true, ONE_SECOND)) return state;
  plc_ton_reset(data__->TON2);
  if (lift) lift->set(true);
  return next;
}

// Returns the state for the next scan: the same number to wait, 0 when the exchange is finished.
// The 510 branch travels to the rear with the lift down and comes back with it up; the 550 branch
// does the reverse. Both end with the lift down and the main cylinder locked.
INT exchange_state(FB_DEXTABLE_AUTO* data__, INT state) {
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  TON& delay = data__->BCYLINDERDELAY;
  switch (state) {
    case 501:  // the empty level decides the branch
      // The upper level is tested first, so two empty levels also take the 510 branch. Pallets on
      // both levels leave no room for an exchange and end in the alarm.
      if (!PLC_GLOBAL(G_BUPTABLE_CHECK)) return 510;
      if (!PLC_GLOBAL(G_BDOWNTABLE_CHECK)) return 550;
      return alarm_exit(data__);
    // Upper level empty: the lower pallet goes to the rear, the upper level brings the other forward.
    case 510:
      // Equal sensors mean the lift is between its ends or reports both at once, so no direction
      // can be chosen.
      if (up == down) return alarm_exit(data__);
      plc_ton_reset(data__->TON2);
      plc_ton_reset(delay);
      // A lift that is already down skips 511 and 512, as there is nothing to lower.
      return up ? 511 : 513;
    case 511:
      return lock_and_settle(data__, state, Cylinder::lower, PLC_GLOBAL(G_BCYLINDERDOWNLOCK) != 0);
    case 512:
      return lift_settled(data__, true) ? 513 : state;
    case 513:
      // Main and upper cylinder must both report open before travel starts. The lower cylinder is
      // not touched, as that level takes its pallet to the rear.
      open(data__, Cylinder::main, Cylinder::upper);
      return confirmed(data__, delay, false, PLC_GLOBAL(G_BCYLINDEROPEN) && PLC_GLOBAL(G_BCYLINDERUPOPEN)) ? 514
                                                                                                              : state;
    case 514:
      return travel_fast(data__, state, false);
    case 515:
      return travel_slow(data__, state, false);
    case 516:
      return travel_settled(data__, state);
    case 517: {
      valve(data__, Cylinder::upper, true);
      // `via_timer` tells whether the confirmation came through the delay. TON2 was already
      // cleared on leaving 516, so the pump second in 518 starts from zero either way.
      bool via_timer = false;
      if (!confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0, &via_timer)) return state;
      if (via_timer) plc_ton_reset(data__->TON2);
      return 518;
    }
    case 518: {
      // The up output comes on in the same scan that moves to 519, which only waits for the sensor
      // and switches it off.
      const TableSignal lift_up = TABLE_SIGNAL(G_BOTABLE_U);
      return pump_then(data__, state, &lift_up, 519);
    }
    case 519:
      if (!up) return state;
      PLC_WRITE_GLOBAL(G_BOTABLE_U, 0);
      if (!plc_ton(data__->TON2, true, HALF_SECOND)) return state;
      plc_ton_reset(data__->TON2);
      plc_ton_reset(delay);
      return 520;
    case 520:
      // For the way forward the upper level carries the pallet, so this time the lower cylinder is
      // opened along with the main one.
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
      // The main cylinder is locked at the front before 525 lowers the lift.
      valve(data__, Cylinder::main, true);
      if (!confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERLOCK) != 0)) return state;
      plc_ton_reset(data__->TON2);
      return 525;
    case 525:
      return lift_settled(data__, true) ? 0 : state;
    // Lower level empty: the upper pallet goes to the rear, the lower level brings the other forward.
    case 550:
      if (up == down) return alarm_exit(data__);
      plc_ton_reset(data__->TON2);
      // Opposite to 510: this branch travels to the rear with the lift up, so a lift that is up
      // goes directly to 553 and one that is down is raised through 551 and 552.
      return up ? 553 : 551;
    case 551:
      return lock_and_settle(data__, state, Cylinder::upper, PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0);
    case 552:
      return lift_settled(data__, false) ? 553 : state;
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
      // Both levels are locked before the lift goes down at the rear, and both locks have to be
      // confirmed together.
      valve(data__, Cylinder::upper, true);
      valve(data__, Cylinder::lower, true);
      if (!confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERUPLOCK) && PLC_GLOBAL(G_BCYLINDERDOWNLOCK)))
        return state;
      plc_ton_reset(data__->TON2);
      return 558;
    case 558:
      // No output is passed, because lift_settled in 559 switches the down output itself.
      return pump_then(data__, state, nullptr, 559);
    case 559:
      if (!lift_settled(data__, true)) return state;
      plc_ton_reset(delay);
      return 560;
    case 560:
      // The lower level now carries the other pallet forward, so the main and upper cylinders are
      // the ones to open.
      open(data__, Cylinder::main, Cylinder::upper);
      return confirmed(data__, delay, false, PLC_GLOBAL(G_BCYLINDERUPOPEN) && PLC_GLOBAL(G_BCYLINDEROPEN)) ? 561
                                                                                                              : state;
    case 561:
      return travel_fast(data__, state, true);
    case 562:
      return travel_slow(data__, state, true);
    case 563:
      return travel_settled(data__, state);
    case 564:
      valve(data__, Cylinder::main, true);
      // The lift is already down here, so the confirmed main lock ends the exchange.
      return confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERLOCK) != 0) ? 0 : state;
    default:
      return state;
  }
}

}  // namespace

void FB_DEXTABLE_AUTO_init__(FB_DEXTABLE_AUTO* data__, BOOL retain) { auto_init(data__, retain); }

// Reads the state once, works out `next` and writes it at the end, so one scan makes at most one
// step of this sequence. States are tried in order: idle, those shared through auto_shared_state,
// then the ones of this table.
void FB_DEXTABLE_AUTO_body__(FB_DEXTABLE_AUTO* data__) {
  if (!plc_block_runs(data__)) return;
  const INT state = auto_prologue(data__);
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, rear = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  INT next = state;
  if (state == 0) {
    auto_idle(data__, true);
  } else if (auto_shared_state(data__, state, next)) {
  } else {
    switch (state) {
      case 100:
        // A start state compares the request with the sensors: already at the target returns to
        // idle, at the opposite end begins the motion, and at neither end raises the alarm. States
        // 200, 300 and 400 follow the same pattern.
        next = front ? 0 : rear ? 101 : alarm_exit(data__);
        break;
      case 200:
        next = rear ? 0 : front ? 201 : alarm_exit(data__);
        break;
      case 300:
        next = up ? 0 : down ? 301 : alarm_exit(data__);
        break;
      case 400:
        next = down ? 0 : up ? 401 : alarm_exit(data__);
        break;
      case 303:
      case 403: {
        // After 1 s of pump the lift output comes on and 304 or 404 waits for the end sensor.
        const TableSignal lift = state == 303 ? TABLE_SIGNAL(G_BOTABLE_U) : TABLE_SIGNAL(G_BOTABLE_D);
        next = pump_then(data__, state, &lift, state + 1);
        break;
      }
      case 304:
        // The output goes off in the scan that sees the sensor, and the motion ends without a
        // settle time.
        if (up) {
          PLC_WRITE_GLOBAL(G_BOTABLE_U, 0);
          next = 0;
        }
        break;
      case 404:
        if (down) {
          PLC_WRITE_GLOBAL(G_BOTABLE_D, 0);
          next = 0;
        }
        break;
      default:
        // Takes 501 to 599 only; other numbers stay where they are.
        if (state > 500 && state < 600) next = exchange_state(data__, state);
        break;
    }
  }
  if (next != state) TABLE_WORD(G_TABLE_STATE).set(next);
}

void FB_DEXTABLE_MANUAL_init__(FB_DEXTABLE_MANUAL* data__, BOOL retain) {
  manual_init(data__, retain);
  PLC_BIND_GLOBAL(G_BODETABLE_STATE, retain);
}

namespace {

// The idle state: travel, lift and pump off, the machine lock dropped; the cylinders keep their state.
void manual_idle(LiftTableManual* data__) {
  // Clearing the timers on each idle scan makes the next manual motion start with full delays,
  // even if the last one was broken off halfway.
  for (TON* t : {&data__->TON1, &data__->TON2, &data__->BCYLINDERDELAY}) plc_ton_reset(*t);
  motions_off(data__);
  PLC_WRITE_GLOBAL(G_BOPUMENABLE, 0);
  PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 0);
}

}  // namespace

void FB_DEXTABLE_MANUAL_body__(FB_DEXTABLE_MANUAL* data__) {
  if (!plc_block_runs(data__)) return;
  const TableWord word = TABLE_WORD(G_BODETABLE_STATE);
  const Held h = held(data__);
  // The selection may write a new state, and the permission check below gets the word as well, so
  // the state is read only after both. Without permission the scan ends there, before the cylinder
  // commands.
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
        // A request for an end that is already reached goes back to idle; otherwise the next state
        // checks for conflicting buttons. 20, 30 and 40 do the same.
        next = front ? 0 : 11;
        break;
      case 20:
        next = rear ? 0 : 21;
        break;
      case 30:
        next = up ? 0 : 31;
        break;
      case 40:
        next = down ? 0 : 41;
        break;
      case 11:
        // Holding the opposite direction or a lift button cancels the request. The states 21, 31
        // and 41 test the other three buttons in the same way.
        next = h.backward || h.up || h.down ? 0 : 12;
        break;
      case 21:
        next = h.forward || h.up || h.down ? 0 : 22;
        break;
      case 31:
        next = h.down || h.backward || h.forward ? 0 : 32;
        break;
      case 41:
        next = h.up || h.forward || h.backward ? 0 : 42;
        break;
      case 12:
        PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
        plc_ton_reset(data__->BCYLINDERDELAY);
        // The lift position selects 13 or 14. With neither sensor on, the state stays at 12 and
        // tests again on the next scan.
        if (up)
          next = 13;
        else if (down)
          next = 14;
        break;
      case 22:
        // Travel to the rear needs a pallet on the level that is in place: lift up with the upper
        // check leads to 23, lift down with the lower check to 24, and any other combination drops
        // the request.
        if (up && PLC_GLOBAL(G_BUPTABLE_CHECK)) {
          plc_ton_reset(data__->BCYLINDERDELAY);
          next = 23;
        } else if (down && PLC_GLOBAL(G_BDOWNTABLE_CHECK)) {
          PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
          plc_ton_reset(data__->BCYLINDERDELAY);
          next = 24;
        } else {
          next = 0;
        }
        break;
      case 32:
      case 42:
        // If the condition fails, the state returns to 0, where manual_idle switches the motions
        // off.
        if (lift_condition(data__)) {
          PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
          plc_ton_reset(data__->BCYLINDERDELAY);
          next = state + 1;
        } else {
          next = 0;
        }
        break;
      case 34:
      case 44: {
        // Raising times its pump second with TON1 and lowering with TON2.
        TON& t = state == 34 ? data__->TON1 : data__->TON2;
        PLC_WRITE_GLOBAL(G_BOPUMENABLE, 1);
        if (plc_ton(t, true, ONE_SECOND)) {
          plc_ton_reset(t);
          next = state + 1;
        }
        break;
      }
      case 35:
        if (!up) {
          // The output follows the button on each scan: letting go stops the lift, but this case
          // keeps the state at 35 until the upper sensor answers.
          PLC_WRITE_GLOBAL(G_BOTABLE_U, static_cast<BOOL>(h.up));
        } else {
          PLC_WRITE_GLOBAL(G_BOTABLE_U, 0);
          next = 0;
        }
        break;
      case 45:
        if (!down) {
          PLC_WRITE_GLOBAL(G_BOTABLE_D, static_cast<BOOL>(h.down));
        } else {
          PLC_WRITE_GLOBAL(G_BOTABLE_D, 0);
          next = 0;
        }
        break;
      default:
        break;
    }
  }
  if (next != state) word.set(next);
  // Runs after the state logic on each permitted scan, whatever the state, so cylinder commands
  // are also handled in idle.
  manual_cylinder_commands(data__);
}

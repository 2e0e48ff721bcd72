/*
 * Runs the parts of the automatic and manual sequences that the lift-table blocks have in common.
 * In automatic mode the prologue turns a request into a start state and latches the slow-down
 * sensors; auto_shared_state then executes a common state and proposes a successor, which the
 * calling block stores in the state word. In manual mode the held commands select the motion,
 * manual_shared_state does the same work, and the HMI cylinder commands are served separately on
 * their own timer. The states share a few timers, so a state that hands over often resets the one
 * its successor counts on.
 */
#include "plc/program/table/lift_table_support.h"

namespace lift {

void auto_init(LiftTableAuto* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (auto* b : {&data__->BTABLEFORWARTFLAG, &data__->BTABLEBACKFORWARTFLAG, &data__->BTABLEEXCHANGEFLAG,
                  &data__->BTABLEUPFLAG, &data__->BTABLEDOWNFLAG, &data__->BSLOW1, &data__->BSLOW2})
    plc_init_member(*b, 0, retain);
  for (R_TRIG* e : {&data__->R_TABLE_STOP, &data__->F_SLOW1, &data__->F_SLOW2}) R_TRIG_init__(e, retain);
  for (TON* t : {&data__->TON1, &data__->TON2, &data__->BCYLINDERDELAY}) TON_init__(t, retain);
  // The same list declares the references in the record through PLC_REF, so a global added to it
  // is both declared and bound without a second edit.
  PLC_LIFT_AUTO_REFS(PLC_LIFT_BIND)
}

// Returns the state this scan has to execute. A stop forces 0 and returns before requests and
// sensor edges are looked at, so a request present in that scan is not taken.
INT auto_prologue(LiftTableAuto* data__) {
  const TableWord state = TABLE_WORD(G_TABLE_STATE);
  if (stopped(data__)) {
    state.set(0);
    return state.get();
  }
  // The first accepted request wins; the others of this scan are dropped.
  const struct {
    const __IEC_BOOL_t& flag;
    INT start;
  } requests[] = {{data__->BTABLEFORWARTFLAG, 100},
                  {data__->BTABLEBACKFORWARTFLAG, 200},
                  {data__->BTABLEUPFLAG, 300},
                  {data__->BTABLEDOWNFLAG, 400},
                  {data__->BTABLEEXCHANGEFLAG, 500}};
  for (const auto& r : requests) {
    // A request counts only from state 0, so it cannot replace a running motion. With up and
    // exchange both requested, the word becomes 300 and the nonzero value then shuts out the 500
    // row.
    if (!r.flag.value || state.get() != 0) continue;
    state.set(r.start);
    if (r.start == 500) PLC_WRITE_GLOBAL(G_TABLE_C, static_cast<BOOL>(!PLC_GLOBAL(G_TABLE_C)));
  }
  // The rising edge is latched, so a slow-down point passed briefly or before the travel state
  // still counts later. The latch holds until auto_idle clears it, and a sensor that simply stays
  // on does not set it again.
  if (plc_rtrig(data__->F_SLOW1, PLC_GLOBAL(G_BTABLE1SLOW) != 0)) plc_set_member(data__->BSLOW1, 1);
  if (plc_rtrig(data__->F_SLOW2, PLC_GLOBAL(G_BTABLE2SLOW) != 0)) plc_set_member(data__->BSLOW2, 1);
  return state.get();
}

// Clears the latches, timers and outputs a motion leaves behind, so that the next request starts
// from zero. It comes after the prologue, so an edge latched in an idle scan is dropped again.
// With pump false, G_BOPUMENABLE is left untouched.
void auto_idle(LiftTableAuto* data__, bool pump) {
  plc_set_member(data__->BSLOW1, 0);
  plc_set_member(data__->BSLOW2, 0);
  if (pump) PLC_WRITE_GLOBAL(G_BOPUMENABLE, 0);
  for (TON* t : {&data__->TON1, &data__->TON2, &data__->BCYLINDERDELAY}) plc_ton_reset(*t);
  motions_off(data__);
  PLC_WRITE_GLOBAL(G_TABLE_C, 0);
}

// Raises the alarm and yields 0, so a failed check can use the call directly as its next state and
// end the motion.
INT alarm_exit(LiftTableAuto* data__) {
  PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 1);
  return 0;
}

// Returns true if the state was handled here, false if it belongs to the calling block. While a
// state waits, next is not written, so the caller must preset it to the current state.
bool auto_shared_state(LiftTableAuto* data__, INT state, INT& next) {
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, rear = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  TON& delay = data__->BCYLINDERDELAY;
  switch (state) {
    // Travel forward: open the main cylinder and the one of the level at the travel height.
    case 101:
      if (up || down) plc_ton_reset(delay);
      next = up ? 102 : down ? 103 : alarm_exit(data__);
      return true;
    case 102:
    case 103: {
      // 102 is entered with the lift up and opens the lower cylinder, 103 with it down and opens
      // the upper one. The sensor pair has to follow the same choice, or the state would wait on a
      // cylinder it did not open.
      const bool upper_level = state == 102;
      open(data__, Cylinder::main, upper_level ? Cylinder::lower : Cylinder::upper);
      const bool sensors = PLC_GLOBAL(G_BCYLINDEROPEN) &&
                           (upper_level ? PLC_GLOBAL(G_BCYLINDERDOWNOPEN) : PLC_GLOBAL(G_BCYLINDERUPOPEN));
      if (confirmed(data__, delay, false, sensors)) next = 104;
      return true;
    }
    case 104:
      next = data__->BSLOW1.value ? 106 : 105;
      return true;
    case 105:
      fast(data__);
      PLC_WRITE_GLOBAL(G_BOTABLE_F, 1);
      // The latch is tested before the end sensor, so with both present the table goes through
      // 106, which resets TON1 on arrival. The end sensor without the latch leads straight to 107.
      if (data__->BSLOW1.value)
        next = 106;
      else if (front)
        next = 107;
      return true;
    case 106:
      slow(data__);
      PLC_WRITE_GLOBAL(G_BOTABLE_F, 1);
      if (front) {
        plc_ton_reset(data__->TON1);
        next = 107;
      }
      return true;
    case 107:
      PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
      PLC_WRITE_GLOBAL(G_BOTABLE_LS, 0);
      PLC_WRITE_GLOBAL(G_BOTABLE_F, 0);
      // Speed and direction stay off for a second before 108 locks the main cylinder. The delay is
      // reset as well, because 108 uses it for its confirmation.
      if (plc_ton(data__->TON1, true, ONE_SECOND)) {
        plc_ton_reset(data__->TON1);
        plc_ton_reset(delay);
        next = 108;
      }
      return true;
    case 108:
      valve(data__, Cylinder::main, true);
      if (confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERLOCK) != 0)) next = 0;
      return true;
    // Travel backward: only a loaded level at the travel height goes; its cylinders stay open.
    case 201:
      if (up && PLC_GLOBAL(G_BUPTABLE_CHECK)) {
        plc_ton_reset(delay);
        next = 202;
      } else if (down && PLC_GLOBAL(G_BDOWNTABLE_CHECK)) {
        plc_ton_reset(delay);
        next = 203;
      } else {
        next = alarm_exit(data__);
      }
      return true;
    case 202:
    case 203: {
      const bool upper_level = state == 202;
      open(data__, Cylinder::main, upper_level ? Cylinder::lower : Cylinder::upper);
      const bool sensors = PLC_GLOBAL(G_BCYLINDEROPEN) &&
                           (upper_level ? PLC_GLOBAL(G_BCYLINDERDOWNOPEN) : PLC_GLOBAL(G_BCYLINDERUPOPEN));
      if (confirmed(data__, delay, false, sensors)) next = 204;
      return true;
    }
    case 204:  // the front latch decides, as the forward travel does
      next = data__->BSLOW1.value ? 206 : 205;
      return true;
    case 205:
      fast(data__);
      PLC_WRITE_GLOBAL(G_BOTABLE_R, 1);
      if (data__->BSLOW2.value)
        next = 206;
      else if (rear)
        next = 207;
      return true;
    case 206:
      slow(data__);
      PLC_WRITE_GLOBAL(G_BOTABLE_R, 1);
      if (rear) {
        plc_ton_reset(data__->TON2);
        next = 207;
      }
      return true;
    case 207:
      PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
      PLC_WRITE_GLOBAL(G_BOTABLE_LS, 0);
      PLC_WRITE_GLOBAL(G_BOTABLE_R, 0);
      if (plc_ton(data__->TON2, true, ONE_SECOND)) {
        plc_ton_reset(data__->TON2);
        next = 0;
      }
      return true;
    // Lift: loads checked, all three cylinders locked.
    case 301:
    case 401:
      if (lift_condition(data__)) {
        plc_ton_reset(delay);
        if (state == 301) plc_ton_reset(data__->TON2);
        next = state + 1;
      } else {
        next = alarm_exit(data__);
      }
      return true;
    case 302:
    case 402:
      lock_all(data__);
      if (all_locked(data__, delay)) {
        plc_ton_reset(data__->TON2);
        // 302 leads to 303 and 402 to 403, which are not handled here: the block drives the lift
        // itself.
        next = state + 1;
      }
      return true;
    case 500:
      next = front ? 501 : alarm_exit(data__);
      return true;
    default:
      return false;
  }
}

void manual_init(LiftTableManual* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (R_TRIG* e : {&data__->R_TRRIGER_F, &data__->R_TRRIGER_R, &data__->R_TRRIGER_UP, &data__->R_TRRIGER_DOWN,
                    &data__->R_TRRIGER_CYLINDEROPEN, &data__->R_TRRIGER_CYLINDERLOCK, &data__->R_TRRIGER_CYLINDERUPLOCK,
                    &data__->R_TRRIGER_CYLINDERUPOPEN, &data__->R_TRRIGER_CYLINDERDOWNOPEN,
                    &data__->R_TRRIGER_CYLINDERDOWNLOCK})
    R_TRIG_init__(e, retain);
  for (F_TRIG* e : {&data__->F_TRRIGER_F, &data__->F_TRRIGER_R, &data__->F_TRRIGER_UP, &data__->F_TRRIGER_DOWN})
    F_TRIG_init__(e, retain);
  for (TON* t : {&data__->TON1, &data__->TON2, &data__->BCYLINDERDELAY, &data__->BCYLINDERDELAY1}) TON_init__(t, retain);
  PLC_LIFT_MANUAL_REFS(PLC_LIFT_BIND)
}

// Either source holds a command, so releasing one has no effect while the other is still on.
Held held(const LiftTableManual* data__) {
  return {PLC_GLOBAL(G_BTABLE_F) || PLC_GLOBAL(G_BSWITCHFORWARDCMD),
          PLC_GLOBAL(G_BTABLE_R) || PLC_GLOBAL(G_BSWITCHBACKWARDCMD), PLC_GLOBAL(G_BTABLE_U) || PLC_GLOBAL(G_BSWITCHUPCMD),
          PLC_GLOBAL(G_BTABLE_D) || PLC_GLOBAL(G_BSWITCHDOWNCMD)};
}

namespace {

// The motion a state belongs to while it drives or prepares it: 11-17 forward, 21-25 backward, 31-35
// up, 41-45 down (0 to 3); -1 for idle, the first states and the locks 26-28 that end both the
// backward and the down motion.
int motion_of(INT state) {
  // State 17 gives tens 1 and unit 7, within the forward limit, so 0. State 26 gives unit 6, above
  // the limit of 5, so -1. A unit of 0, as in 30, also gives -1.
  const int tens = state / 10, unit = state % 10;
  if (tens < 1 || tens > 4 || unit < 1) return -1;
  return unit <= (tens == 1 ? 7 : 5) ? tens - 1 : -1;
}

}  // namespace

INT manual_select(LiftTableManual* data__, INT state, const Held& h) {
  // The four triggers run before a decision is made. A trigger skipped while its command changed
  // would report the edge late.
  const bool edges[] = {plc_rtrig(data__->R_TRRIGER_F, h.forward), plc_rtrig(data__->R_TRRIGER_R, h.backward),
                        plc_rtrig(data__->R_TRRIGER_UP, h.up), plc_rtrig(data__->R_TRRIGER_DOWN, h.down)};
  // The first held command decides, in the order forward, backward, up, down.
  const int running = motion_of(state);
  return table_hold_to_run(state, stopped(data__),
                           {{h.forward, &data__->R_TRRIGER_F, edges[0], 10, running == 0},
                            {h.backward, &data__->R_TRRIGER_R, edges[1], 20, running == 1},
                            {h.up, &data__->R_TRRIGER_UP, edges[2], 30, running == 2},
                            {h.down, &data__->R_TRRIGER_DOWN, edges[3], 40, running == 3}});
}

bool manual_shared_state(LiftTableManual* data__, INT state, const Held& h, INT& next) {
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, rear = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  TON& delay = data__->BCYLINDERDELAY;
  switch (state) {
    case 13:
    case 14:
    case 23:
    case 24: {
      const bool upper_level = state == 13 || state == 23;
      open(data__, Cylinder::main, upper_level ? Cylinder::lower : Cylinder::upper);
      const bool sensors = PLC_GLOBAL(G_BCYLINDEROPEN) &&
                           (upper_level ? PLC_GLOBAL(G_BCYLINDERDOWNOPEN) : PLC_GLOBAL(G_BCYLINDERUPOPEN));
      bool via_timer = false;
      if (confirmed(data__, delay, false, sensors, &via_timer)) {
        if (state == 24 && via_timer) plc_ton_reset(data__->TON1);
        next = state < 20 ? 15 : 25;
      }
      return true;
    }
    case 15:
      if (!front) {
        slow(data__);
        // The direction output follows the held command in each scan of this state, so letting go
        // drops it before the front is reached.
        PLC_WRITE_GLOBAL(G_BOTABLE_F, static_cast<BOOL>(h.forward));
      } else {
        plc_ton_reset(data__->TON1);
        plc_ton_reset(delay);
        next = 16;
      }
      return true;
    case 16:
      PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
      PLC_WRITE_GLOBAL(G_BOTABLE_LS, 0);
      PLC_WRITE_GLOBAL(G_BOTABLE_F, 0);
      if (plc_ton(data__->TON1, true, ONE_SECOND)) {
        plc_ton_reset(data__->TON1);
        next = 17;
      }
      return true;
    case 17:
      valve(data__, Cylinder::main, true);
      if (confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERLOCK) != 0)) next = 0;
      return true;
    case 25:
      if (!rear) {
        slow(data__);
        PLC_WRITE_GLOBAL(G_BOTABLE_R, static_cast<BOOL>(h.backward));
      } else {
        PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
        PLC_WRITE_GLOBAL(G_BOTABLE_LS, 0);
        PLC_WRITE_GLOBAL(G_BOTABLE_R, 0);
        if (plc_ton(data__->TON1, true, ONE_SECOND)) {
          plc_ton_reset(data__->TON1);
          next = 26;
        }
      }
      return true;
    case 26:
      // Backward travel and lowering both end here. The valve is switched once, and 27 or 28 then
      // waits for the matching confirmation. With neither position sensor on, the state stays and
      // looks again in the next scan.
      plc_ton_reset(delay);
      if (up) {
        valve(data__, Cylinder::lower, true);
        next = 27;
      } else if (down) {
        valve(data__, Cylinder::upper, true);
        next = 28;
      }
      return true;
    case 27:
      if (confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERDOWNLOCK) != 0)) next = 0;
      return true;
    case 28:
      if (confirmed(data__, delay, true, PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0)) next = 0;
      return true;
    case 33:
    case 43:
      lock_all(data__);
      if (all_locked(data__, delay)) {
        plc_ton_reset(state == 33 ? data__->TON1 : data__->TON2);
        next = state + 1;
      }
      return true;
    default:
      return false;
  }
}

namespace {

// One HMI command as a row of data, so the same loops serve all six; the member pointers are
// applied to the record at run time. Since opposite is an index into COMMANDS, reordering that
// table also means updating the opposites and COMPLETION_ORDER.
struct CylinderCommand {
  __IEC_BOOL_p LiftTableManual::*command;
  IEC_BYTE (*flags)();
  R_TRIG LiftTableManual::*edge;
  Cylinder cylinder;
  bool lock;
  int opposite;  // index of the other command of the same cylinder
};
#define CMD(name, edge, cyl, lock, opp) \
  {&LiftTableManual::name, &__GET_GLOBALFLAGS_##name, &LiftTableManual::edge, Cylinder::cyl, lock, opp}
// In the order the edges are taken.
const CylinderCommand COMMANDS[] = {
    CMD(G_BCYLINDEROPEN_HMI, R_TRRIGER_CYLINDEROPEN, main, false, 1),
    CMD(G_BCYLINDERLOCK_HMI, R_TRRIGER_CYLINDERLOCK, main, true, 0),
    CMD(G_BCYLINDERUPLOCK_HMI, R_TRRIGER_CYLINDERUPLOCK, upper, true, 3),
    CMD(G_BCYLINDERUPOPEN_HMI, R_TRRIGER_CYLINDERUPOPEN, upper, false, 2),
    CMD(G_BCYLINDERDOWNOPEN_HMI, R_TRRIGER_CYLINDERDOWNOPEN, lower, false, 5),
    CMD(G_BCYLINDERDOWNLOCK_HMI, R_TRRIGER_CYLINDERDOWNLOCK, lower, true, 4),
};
#undef CMD
// The order in which finished commands are cleared: open main, lock main, open upper, lock upper,
// lock lower, open lower.
constexpr int COMPLETION_ORDER[] = {0, 1, 3, 2, 5, 4};

bool sensor_of(const LiftTableManual* data__, const CylinderCommand& c) {
  switch (c.cylinder) {
    case Cylinder::main:
      return (c.lock ? PLC_GLOBAL(G_BCYLINDERLOCK) : PLC_GLOBAL(G_BCYLINDEROPEN)) != 0;
    case Cylinder::upper:
      return (c.lock ? PLC_GLOBAL(G_BCYLINDERUPLOCK) : PLC_GLOBAL(G_BCYLINDERUPOPEN)) != 0;
    case Cylinder::lower:
      return (c.lock ? PLC_GLOBAL(G_BCYLINDERDOWNLOCK) : PLC_GLOBAL(G_BCYLINDERDOWNOPEN)) != 0;
  }
  return false;
}

}  // namespace

void manual_cylinder_commands(LiftTableManual* data__) {
  auto signal = [data__](const CylinderCommand& c) { return TableSignal{&(data__->*c.command), c.flags}; };
  bool edges[6];
  // All six edges are taken before a command is cleared below; otherwise clearing an opposite
  // could hide the edge it had in this scan.
  for (int i = 0; i < 6; ++i) edges[i] = plc_rtrig(data__->*COMMANDS[i].edge, signal(COMMANDS[i]).get());
  for (int i = 0; i < 6; ++i) {
    if (!edges[i]) continue;
    valve(data__, COMMANDS[i].cylinder, COMMANDS[i].lock);
    // The six commands share this timer, so a new edge also restarts the wait of a command still
    // pending on another cylinder.
    plc_ton_reset(data__->BCYLINDERDELAY1);
    signal(COMMANDS[COMMANDS[i].opposite]).set(false);
  }
  for (int i : COMPLETION_ORDER) {
    const CylinderCommand& c = COMMANDS[i];
    if (!signal(c).get()) continue;
    if (confirmed(data__, data__->BCYLINDERDELAY1, c.lock, sensor_of(data__, c))) signal(c).set(false);
  }
}

}  // namespace lift

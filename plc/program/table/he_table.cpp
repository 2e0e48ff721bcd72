/*
 * Drives a two-position table between its front and back ends through two cyclic state machines,
 * one started by request flags and one by held commands. Both loosen the bolts, open the
 * cylinders, switch the brake output, wait for the door signal, travel, settle, lock and clamp,
 * then return to state 0. A body call handles one state and stores the successor in a global state
 * word, so a sequence spreads over many scans. The init functions must run before the bodies,
 * because bodies and shared helpers work through the references bound there. Waits end on a sensor
 * or a delay timer, depending on option flags.
 */
#include "plc/program/table/he_table.h"

namespace {

// Standstill time between switching travel off and locking, used by states 221 and 330 of the
// automatic block and 160 and 180 of the manual one.
constexpr TIME SETTLE = {1, 0};

// Valve pairs: side A opens the cylinder / loosens the bolt, side B locks / clamps.
template <class B>
void upper_cylinder(B* data__, bool lock) {
  // The two sides are written as complements: lock = true gives A = 0, B = 1. None of these
  // helpers switches both sides off, so a valve pair holds its last commanded position when a
  // sequence goes idle.
  PLC_WRITE_GLOBAL(G_BOUPCYLINDER_A, static_cast<BOOL>(!lock));
  PLC_WRITE_GLOBAL(G_BOUPCYLINDER_B, static_cast<BOOL>(lock));
}
template <class B>
void lower_cylinder(B* data__, bool lock) {
  PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_A, static_cast<BOOL>(!lock));
  PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_B, static_cast<BOOL>(lock));
}
template <class B>
void upper_bolt(B* data__, bool clamp) {
  PLC_WRITE_GLOBAL(G_BOUPBOLT_A, static_cast<BOOL>(!clamp));
  PLC_WRITE_GLOBAL(G_BOUPBOLT_B, static_cast<BOOL>(clamp));
}
template <class B>
void lower_bolt(B* data__, bool clamp) {
  PLC_WRITE_GLOBAL(G_BODOWNBOLT_A, static_cast<BOOL>(!clamp));
  PLC_WRITE_GLOBAL(G_BODOWNBOLT_B, static_cast<BOOL>(clamp));
}

// Both sensors, or with the single-cylinder option either one.
template <class B>
bool pair(const B* data__, bool a, bool b) {
  // With readings (true, false) the result is true under the single-cylinder option and false
  // without it.
  return PLC_GLOBAL(G_TABLESINGLECYLINDERENABLE) ? (a || b) : (a && b);
}
template <class B>
bool bolts_loose(const B* data__) {
  return pair(data__, PLC_GLOBAL(G_BUPBOLTLOOSE) != 0, PLC_GLOBAL(G_BDOWNBOLTLOOSE) != 0);
}
template <class B>
bool cylinders_open(const B* data__) {
  return pair(data__, PLC_GLOBAL(G_BCYLINDERUPOPEN) != 0, PLC_GLOBAL(G_BCYLINDERDOWNOPEN) != 0);
}

// A wait: the sensor with its option, else the delay timer run until it elapses and then restarted.
inline bool waited(TON& timer, bool use_sensor, bool sensor, const TIME& delay) {
  // The sensor path leaves the timer untouched, so states that lead into a wait reset its timer
  // first; otherwise time left from an earlier, interrupted wait could count.
  if (use_sensor) return sensor;
  // Each call advances the timer, so a waiting state has to call this in every scan. True comes
  // back in the elapsing scan only, as the timer then starts over, so the caller must leave its
  // state on that result.
  if (!plc_ton(timer, true, delay)) return false;
  plc_ton_reset(timer);
  return true;
}
template <class B>
bool bolt_wait(B* data__, TON& timer, bool clamp, bool sensor) {
  // The two directions have separate sensor options: clamping can wait for a sensor while
  // loosening runs on the delay, or the reverse. Both directions share one delay time.
  return waited(timer, plc_read(clamp ? data__->G_BUSEBOLTSIGNAL2 : data__->G_BUSEBOLTSIGNAL) != 0, sensor,
                PLC_GLOBAL(G_BBOLTIDELAYTIME1));
}
template <class B>
bool cylinder_wait(B* data__, TON& timer, bool lock, bool sensor) {
  return waited(timer, plc_read(lock ? data__->G_BUSECYLINDERSIGNAL2 : data__->G_BUSECYLINDERSIGNAL) != 0, sensor,
                PLC_GLOBAL(G_BCYLINDERDELAYTIME1));
}

// Drops both speeds and both directions in one go. The brake output is not included: after arrival
// it stays at 1 through locking and clamping until an idle state writes 0.
template <class B>
void travel_off(B* data__) {
  PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_LS, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_F, 0);
  PLC_WRITE_GLOBAL(G_BOTABLE_R, 0);
}

// Tests levels, not edges: a single active input is enough, and the automatic block is held in
// state 0 for as long as one remains on.
template <class B>
bool stopped(const B* data__) {
  return PLC_GLOBAL(G_BTABLESTOP) || PLC_GLOBAL(G_BTABLEEMERG) || PLC_GLOBAL(G_BSWITCHSTOPCMD);
}

// Binds the references both blocks have in common, including those the shared helpers read or
// write. A new global used in a shared helper belongs here, so that both block types have it
// bound; one used by a single block goes into that block's own init.
template <class B>
void bind_common(B* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  PLC_BIND_GLOBAL(G_BTABLESTOP, retain);
  PLC_BIND_GLOBAL(G_BTABLEEMERG, retain);
  PLC_BIND_GLOBAL(G_BSWITCHSTOPCMD, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLE1SLOW, retain);
  PLC_BIND_GLOBAL(G_BTABLE2SLOW, retain);
  PLC_BIND_GLOBAL(G_BOTABLE_HS, retain);
  PLC_BIND_GLOBAL(G_BOTABLE_LS, retain);
  PLC_BIND_GLOBAL(G_BOTABLE_F, retain);
  PLC_BIND_GLOBAL(G_BOTABLE_R, retain);
  PLC_BIND_GLOBAL(G_BOHIGHTTABLEBRAKE, retain);
  PLC_BIND_GLOBAL(G_BOUPCYLINDER_A, retain);
  PLC_BIND_GLOBAL(G_BOUPCYLINDER_B, retain);
  PLC_BIND_GLOBAL(G_BODOWNCYLINDER_A, retain);
  PLC_BIND_GLOBAL(G_BODOWNCYLINDER_B, retain);
  PLC_BIND_GLOBAL(G_BOUPBOLT_A, retain);
  PLC_BIND_GLOBAL(G_BOUPBOLT_B, retain);
  PLC_BIND_GLOBAL(G_BODOWNBOLT_A, retain);
  PLC_BIND_GLOBAL(G_BODOWNBOLT_B, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERUPOPEN, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERUPLOCK, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERDOWNOPEN, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERDOWNLOCK, retain);
  PLC_BIND_GLOBAL(G_BUPBOLTCLAMP, retain);
  PLC_BIND_GLOBAL(G_BUPBOLTLOOSE, retain);
  PLC_BIND_GLOBAL(G_BDOWNBOLTCLAMP, retain);
  PLC_BIND_GLOBAL(G_BDOWNBOLTLOOSE, retain);
  PLC_BIND_GLOBAL(G_BBOLT, retain);
  PLC_BIND_GLOBAL(G_BUSEBOLTSIGNAL, retain);
  PLC_BIND_GLOBAL(G_BUSEBOLTSIGNAL2, retain);
  PLC_BIND_GLOBAL(G_BUSECYLINDERSIGNAL, retain);
  PLC_BIND_GLOBAL(G_BUSECYLINDERSIGNAL2, retain);
  PLC_BIND_GLOBAL(G_TABLESINGLECYLINDERENABLE, retain);
  PLC_BIND_GLOBAL(G_BUSESWITCHTSAFEDOOR, retain);
  PLC_BIND_GLOBAL(G_BSWITCHTSAFEDOORMOVEDONE, retain);
  PLC_BIND_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, retain);
  PLC_BIND_GLOBAL(G_BSWITCHINFORWARD, retain);
  PLC_BIND_GLOBAL(G_BSWITCHINBACK, retain);
  PLC_BIND_GLOBAL(G_BBOLTIDELAYTIME1, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERDELAYTIME1, retain);
  PLC_BIND_GLOBAL(G_DTABLEBRAKEDELAY, retain);
  PLC_BIND_GLOBAL(G_BOEXTABLEOK, retain);
}

// The endings shared by both blocks: lock both cylinders (500), then clamp both bolts (520).
// Returns the next state.
template <class B>
INT both_locked_ending(B* data__, INT state, TON& cylinder_delay, TON& bolt_delay, bool report_ok) {
  switch (state) {
    // Reached only with the single-cylinder option. Both cylinders are driven, but one lock sensor
    // is enough to go on, and state 520 treats the clamp sensors the same way.
    case 500:
      upper_cylinder(data__, true);
      lower_cylinder(data__, true);
      return cylinder_wait(data__, cylinder_delay, true,
                           PLC_GLOBAL(G_BCYLINDERUPLOCK) || PLC_GLOBAL(G_BCYLINDERDOWNLOCK))
                 ? 510
                 : 500;
    case 510:
      // Runs for one scan to give the clamp wait in 520 a fresh timer. With report_ok, completion
      // is signalled here, once the cylinders are locked and before the bolts are clamped. Without
      // bolts the sequence ends at once.
      plc_ton_reset(bolt_delay);
      if (report_ok) PLC_WRITE_GLOBAL(G_BOEXTABLEOK, 1);
      return PLC_GLOBAL(G_BBOLT) ? 520 : 0;
    case 520:
      upper_bolt(data__, true);
      lower_bolt(data__, true);
      return bolt_wait(data__, bolt_delay, true, PLC_GLOBAL(G_BUPBOLTCLAMP) || PLC_GLOBAL(G_BDOWNBOLTCLAMP)) ? 0 : 520;
    default:
      return state;
  }
}

}  // namespace

// Must run once before the body. Besides the shared references it clears the request, latch and
// direction flags, so the first scan finds no pending request unless one is set after this call.
void FB_HEXTABLE_AUTO_init__(FB_HEXTABLE_AUTO* data__, BOOL retain) {
  bind_common(data__, retain);
  for (auto* b : {&data__->BTABLEFORWARTFLAG, &data__->BTABLEBACKFORWARTFLAG, &data__->BTABLEEXCHANGEFLAG,
                  &data__->BSLOW1, &data__->BSLOW2, &data__->BEXCHANGE_F, &data__->BEXCHANGE_R, &data__->BTABLEF,
                  &data__->BTABLER})
    plc_init_member(*b, 0, retain);
  R_TRIG_init__(&data__->F_SLOW1, retain);
  R_TRIG_init__(&data__->F_SLOW2, retain);
  for (TON* t : {&data__->TON1, &data__->TON2, &data__->BBOLTDELAY, &data__->BCYLINDERDELAY, &data__->TON_ALARM1,
                 &data__->TON_ALARM2, &data__->TON_BRAKEDELAY})
    TON_init__(t, retain);
  // References used by the automatic block alone: its state word and the supervision enables,
  // times and alarm outputs.
  PLC_BIND_GLOBAL(G_TABLE_STATE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTWAITSLOWSIGNAL, retain);
  PLC_BIND_GLOBAL(G_BHIGHTWAITINPLACESIGNAL, retain);
  PLC_BIND_GLOBAL(G_BHIGHT_USESLOWALARM, retain);
  PLC_BIND_GLOBAL(G_BHIGHT_USEINPLACEALARM, retain);
  PLC_BIND_GLOBAL(G_THIGHTWAITSLOWTIME, retain);
  PLC_BIND_GLOBAL(G_THIGHTWAITINPLACETIME, retain);
  PLC_BIND_GLOBAL(G_NHIGHTWAITALARM, retain);
  PLC_BIND_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, retain);
}

namespace {

// States 210/220 (forward) and 310/320 (back): travel fast then slow, with supervision.
INT auto_travel(FB_HEXTABLE_AUTO* data__, INT state, bool forward) {
  const bool fast_state = state == 210 || state == 310;
  // The direction selects a parallel set of states, sensors and alarm codes: forward uses 210,
  // 220, 221 and codes 1 and 2; back uses 310, 320, 330 and codes 3 and 4.
  const INT arrived = forward ? 221 : 330;
  const INT slow_state = forward ? 220 : 320;
  const bool in_place = plc_read(forward ? data__->G_BTABLEF_INPLACE : data__->G_BTABLER_INPLACE) != 0;
  const bool slow_seen = (forward ? data__->BSLOW1 : data__->BSLOW2).value != 0;
  // TON_ALARM1 is called further down, so its Q here is the result of the previous scan.
  // TON_ALARM2 was already called in this scan, before the state switch.
  const bool slow_due = data__->TON_ALARM1.Q.value != 0, arrival_due = data__->TON_ALARM2.Q.value != 0;
  const INT code_slow = forward ? 1 : 3, code_in_place = forward ? 2 : 4;
  PLC_WRITE_GLOBAL(G_BOTABLE_HS, static_cast<BOOL>(fast_state));
  PLC_WRITE_GLOBAL(G_BOTABLE_LS, static_cast<BOOL>(!fast_state));
  // Only the wanted direction is raised. The opposite one is not cleared here; travel_off in the
  // idle and arrival states is what drops both.
  if (forward)
    PLC_WRITE_GLOBAL(G_BOTABLE_F, 1);
  else
    PLC_WRITE_GLOBAL(G_BOTABLE_R, 1);
  INT next = state;
  if (fast_state) {
    // A due timer stands in for a missing sensor: slow_due switches to slow travel as the slow
    // signal would. The slow signal outranks the in-place one, so if both are on the table passes
    // through the slow state for one scan and is found arrived in the next.
    if (slow_seen || slow_due) {
      plc_ton_reset(data__->TON1);
      next = slow_state;
    } else if (in_place || arrival_due) {
      next = arrived;
    }
    // With the alarm option the timeout ends the run instead and overrides the successor chosen
    // above. The travel outputs are left to the idle state. Example: forward with slow_due gives
    // alarm code 1 and state 0 rather than 220.
    if (slow_due && PLC_GLOBAL(G_BHIGHT_USESLOWALARM)) {
      PLC_WRITE_GLOBAL(G_NHIGHTWAITALARM, code_slow);
      next = 0;
    }
    const bool out = plc_read(forward ? data__->G_BOTABLE_F : data__->G_BOTABLE_R) != 0;
    // Supervises the fast phase only, as the slow states do not call this timer. With the enable
    // off its input is false and slow_due never comes.
    plc_ton(data__->TON_ALARM1, out && PLC_GLOBAL(G_BHIGHTWAITSLOWSIGNAL), PLC_GLOBAL(G_THIGHTWAITSLOWTIME));
  } else if (in_place || arrival_due) {
    next = arrived;
  }
  // Applies to fast and slow travel and is tested last, so if both timeouts are due with their
  // alarm options on, the in-place code replaces the slow code.
  if (arrival_due && PLC_GLOBAL(G_BHIGHT_USEINPLACEALARM)) {
    PLC_WRITE_GLOBAL(G_NHIGHTWAITALARM, code_in_place);
    next = 0;
  }
  return next;
}

// States 221 and 330: settle 1 s, request the door closed; with a door fitted wait while it is
// still reported in place; then lock.
INT auto_arrived(FB_HEXTABLE_AUTO* data__, INT state, TON& settle, INT lock_state) {
  travel_off(data__);
  // Everything below runs only in the scan in which the settle time elapses; until then the state
  // merely keeps travel off.
  if (!plc_ton(settle, true, SETTLE)) return state;
  plc_ton_reset(settle);
  plc_ton_reset(data__->BCYLINDERDELAY);
  PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
  // The settle timer has just been reset, so while the door is still reported in place this check
  // comes round again only after another full second.
  if (PLC_GLOBAL(G_BSWITCHTSAFEDOORMOVEDONE) && PLC_GLOBAL(G_BUSESWITCHTSAFEDOOR)) return state;
  // With the single-cylinder option both ends share the ending at 500; otherwise the caller's
  // state locks the one cylinder that belongs to this end.
  return PLC_GLOBAL(G_TABLESINGLECYLINDERENABLE) ? 500 : lock_state;
}

void no_sensor(FB_HEXTABLE_AUTO* data__) { PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 1); }

}  // namespace

// One scan: handle a stop or a new request, latch the slow signals, update arrival supervision,
// then run one state. A stop sets the word to 0 before the switch reads it, so the idle case
// clears the travel outputs in that same scan.
void FB_HEXTABLE_AUTO_body__(FB_HEXTABLE_AUTO* data__) {
  if (!plc_block_runs(data__)) return;
  const TableWord state_word = TABLE_WORD(G_TABLE_STATE);
  if (stopped(data__)) {
    state_word.set(0);
    PLC_WRITE_GLOBAL(G_BOEXTABLEOK, 0);
  } else {
    // Requests are looked at in state 0 alone, so a running sequence cannot be redirected. Forward
    // outranks back and back outranks exchange: forward and exchange together start state 10. The
    // start state is already executed in this scan, because the word is read again below.
    if (state_word.get() == 0) {
      INT start = 0;
      if (data__->BTABLEFORWARTFLAG.value)
        start = 10;
      else if (data__->BTABLEBACKFORWARTFLAG.value)
        start = 20;
      else if (data__->BTABLEEXCHANGEFLAG.value)
        start = 30;
      if (start != 0) {
        state_word.set(start);
        PLC_WRITE_GLOBAL(G_BOEXTABLEOK, 0);
      }
    }
    const bool slow1 = PLC_GLOBAL(G_BTABLE1SLOW) != 0, slow2 = PLC_GLOBAL(G_BTABLE2SLOW) != 0;
    // The edge call stands first so that it runs in every scan; after a true slow1, || would skip
    // it. The flag is a latch: a short slow signal is remembered until the idle case clears it.
    if (plc_rtrig(data__->F_SLOW1, slow1) || slow1) plc_set_member(data__->BSLOW1, 1);
    if (plc_rtrig(data__->F_SLOW2, slow2) || slow2) plc_set_member(data__->BSLOW2, 1);
  }
  // Called outside the switch so that one timer spans fast and slow travel without restarting
  // between them. Its input uses the direction outputs as the previous scan left them, and it
  // falls back to zero when both are off.
  plc_ton(data__->TON_ALARM2,
          (PLC_GLOBAL(G_BOTABLE_F) || PLC_GLOBAL(G_BOTABLE_R)) && PLC_GLOBAL(G_BHIGHTWAITINPLACESIGNAL),
          PLC_GLOBAL(G_THIGHTWAITINPLACETIME));

  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, back = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const INT state = state_word.get();
  INT next = state;
  switch (state) {
    // Runs in scans that start no sequence. Clearing the latches and timers here keeps a slow
    // signal or elapsed time from one run out of the next.
    case 0:
      for (auto* b : {&data__->BSLOW1, &data__->BSLOW2, &data__->BEXCHANGE_F, &data__->BEXCHANGE_R, &data__->BTABLEF,
                      &data__->BTABLER})
        plc_set_member(*b, 0);
      for (TON* t : {&data__->TON1, &data__->TON2, &data__->TON_ALARM1, &data__->TON_ALARM2}) plc_ton_reset(*t);
      travel_off(data__);
      PLC_WRITE_GLOBAL(G_BOHIGHTTABLEBRAKE, 0);
      PLC_WRITE_GLOBAL(G_BSWITCHINFORWARD, 0);
      PLC_WRITE_GLOBAL(G_BSWITCHINBACK, 0);
      break;
    case 10:
      // Already at the target, so only the door is asked to close. A run starts only from the
      // opposite sensor; with neither sensor on the position is unknown, the alarm is raised and
      // nothing moves.
      if (front) {
        PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
        next = 0;
      } else if (back) {
        plc_set_member(data__->BTABLEF, 1);
        plc_set_member(data__->BTABLER, 0);
        PLC_WRITE_GLOBAL(G_BSWITCHINFORWARD, 1);
        next = 100;
      } else {
        no_sensor(data__);
        next = 0;
      }
      break;
    case 20:
      if (back) {
        PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
        next = 0;
      } else if (front) {
        plc_set_member(data__->BTABLER, 1);
        plc_set_member(data__->BTABLEF, 0);
        PLC_WRITE_GLOBAL(G_BSWITCHINBACK, 1);
        next = 100;
      } else {
        no_sensor(data__);
        next = 0;
      }
      break;
    case 30:
      // An exchange has no fixed target: it goes to whichever end the table is not at. From the
      // front it sets BEXCHANGE_R and leads to 300, from the back BEXCHANGE_F and 200. The sensors
      // are read anew in each scan spent here.
      if (front && !back) {
        plc_set_member(data__->BEXCHANGE_R, 1);
        plc_set_member(data__->BEXCHANGE_F, 0);
        plc_ton_reset(data__->BCYLINDERDELAY);
        PLC_WRITE_GLOBAL(G_BSWITCHINBACK, 1);
        next = 100;
      } else if (back && !front) {
        plc_set_member(data__->BEXCHANGE_F, 1);
        plc_set_member(data__->BEXCHANGE_R, 0);
        PLC_WRITE_GLOBAL(G_BSWITCHINFORWARD, 1);
        next = 100;
      } else if (!front && !back) {
        plc_ton_reset(data__->BCYLINDERDELAY);
        no_sensor(data__);
        next = 0;
      }  // both: stays until a stop
      break;
    case 100:
      // Both wait timers start from zero here, whatever an interrupted run left in them. Without
      // bolts, state 110 is skipped.
      plc_ton_reset(data__->BCYLINDERDELAY);
      plc_ton_reset(data__->BBOLTDELAY);
      next = PLC_GLOBAL(G_BBOLT) ? 110 : 120;
      break;
    case 110:
      upper_bolt(data__, false);
      lower_bolt(data__, false);
      if (bolt_wait(data__, data__->BBOLTDELAY, false, bolts_loose(data__))) next = 120;
      break;
    case 120:
      upper_cylinder(data__, false);
      lower_cylinder(data__, false);
      PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 0);
      // Held at zero through the whole cylinder wait, so that the brake delay in 130 counts from
      // the end of that wait.
      plc_ton_reset(data__->TON_BRAKEDELAY);
      if (cylinder_wait(data__, data__->BCYLINDERDELAY, false, cylinders_open(data__))) next = 130;
      break;
    case 130:
      PLC_WRITE_GLOBAL(G_BOHIGHTTABLEBRAKE, 1);
      // Two conditions guard the start of travel: the brake delay has elapsed and the door reports
      // that it has moved. The timer keeps its elapsed state while the door is awaited.
      if (plc_ton(data__->TON_BRAKEDELAY, true, PLC_GLOBAL(G_DTABLEBRAKEDELAY)) &&
          PLC_GLOBAL(G_BSWITCHTSAFEDOORMOVEDONE)) {
        plc_ton_reset(data__->TON_BRAKEDELAY);
        const bool f = data__->BTABLEF.value != 0, r = data__->BTABLER.value != 0;
        const bool xf = data__->BEXCHANGE_F.value != 0, xr = data__->BEXCHANGE_R.value != 0;
        // The flags set in 10, 20 or 30 decide the direction, with a direct request ahead of an
        // exchange. If no line matches, the state stays at 130 and the delay, just reset, runs
        // again.
        if (f && !r)
          next = 200;
        else if (r && !f)
          next = 300;
        else if (xf && !xr)
          next = 200;
        else if (xr && !xf)
          next = 300;
      }
      break;
    case 200:
      plc_set_member(data__->BTABLEF, 0);
      plc_set_member(data__->BEXCHANGE_F, 0);
      // The direction flags are used up once travel begins. If the slow signal was latched on the
      // way here, the fast phase is left out: BSLOW1 = 1 leads from 200 straight to 220.
      next = data__->BSLOW1.value ? 220 : 210;
      break;
    case 210:
    case 220:
      next = auto_travel(data__, state, true);
      break;
    case 221:
      next = auto_arrived(data__, state, data__->TON1, 224);
      break;
    case 224:
      // Only the upper cylinder is locked at the front, and 232 clamps only the upper bolt. States
      // 334 and 420 do the same with the lower ones at the back.
      upper_cylinder(data__, true);
      if (cylinder_wait(data__, data__->BCYLINDERDELAY, true, PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0)) next = 230;
      break;
    case 230:
      plc_ton_reset(data__->BBOLTDELAY);
      // Signals completion once the cylinder is locked; a fitted bolt is still clamped afterwards
      // in 232.
      PLC_WRITE_GLOBAL(G_BOEXTABLEOK, 1);
      next = PLC_GLOBAL(G_BBOLT) ? 232 : 0;
      break;
    case 232:
      upper_bolt(data__, true);
      if (bolt_wait(data__, data__->BBOLTDELAY, true, PLC_GLOBAL(G_BUPBOLTCLAMP) != 0)) next = 0;
      break;
    case 300:
      plc_set_member(data__->BEXCHANGE_R, 0);
      plc_set_member(data__->BTABLER, 0);
      next = data__->BSLOW2.value ? 320 : 310;
      break;
    case 310:
    case 320:
      next = auto_travel(data__, state, false);
      break;
    case 330:
      next = auto_arrived(data__, state, data__->TON2, 334);
      break;
    case 334:
      lower_cylinder(data__, true);
      if (cylinder_wait(data__, data__->BCYLINDERDELAY, true, PLC_GLOBAL(G_BCYLINDERDOWNLOCK) != 0)) next = 410;
      break;
    case 410:
      plc_ton_reset(data__->BBOLTDELAY);
      next = PLC_GLOBAL(G_BBOLT) ? 420 : 0;
      break;
    case 420:
      lower_bolt(data__, true);
      if (bolt_wait(data__, data__->BBOLTDELAY, true, PLC_GLOBAL(G_BDOWNBOLTCLAMP) != 0)) next = 0;
      break;
    case 500:
    case 510:
    case 520:
      next = both_locked_ending(data__, state, data__->BCYLINDERDELAY, data__->BBOLTDELAY, true);
      break;
    // A state number not listed above is kept as it is until a stop sets the word back to 0.
    default:
      break;
  }
  if (next != state) state_word.set(next);
  // Placed after the switch so that a reset wins over a completion signal raised by a state in the
  // same scan.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) PLC_WRITE_GLOBAL(G_BOEXTABLEOK, 0);
}

// Must run once before the body. The timers ending in 1 next to BBOLTDELAY and BCYLINDERDELAY
// serve the HMI commands, which keeps those commands from disturbing the waits of the travel
// sequence.
void FB_HEXTABLE_MANUAL_init__(FB_HEXTABLE_MANUAL* data__, BOOL retain) {
  bind_common(data__, retain);
  for (R_TRIG* e : {&data__->R_TRRIGER_F, &data__->R_TRRIGER_R, &data__->R_TRRIGER_CYLINDERUPLOCK,
                    &data__->R_TRRIGER_CYLINDERUPOPEN, &data__->R_TRRIGER_CYLINDERDOWNOPEN,
                    &data__->R_TRRIGER_CYLINDERDOWNLOCK, &data__->R_TRRIGER_UPBOLTCLAMP, &data__->R_TRRIGER_UPBOLTLOOSE,
                    &data__->R_TRRIGER_DOWNBOLTCLAMP, &data__->R_TRRIGER_DOWNBOLTLOOSE})
    R_TRIG_init__(e, retain);
  for (TON* t : {&data__->BBOLTDELAY, &data__->BBOLTDELAY1, &data__->BCYLINDERDELAY, &data__->BCYLINDERDELAY1,
                 &data__->TON_BRAKEDELAY, &data__->TON1})
    TON_init__(t, retain);
  PLC_BIND_GLOBAL(G_BOHETABLE_STATE, retain);
  PLC_BIND_GLOBAL(G_BTABLE_F, retain);
  PLC_BIND_GLOBAL(G_BTABLE_R, retain);
  PLC_BIND_GLOBAL(G_BSWITCHFORWARDCMD, retain);
  PLC_BIND_GLOBAL(G_BSWITCHBACKWARDCMD, retain);
  PLC_BIND_GLOBAL(G_BOSWITCHBACKLOADDONE, retain);
  PLC_BIND_GLOBAL(G_BOMACHINELOCK, retain);
  PLC_BIND_GLOBAL(G_BTABLESAFELIMIT, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERUPLOCK_HMI, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERUPOPEN_HMI, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERDOWNOPEN_HMI, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERDOWNLOCK_HMI, retain);
  PLC_BIND_GLOBAL(G_BUPBOLTCLAMP_HMI, retain);
  PLC_BIND_GLOBAL(G_BUPBOLTLOOSE_HMI, retain);
  PLC_BIND_GLOBAL(G_BDOWNBOLTCLAMP_HMI, retain);
  PLC_BIND_GLOBAL(G_BDOWNBOLTLOOSE_HMI, retain);
}

namespace {

// One HMI cylinder or bolt command: its edge detector, the valve it sets, the opposite command it
// drops, its feedback (single-cylinder: either one) and the sensor option.
struct PanelCommand {
  TableSignal command;
  // A reference, because the detector's memory has to survive in the block while this table is
  // rebuilt in each call.
  R_TRIG& edge;
  TableSignal valve_a, valve_b;
  bool lock;  // lock / clamp: A FALSE, B TRUE; open / loose: A TRUE, B FALSE
  TableSignal opposite;
  // A value sampled while the table is built, unlike the signals above, which are read and written
  // later through their handles.
  bool feedback;
  bool use_sensor;
  bool is_bolt;
  bool upper;
};

// Works in fixed passes: build the table, drop commands on reset, choose which ones count, collect
// the edges, act on them, then clear finished commands. A command stays raised until its feedback
// or delay confirms it, so the HMI signal also shows that the motion is still running.
void manual_commands(FB_HEXTABLE_MANUAL* data__) {
  const bool single = PLC_GLOBAL(G_TABLESINGLECYLINDERENABLE) != 0;
  // Under the single-cylinder option the other side's sensor also confirms: with only dn_lock on,
  // an upper lock command is finished; without the option it keeps waiting for up_lock.
  const auto fb = [single](bool own, bool other) { return own || (single && other); };
  const bool up_open = PLC_GLOBAL(G_BCYLINDERUPOPEN) != 0, up_lock = PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0;
  const bool dn_open = PLC_GLOBAL(G_BCYLINDERDOWNOPEN) != 0, dn_lock = PLC_GLOBAL(G_BCYLINDERDOWNLOCK) != 0;
  const bool ub_clamp = PLC_GLOBAL(G_BUPBOLTCLAMP) != 0, ub_loose = PLC_GLOBAL(G_BUPBOLTLOOSE) != 0;
  const bool db_clamp = PLC_GLOBAL(G_BDOWNBOLTCLAMP) != 0, db_loose = PLC_GLOBAL(G_BDOWNBOLTLOOSE) != 0;
  const bool cyl_open_sensor = PLC_GLOBAL(G_BUSECYLINDERSIGNAL) != 0, cyl_lock_sensor = PLC_GLOBAL(G_BUSECYLINDERSIGNAL2) != 0;
  const bool bolt_loose_sensor = PLC_GLOBAL(G_BUSEBOLTSIGNAL) != 0, bolt_clamp_sensor = PLC_GLOBAL(G_BUSEBOLTSIGNAL2) != 0;
  // In the order the edges are acted on.
  const PanelCommand commands[8] = {
      {TABLE_SIGNAL(G_BCYLINDERUPLOCK_HMI), data__->R_TRRIGER_CYLINDERUPLOCK, TABLE_SIGNAL(G_BOUPCYLINDER_A),
       TABLE_SIGNAL(G_BOUPCYLINDER_B), true, TABLE_SIGNAL(G_BCYLINDERUPOPEN_HMI), fb(up_lock, dn_lock), cyl_lock_sensor,
       false, true},
      {TABLE_SIGNAL(G_BCYLINDERUPOPEN_HMI), data__->R_TRRIGER_CYLINDERUPOPEN, TABLE_SIGNAL(G_BOUPCYLINDER_A),
       TABLE_SIGNAL(G_BOUPCYLINDER_B), false, TABLE_SIGNAL(G_BCYLINDERUPLOCK_HMI), fb(up_open, dn_open), cyl_open_sensor,
       false, true},
      {TABLE_SIGNAL(G_BCYLINDERDOWNOPEN_HMI), data__->R_TRRIGER_CYLINDERDOWNOPEN, TABLE_SIGNAL(G_BODOWNCYLINDER_A),
       TABLE_SIGNAL(G_BODOWNCYLINDER_B), false, TABLE_SIGNAL(G_BCYLINDERDOWNLOCK_HMI), fb(dn_open, up_open),
       cyl_open_sensor, false, false},
      {TABLE_SIGNAL(G_BCYLINDERDOWNLOCK_HMI), data__->R_TRRIGER_CYLINDERDOWNLOCK, TABLE_SIGNAL(G_BODOWNCYLINDER_A),
       TABLE_SIGNAL(G_BODOWNCYLINDER_B), true, TABLE_SIGNAL(G_BCYLINDERDOWNOPEN_HMI), fb(dn_lock, up_lock),
       cyl_lock_sensor, false, false},
      {TABLE_SIGNAL(G_BUPBOLTCLAMP_HMI), data__->R_TRRIGER_UPBOLTCLAMP, TABLE_SIGNAL(G_BOUPBOLT_A),
       TABLE_SIGNAL(G_BOUPBOLT_B), true, TABLE_SIGNAL(G_BUPBOLTLOOSE_HMI), fb(ub_clamp, db_clamp), bolt_clamp_sensor,
       true, true},
      {TABLE_SIGNAL(G_BUPBOLTLOOSE_HMI), data__->R_TRRIGER_UPBOLTLOOSE, TABLE_SIGNAL(G_BOUPBOLT_A),
       TABLE_SIGNAL(G_BOUPBOLT_B), false, TABLE_SIGNAL(G_BUPBOLTCLAMP_HMI), fb(ub_loose, db_loose), bolt_loose_sensor,
       true, true},
      {TABLE_SIGNAL(G_BDOWNBOLTCLAMP_HMI), data__->R_TRRIGER_DOWNBOLTCLAMP, TABLE_SIGNAL(G_BODOWNBOLT_A),
       TABLE_SIGNAL(G_BODOWNBOLT_B), true, TABLE_SIGNAL(G_BDOWNBOLTLOOSE_HMI), fb(db_clamp, ub_clamp),
       bolt_clamp_sensor, true, false},
      {TABLE_SIGNAL(G_BDOWNBOLTLOOSE_HMI), data__->R_TRRIGER_DOWNBOLTLOOSE, TABLE_SIGNAL(G_BODOWNBOLT_A),
       TABLE_SIGNAL(G_BODOWNBOLT_B), false, TABLE_SIGNAL(G_BDOWNBOLTCLAMP_HMI), fb(db_loose, ub_loose),
       bolt_loose_sensor, true, false},
  };

  // Comes before edge detection, so a command cleared here does not move a valve in this scan.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER))
    for (const PanelCommand& c : commands) c.command.set(false);

  // Which commands are looked at: all, or with the safe limit only those of the end the table is at,
  // and away from both ends only opening and loosening (locking and clamping are dropped).
  const bool safe_limit = PLC_GLOBAL(G_BTABLESAFELIMIT) != 0;
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, back = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  bool looked_at[8];
  for (int i = 0; i < 8; ++i) {
    const PanelCommand& c = commands[i];
    // With the limit on, the front sensor decides first: at the front an upper command counts and
    // a lower one does not, at the back it is the reverse. Between the ends a loosen command
    // counts and a clamp command is also cleared.
    looked_at[i] = !safe_limit || (front ? c.upper : back ? !c.upper : !c.lock);
    if (safe_limit && !front && !back && c.lock) c.command.set(false);
  }
  bool edges[8];
  // All edges are collected before one is acted on, since acting clears the opposite command. A
  // command not looked at leaves its detector uncalled, so if it is still raised when it becomes
  // eligible, it can produce its edge then.
  for (int i = 0; i < 8; ++i) edges[i] = looked_at[i] && plc_rtrig(commands[i].edge, commands[i].command.get());
  for (int i = 0; i < 8; ++i) {
    if (!edges[i]) continue;
    const PanelCommand& c = commands[i];
    // For opposite commands with edges in the same scan the later entry wins: upper lock (0) sets
    // A = 0, B = 1, then upper open (1) sets A = 1, B = 0, and each has cleared the other's
    // command.
    c.valve_a.set(!c.lock);
    c.valve_b.set(c.lock);
    c.opposite.set(false);
    // One timer serves all four bolt commands and one all four cylinder commands, so a new edge
    // restarts the delay for others of its kind that are still waiting.
    plc_ton_reset(c.is_bolt ? data__->BBOLTDELAY1 : data__->BCYLINDERDELAY1);
  }
  // Completion, in the order upper open, upper lock, lower lock, lower open, then the bolts.
  const TIME bolt_delay = PLC_GLOBAL(G_BBOLTIDELAYTIME1), cylinder_delay = PLC_GLOBAL(G_BCYLINDERDELAYTIME1);
  for (int i : {1, 0, 3, 2, 4, 5, 6, 7}) {
    const PanelCommand& c = commands[i];
    // Covers each raised command, including those not looked at above. The timer is not reset on
    // completion: its output stays on, so commands sharing it can finish in the same scan, and the
    // next edge restarts it.
    if (!c.command.get()) continue;
    const bool done = c.use_sensor ? c.feedback
                                   : plc_ton(c.is_bolt ? data__->BBOLTDELAY1 : data__->BCYLINDERDELAY1, true,
                                             c.is_bolt ? bolt_delay : cylinder_delay);
    if (done) c.command.set(false);
  }
}

// The idle state: travel off, brake applied, machine lock dropped; the valves keep their state.
void manual_idle(FB_HEXTABLE_MANUAL* data__) {
  // Also handed to table_manual_permitted as the idle action, so it must depend on nothing but the
  // block itself.
  plc_ton_reset(data__->BBOLTDELAY);
  plc_ton_reset(data__->BCYLINDERDELAY);
  PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 0);
  travel_off(data__);
  PLC_WRITE_GLOBAL(G_BOHIGHTTABLEBRAKE, 0);
  PLC_WRITE_GLOBAL(G_BSWITCHINFORWARD, 0);
  PLC_WRITE_GLOBAL(G_BSWITCHINBACK, 0);
}

}  // namespace

// Travels only while a command is held, and at slow speed. The order matters: edges and command
// selection first, then the permission check, one state of the sequence, and the HMI commands
// last.
void FB_HEXTABLE_MANUAL_body__(FB_HEXTABLE_MANUAL* data__) {
  if (!plc_block_runs(data__)) return;
  // Panel and switch command are joined before edge detection, so pressing one while the other is
  // held gives no second edge.
  const bool fwd = PLC_GLOBAL(G_BTABLE_F) || PLC_GLOBAL(G_BSWITCHFORWARDCMD);
  const bool back_held = PLC_GLOBAL(G_BTABLE_R) || PLC_GLOBAL(G_BSWITCHBACKWARDCMD);
  const bool fwd_edge = plc_rtrig(data__->R_TRRIGER_F, fwd);
  const bool back_edge = plc_rtrig(data__->R_TRRIGER_R, back_held);
  const TableWord state_word = TABLE_WORD(G_BOHETABLE_STATE);
  const INT held_state = state_word.get();
  // Each entry carries a held command, its detector and edge, the state that starts its sequence,
  // and whether the table was already travelling that way before this call.
  state_word.set(table_hold_to_run(held_state, stopped(data__),
                                   {{fwd, &data__->R_TRRIGER_F, fwd_edge, 10, held_state == 150},
                                    {back_held, &data__->R_TRRIGER_R, back_edge, 20, held_state == 170}}));
  // Without permission the scan ends here, so neither the sequence nor the HMI cylinder and bolt
  // commands are processed.
  if (!table_manual_permitted(data__, state_word, {10, 20}, manual_idle)) return;

  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, back = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const bool single = PLC_GLOBAL(G_TABLESINGLECYLINDERENABLE) != 0;
  const INT state = state_word.get();
  INT next = state;
  switch (state) {
    case 0:
      manual_idle(data__);
      break;
    case 10:
      if (front) {
        PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
        next = 0;
      } else {
        PLC_WRITE_GLOBAL(G_BSWITCHINFORWARD, 1);
        next = 11;
      }
      break;
    case 11:
      // If the opposite command is held as well, the run is abandoned before a bolt or cylinder
      // has been moved.
      next = back_held ? 0 : 100;
      break;
    case 20:
      if (back) {
        PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
        next = 0;
      } else {
        PLC_WRITE_GLOBAL(G_BSWITCHINBACK, 1);
        next = 21;
      }
      break;
    case 21:
      next = fwd ? 0 : 100;
      break;
    case 100:
      plc_ton_reset(data__->BBOLTDELAY);
      plc_ton_reset(data__->BCYLINDERDELAY);
      // The machine lock is raised before the first bolt or cylinder opens and stays on until
      // manual_idle drops it.
      PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
      next = PLC_GLOBAL(G_BBOLT) ? 110 : 130;
      break;
    case 110:
      upper_bolt(data__, false);
      lower_bolt(data__, false);
      next = 120;
      break;
    case 120:
      if (bolt_wait(data__, data__->BBOLTDELAY, false, bolts_loose(data__))) next = 130;
      break;
    case 130:
      upper_cylinder(data__, false);
      lower_cylinder(data__, false);
      PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 0);
      plc_ton_reset(data__->TON_BRAKEDELAY);
      if (cylinder_wait(data__, data__->BCYLINDERDELAY, false, cylinders_open(data__))) next = 140;
      break;
    case 140:
      PLC_WRITE_GLOBAL(G_BOHIGHTTABLEBRAKE, 1);
      // Keeps the settle timer for 160 and 180 at zero until travel is about to begin.
      plc_ton_reset(data__->TON1);
      if (plc_ton(data__->TON_BRAKEDELAY, true, PLC_GLOBAL(G_DTABLEBRAKEDELAY)) &&
          PLC_GLOBAL(G_BSWITCHTSAFEDOORMOVEDONE)) {
        plc_ton_reset(data__->TON_BRAKEDELAY);
        // The commands are read again after the waits: forward alone gives 150, back alone 170,
        // both or neither returns to idle without travel.
        next = fwd && !back_held ? 150 : back_held && !fwd ? 170 : 0;
      }
      break;
    case 150:
    case 170: {
      const bool forward = state == 150;
      // The direction output follows the live command rather than a fixed 1, so releasing it takes
      // the direction away even while the state is still 150 or 170. On arrival nothing is written
      // here; the next state switches travel off.
      if (!(forward ? front : back)) {
        PLC_WRITE_GLOBAL(G_BOTABLE_HS, 0);
        PLC_WRITE_GLOBAL(G_BOTABLE_LS, 1);
        if (forward)
          PLC_WRITE_GLOBAL(G_BOTABLE_F, static_cast<BOOL>(fwd));
        else
          PLC_WRITE_GLOBAL(G_BOTABLE_R, static_cast<BOOL>(back_held));
      } else {
        next = forward ? 160 : 180;
      }
      break;
    }
    case 160:
    case 180:
      travel_off(data__);
      plc_ton_reset(data__->BBOLTDELAY);
      plc_ton_reset(data__->BCYLINDERDELAY);
      // The bolt and cylinder timers are held at zero during the settle time, ready for the
      // locking waits. Unlike the automatic block, this one requests door closing and goes on
      // without waiting for the door signal to drop.
      if (plc_ton(data__->TON1, true, SETTLE)) {
        plc_ton_reset(data__->TON1);
        PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
        // From 160 the upper cylinder is locked in 200, from 180 the lower one in 400; the
        // single-cylinder option sends both to 500.
        next = single ? 500 : state == 160 ? 200 : 400;
      }
      break;
    case 200:
      upper_cylinder(data__, true);
      if (cylinder_wait(data__, data__->BCYLINDERDELAY, true, PLC_GLOBAL(G_BCYLINDERUPLOCK) != 0)) next = 210;
      break;
    case 210:
      plc_ton_reset(data__->BBOLTDELAY);
      next = PLC_GLOBAL(G_BBOLT) ? 232 : 0;
      break;
    case 232:
      upper_bolt(data__, true);
      if (bolt_wait(data__, data__->BBOLTDELAY, true, PLC_GLOBAL(G_BUPBOLTCLAMP) != 0)) next = 0;
      break;
    case 400:
      lower_cylinder(data__, true);
      if (cylinder_wait(data__, data__->BCYLINDERDELAY, true, PLC_GLOBAL(G_BCYLINDERDOWNLOCK) != 0)) next = 410;
      break;
    case 410:
      plc_ton_reset(data__->BBOLTDELAY);
      next = PLC_GLOBAL(G_BBOLT) ? 420 : 0;
      break;
    case 420:
      lower_bolt(data__, true);
      if (bolt_wait(data__, data__->BBOLTDELAY, true, PLC_GLOBAL(G_BDOWNBOLTCLAMP) != 0)) next = 0;
      break;
    case 500:
    case 510:
    case 520:
      // Passes false for report_ok, so a manual run never raises G_BOEXTABLEOK.
      next = both_locked_ending(data__, state, data__->BCYLINDERDELAY, data__->BBOLTDELAY, false);
      break;
    default:
      break;
  }
  if (next != state) state_word.set(next);
  // Runs after the sequence, so on an edge the HMI command has the last word on its valve in this
  // scan. A state that drives the same valve writes it again in the next one.
  manual_commands(data__);
}

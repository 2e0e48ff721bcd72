/*
 * Drives a carrier between a forward and a back end with two step sequences, one automatic and one
 * hold-to-run, each advanced by one call of its body per scan. A travel loosens the bolts, opens
 * the cylinders, moves the switch axis, then locks and clamps in the reverse order. The step
 * number lives in a global, so a transition takes effect in the next scan, while a stop is handled
 * by the idle step of the same scan. The templates at the top serve both blocks and share the axis
 * handshake: an open flag starts a move, a close or local-done flag ends it, and a done-back flag
 * answers. The init functions bind the globals and must run before the bodies.
 */
#include "plc/program/table/ae_table.h"

#include <cmath>

namespace {

// Preset of TON1 at the forward end and of TON2 after a back-off at the back end: the carrier
// rests this long before the done flag of that end is raised there.
constexpr TIME SETTLE = {1, 0};

// Takes `retain` from the function it is used in, so it fits inside an init function with a
// parameter of that name.
#define BIND(name) PLC_BIND_GLOBAL(name, retain);
// The globals that the shared templates reach through `data__`. Both blocks bind this list, so a
// global newly used in a shared template belongs here; those of a single block are bound after it
// in that block's init.
#define BIND_AETABLE                                                                                                   \
  BIND(G_BTABLESTOP) BIND(G_BTABLEEMERG) BIND(G_BSWITCHSTOPCMD) BIND(G_BBOLT) BIND(G_BUSEBOLTSIGNAL)                  \
  BIND(G_BUSEBOLTSIGNAL2) BIND(G_BUSECYLINDERSIGNAL) BIND(G_BUSECYLINDERSIGNAL2) BIND(G_TABLESINGLECYLINDERENABLE)     \
  BIND(G_BUPBOLTLOOSE) BIND(G_BDOWNBOLTLOOSE) BIND(G_BUPBOLTCLAMP) BIND(G_BDOWNBOLTCLAMP) BIND(G_BCYLINDERUPOPEN)      \
  BIND(G_BCYLINDERDOWNOPEN) BIND(G_BCYLINDERUPLOCK) BIND(G_BCYLINDERDOWNLOCK) BIND(G_BOUPCYLINDER_A)                  \
  BIND(G_BOUPCYLINDER_B) BIND(G_BODOWNCYLINDER_A) BIND(G_BODOWNCYLINDER_B) BIND(G_BOUPBOLT_A) BIND(G_BOUPBOLT_B)      \
  BIND(G_BODOWNBOLT_A) BIND(G_BODOWNBOLT_B) BIND(G_BBOLTIDELAYTIME1) BIND(G_BCYLINDERDELAYTIME1)                       \
  BIND(G_FSWITCHAXISACTPOS) BIND(G_DSWITCHBOARDFOWARDDIS) BIND(G_DSWITCHBOARDBACKDIS) BIND(G_DSWITCHBOARDSLOWDIS_F)   \
  BIND(G_DSWITCHBOARDSLOWDIS_R) BIND(G_DSWITCHAXISFASTVEL) BIND(G_DSWITCHAXISSLOWVEL) BIND(G_FSWITCHAXISABSPOS)       \
  BIND(G_FSWITCHAXISABSVEL) BIND(G_BSWITCHAXISABSOPEN) BIND(G_BSWITCHAXISABSCLOSE) BIND(G_BSWITCHAXISABSDONE)         \
  BIND(G_BSWITCHAXISABS_LOCALDONE) BIND(G_BSWITCHAXISABS_DONEBACK) BIND(G_BTABLEF_INPLACE) BIND(G_BTABLER_INPLACE)    \
  BIND(G_BFORWARDDONEFLAG) BIND(G_BBACKDONEFLAG) BIND(G_DFORWARDFINALPOS) BIND(G_DBACKFINALPOS)

// Both cylinders (A opens, B locks) and both bolts (A loosens, B clamps) switch together.
template <class B>
void cylinders(B* data__, bool lock) {
  // A and B are written as complements in the same call: lock TRUE gives A 0 and B 1 on both
  // levels, lock FALSE gives A 1 and B 0.
  PLC_WRITE_GLOBAL(G_BOUPCYLINDER_A, static_cast<BOOL>(!lock));
  PLC_WRITE_GLOBAL(G_BOUPCYLINDER_B, static_cast<BOOL>(lock));
  PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_A, static_cast<BOOL>(!lock));
  PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_B, static_cast<BOOL>(lock));
}
// Same scheme as the cylinders. The automatic sequence repeats the write on each scan of its wait,
// the manual one writes the loosening once in 110 and waits in 120.
template <class B>
void bolts(B* data__, bool clamp) {
  PLC_WRITE_GLOBAL(G_BOUPBOLT_A, static_cast<BOOL>(!clamp));
  PLC_WRITE_GLOBAL(G_BOUPBOLT_B, static_cast<BOOL>(clamp));
  PLC_WRITE_GLOBAL(G_BODOWNBOLT_A, static_cast<BOOL>(!clamp));
  PLC_WRITE_GLOBAL(G_BODOWNBOLT_B, static_cast<BOOL>(clamp));
}

// A wait of the sequence: both sensors with the option, else the timer run until it elapses and
// then restarted.
inline bool waited(TON& timer, bool use_sensors, bool sensors, const TIME& delay) {
  // With the option set the timer is not run at all, so the delay is no fallback: the step waits
  // until both sensors report.
  if (use_sensors) return sensors;
  // The timer measures across scans, so the caller has to stay in its step and call again until
  // this returns true.
  if (!plc_ton(timer, true, delay)) return false;
  // The cylinder timer serves both opening and locking, the bolt timer both loosening and
  // clamping. Left elapsed, it would let the next wait end at once.
  plc_ton_reset(timer);
  return true;
}
// Loosening and clamping have separate sensor options (G_BUSEBOLTSIGNAL and G_BUSEBOLTSIGNAL2) but
// share one delay, so one direction can run on sensors and the other on time.
template <class B>
bool bolts_loosened(B* data__, TON& t) {
  return waited(t, PLC_GLOBAL(G_BUSEBOLTSIGNAL), PLC_GLOBAL(G_BUPBOLTLOOSE) && PLC_GLOBAL(G_BDOWNBOLTLOOSE),
                PLC_GLOBAL(G_BBOLTIDELAYTIME1));
}
template <class B>
bool bolts_clamped(B* data__, TON& t) {
  return waited(t, PLC_GLOBAL(G_BUSEBOLTSIGNAL2), PLC_GLOBAL(G_BUPBOLTCLAMP) && PLC_GLOBAL(G_BDOWNBOLTCLAMP),
                PLC_GLOBAL(G_BBOLTIDELAYTIME1));
}
// As with the bolts: one option for opening, a second for locking, and a common delay.
template <class B>
bool cylinders_opened(B* data__, TON& t) {
  return waited(t, PLC_GLOBAL(G_BUSECYLINDERSIGNAL), PLC_GLOBAL(G_BCYLINDERUPOPEN) && PLC_GLOBAL(G_BCYLINDERDOWNOPEN),
                PLC_GLOBAL(G_BCYLINDERDELAYTIME1));
}
template <class B>
bool cylinders_locked(B* data__, TON& t) {
  return waited(t, PLC_GLOBAL(G_BUSECYLINDERSIGNAL2), PLC_GLOBAL(G_BCYLINDERUPLOCK) && PLC_GLOBAL(G_BCYLINDERDOWNLOCK),
                PLC_GLOBAL(G_BCYLINDERDELAYTIME1));
}

// A move of the switch axis to `pos` at `vel`, started on the rising edge of the open flag; false,
// and nothing started, while the switch axis still stops an earlier move (it holds the local-done
// flag until that move stands), as a start then would be lost. A start clears the answer to an
// earlier stop, so that only this move's stop is taken for done.
template <class B>
bool move_to(B* data__, double pos, double vel) {
  // On false the caller keeps its step and tries again in the next scan, so whatever precedes the
  // call in that step must bear repetition.
  if (PLC_GLOBAL(G_BSWITCHAXISABS_LOCALDONE)) return false;
  PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 0);
  PLC_WRITE_GLOBAL(G_FSWITCHAXISABSPOS, pos);
  PLC_WRITE_GLOBAL(G_FSWITCHAXISABSVEL, vel);
  // Raised last, when target and velocity already hold the values of this move.
  PLC_WRITE_GLOBAL(G_BSWITCHAXISABSOPEN, 1);
  return true;
}
// The move the sequence waits for ended without done: the switch axis refused or lost it (its start
// flag withdrawn, neither done nor being stopped). The sequence returns to idle instead of waiting for
// ever; true when it did.
template <class B>
bool move_lost(const B* data__, const TableWord& state) {
  // Each of the three flags shows a move still accounted for: requested, arrived, or being
  // stopped. The test belongs in steps entered after a successful move_to, as before the start all
  // three may be clear.
  if (PLC_GLOBAL(G_BSWITCHAXISABSOPEN) || PLC_GLOBAL(G_BSWITCHAXISABSDONE) || PLC_GLOBAL(G_BSWITCHAXISABS_LOCALDONE))
    return false;
  // The caller must leave its step on true; going on could overwrite this 0 with the next step
  // number.
  state.set(0);
  return true;
}
template <class B>
void handshake_idle(B* data__) {
  // Runs on each scan of the idle step. As a stop sets the state to 0 before the step is chosen,
  // the open flag of a running move falls in the same scan as the stop.
  PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 0);
  PLC_WRITE_GLOBAL(G_FSWITCHAXISABSVEL, 0.0);
  PLC_WRITE_GLOBAL(G_BSWITCHAXISABSOPEN, 0);
  PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 0);
}
template <class B>
bool stopped(const B* data__) {
  // Levels, not edges: as long as one of the three stands, the sequence is held in idle and takes
  // no request.
  return PLC_GLOBAL(G_BTABLESTOP) || PLC_GLOBAL(G_BTABLEEMERG) || PLC_GLOBAL(G_BSWITCHSTOPCMD);
}
template <class B>
double act(const B* data__) {
  return PLC_GLOBAL(G_FSWITCHAXISACTPOS);
}
// Within the slow zone of an end: a distance or a zone width that is not a number counts as within,
// so the carrier goes slow.
template <class B>
bool in_slow_zone_f(const B* data__) {
  // With the end at 1000 and a zone of 50, position 949 is 51 away and outside, 950 is exactly 50
  // away and already within. A comparison with NaN is false, which the negation turns into within.
  return !(std::fabs(PLC_GLOBAL(G_DSWITCHBOARDFOWARDDIS) - act(data__)) > PLC_GLOBAL(G_DSWITCHBOARDSLOWDIS_F));
}
template <class B>
bool in_slow_zone_r(const B* data__) {
  // The back end has its own zone width, so the two approaches can be set separately.
  return !(std::fabs(PLC_GLOBAL(G_DSWITCHBOARDBACKDIS) - act(data__)) > PLC_GLOBAL(G_DSWITCHBOARDSLOWDIS_R));
}
// A travel needs the carrier's position, both ends and both velocities as numbers; without them a
// request ends before anything is released.
template <class B>
bool travel_numbers(const B* data__) {
  // Infinities are refused as well as NaN. The zone widths are left out, because the zone tests
  // already turn a bad width into slow travel.
  for (double v : {act(data__), PLC_GLOBAL(G_DSWITCHBOARDFOWARDDIS), PLC_GLOBAL(G_DSWITCHBOARDBACKDIS),
                   PLC_GLOBAL(G_DSWITCHAXISFASTVEL), PLC_GLOBAL(G_DSWITCHAXISSLOWVEL)})
    if (!std::isfinite(v)) return false;
  return true;
}
// The automatic sequences also back off by a distance.
bool auto_numbers(const FB_AEXTABLE_AUTO* data__) {
  // The back-off is subtracted from the actual position to form a target; a NaN differs from 0.0
  // and would otherwise pass as a distance to travel.
  return travel_numbers(data__) && std::isfinite(PLC_GLOBAL(G_DSWITCHBOARDSLOWBACKDIS));
}

}  // namespace

// ---- FB_AEXTABLE_AUTO

void FB_AEXTABLE_AUTO_init__(FB_AEXTABLE_AUTO* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (auto* b : {&data__->BTABLEFORWARTFLAG, &data__->BTABLEBACKFORWARTFLAG, &data__->BTABLEEXCHANGEFLAG,
                  &data__->BSLOW1, &data__->BSLOW2, &data__->BEXCHANGE_F, &data__->BEXCHANGE_R, &data__->BTABLEF,
                  &data__->BTABLER, &data__->BBACKOFFDONE})
    plc_init_member(*b, 0, retain);
  for (R_TRIG* e : {&data__->R_TABLE_F, &data__->R_TABLE_R, &data__->R_TABLE_STOP, &data__->R_TABLE_C,
                    &data__->F_SLOW1, &data__->F_SLOW2})
    R_TRIG_init__(e, retain);
  for (TON* t : {&data__->TON1, &data__->TON2, &data__->BBOLTDELAY, &data__->BCYLINDERDELAY}) TON_init__(t, retain);
  // The common list first, then the globals used by the automatic sequence alone: its state word,
  // the back-off distance and the two slow signals.
  BIND_AETABLE
  BIND(G_TABLE_STATE) BIND(G_DSWITCHBOARDSLOWBACKDIS) BIND(G_BTABLE1SLOW) BIND(G_BTABLE2SLOW)
}

// Three parts in a fixed order: a stop or a request sets the state, one step runs for it, and with
// the state then at 0 the end position is recognised. With EN FALSE none of this runs, so state
// and outputs stay as they were.
void FB_AEXTABLE_AUTO_body__(FB_AEXTABLE_AUTO* data__) {
  if (!plc_block_runs(data__)) return;
  FB_AEXTABLE_AUTO& b = *data__;
  // A handle on the global rather than a copy. The parts below read it anew with `get`, since each
  // may have changed it.
  const TableWord state = TABLE_WORD(G_TABLE_STATE);
  const double fwd = PLC_GLOBAL(G_DSWITCHBOARDFOWARDDIS), back = PLC_GLOBAL(G_DSWITCHBOARDBACKDIS);
  const double slow = PLC_GLOBAL(G_DSWITCHAXISSLOWVEL), fast = PLC_GLOBAL(G_DSWITCHAXISFASTVEL);

  // 1. Stop or a new request.
  if (stopped(data__)) {
    // The switch below then runs the idle step in this same scan, which withdraws the move and
    // clears the direction flags.
    state.set(0);
  } else {
    // Each request is taken from idle, so the first one standing wins: with forward and back both
    // set, this line makes the state 10 and the next finds it no longer 0. A request still
    // standing after arrival enters 10, finds the done flag and falls back to 0.
    if (b.BTABLEFORWARTFLAG.value && state.get() == 0) state.set(10);
    if (b.BTABLEBACKFORWARTFLAG.value && state.get() == 0) state.set(20);
    if (b.BTABLEEXCHANGEFLAG.value && state.get() == 0) state.set(30);
    // Despite their names the F_SLOW detectors are of type R_TRIG and answer a rising edge. They
    // are not run during a stop, so a signal that rose meanwhile and still stands counts as an
    // edge afterwards.
    if (plc_rtrig(b.F_SLOW1, PLC_GLOBAL(G_BTABLE1SLOW) != 0)) plc_set_member(b.BSLOW1, 1);
    if (plc_rtrig(b.F_SLOW2, PLC_GLOBAL(G_BTABLE2SLOW) != 0)) plc_set_member(b.BSLOW2, 1);
  }

  // 2. The step.
  const bool done = PLC_GLOBAL(G_BSWITCHAXISABSDONE) != 0;
  switch (state.get()) {
    case 0:
      // Called with IN FALSE, the timers lose any time run up before a stop, so the next settle
      // starts from zero.
      plc_ton(b.TON1, false, SETTLE);
      plc_ton(b.TON2, false, SETTLE);
      // A stop can come at a point where a direction is chosen but not yet used, or a back-off is
      // half done. Cleared here, neither can leak into the next request.
      for (auto* f : {&b.BEXCHANGE_F, &b.BEXCHANGE_R, &b.BTABLEF, &b.BTABLER, &b.BBACKOFFDONE}) plc_set_member(*f, 0);
      handshake_idle(data__);
      break;
    case 10:
      // The end is recognised by its flag or by the measured position. A NaN position fails the
      // tolerance test, so the check of the numbers has to stand beside it. Ending here leaves
      // bolts and cylinders untouched.
      if (PLC_GLOBAL(G_BFORWARDDONEFLAG) || std::fabs(act(data__) - fwd) <= SWITCHAXIS_END_TOLERANCE ||
          !auto_numbers(data__)) {
        state.set(0);
      } else {
        // Steps 100 to 130 are common to both directions; this pair remembers which way to branch
        // in 130, so one is set and the other cleared.
        plc_set_member(b.BTABLEF, 1);
        plc_set_member(b.BTABLER, 0);
        state.set(100);
      }
      break;
    case 20:
      if (PLC_GLOBAL(G_BBACKDONEFLAG) || std::fabs(act(data__) - back) <= SWITCHAXIS_END_TOLERANCE ||
          !auto_numbers(data__)) {
        state.set(0);
      } else {
        plc_set_member(b.BTABLER, 1);
        plc_set_member(b.BTABLEF, 0);
        state.set(100);
      }
      break;
    case 30: {
      // An exchange goes to the end the carrier is not at: from forward it selects back, from back
      // it selects forward. With neither flag set there is no known end to leave, and the request
      // ends.
      const bool at_f = PLC_GLOBAL(G_BFORWARDDONEFLAG) != 0, at_r = PLC_GLOBAL(G_BBACKDONEFLAG) != 0;
      if (!auto_numbers(data__)) {
        state.set(0);
      } else if (at_f && !at_r) {
        plc_set_member(b.BEXCHANGE_R, 1);
        plc_set_member(b.BEXCHANGE_F, 0);
        plc_ton_reset(b.BCYLINDERDELAY);
        state.set(100);
      } else if (at_r && !at_f) {
        plc_set_member(b.BEXCHANGE_F, 1);
        plc_set_member(b.BEXCHANGE_R, 0);
        state.set(100);
      } else if (!at_f && !at_r) {
        plc_ton_reset(b.BCYLINDERDELAY);
        state.set(0);
      }
      break;
    }
    case 100:
      // Idle does not reset these two timers. A wait cut short by a stop may have left time on
      // them, which would shorten the first wait of this travel.
      plc_ton_reset(b.BCYLINDERDELAY);
      plc_ton_reset(b.BBOLTDELAY);
      // Without the bolt option the bolt step is skipped and the cylinders open directly.
      state.set(PLC_GLOBAL(G_BBOLT) ? 110 : 120);
      break;
    case 110:
      bolts(data__, false);
      if (bolts_loosened(data__, b.BBOLTDELAY)) state.set(120);
      break;
    case 120:
      // Reached after the bolts have reported loose or their delay has run; the move in turn waits
      // for the cylinders.
      cylinders(data__, false);
      if (cylinders_opened(data__, b.BCYLINDERDELAY)) state.set(130);
      break;
    case 130:
      // The direction flags are tested as exclusive pairs, a plain travel before an exchange. 200
      // is the forward branch, 300 the back branch.
      if (b.BTABLEF.value && !b.BTABLER.value)
        state.set(200);
      else if (b.BTABLER.value && !b.BTABLEF.value)
        state.set(300);
      else if (b.BEXCHANGE_F.value && !b.BEXCHANGE_R.value)
        state.set(200);
      else if (b.BEXCHANGE_R.value && !b.BEXCHANGE_F.value)
        state.set(300);
      break;
    case 200:
      // The direction is used up here; from now on the step number carries it. These writes may
      // repeat, as the step is run again while move_to refuses the start.
      plc_set_member(b.BTABLEF, 0);
      plc_set_member(b.BEXCHANGE_F, 0);
      // The carrier is about to leave the back end, so its done flag must not outlive the start.
      PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 0);
      // A start inside the slow zone makes the whole move slow and skips the fast phase of 210 and
      // 212.
      if (!in_slow_zone_f(data__)) {
        state.set(210);
      } else if (move_to(data__, fwd, slow)) {
        state.set(214);
      }
      break;
    case 210:
      if (move_to(data__, fwd, fast)) state.set(212);
      break;
    case 212:
      // Tested before the arrival flags, so a refused move returns to idle at once. The step was
      // entered with the open flag just set, so a normal start does not trip it.
      if (move_lost(data__, state)) break;
      // The move done outside the slow zone goes on to the arrival, which closes the handshake.
      if (PLC_GLOBAL(G_BTABLEF_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(214);
      } else if (in_slow_zone_f(data__)) {
        // Changes the speed of the running move: target and open flag stay as they are and no new
        // start is made.
        PLC_WRITE_GLOBAL(G_FSWITCHAXISABSVEL, slow);
        state.set(214);
      } else if (done) {
        state.set(214);
      }
      break;
    case 214:
      if (move_lost(data__, state)) break;
      // Two ways to arrive. The sensor comes first and stops a move still under way through the
      // local-done flag; a move that reached its target by itself is closed instead.
      if (PLC_GLOBAL(G_BTABLEF_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(216);
      } else if (done) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 1);
        state.set(216);
      }
      break;
    case 216: {
      // A move stopped at the sensor is still braking until the switch axis answers the abort: a
      // back-off started before would be taken for the stopped move and lost.
      if (PLC_GLOBAL(G_BSWITCHAXISABS_LOCALDONE)) break;
      // An arrival by the done flag need not leave an answer here, so this step clears one if
      // present and does not wait for it.
      if (PLC_GLOBAL(G_BSWITCHAXISABS_DONEBACK)) PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 0);
      const double backoff = PLC_GLOBAL(G_DSWITCHBOARDSLOWBACKDIS);
      // A distance of 0.0 means no back-off, and the position reached counts as final.
      if (backoff != 0.0) {
        // The target is relative to where the carrier really stopped: standing at 1000 with a
        // distance of 2 it goes to 998, at slow speed.
        if (move_to(data__, act(data__) - backoff, slow)) state.set(218);
      } else {
        plc_ton_reset(b.BBOLTDELAY);
        plc_ton_reset(b.BCYLINDERDELAY);
        PLC_WRITE_GLOBAL(G_DFORWARDFINALPOS, act(data__));
        state.set(220);
      }
      break;
    }
    case 218:
      if (move_lost(data__, state)) break;
      if (done) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 1);
        plc_ton_reset(b.BBOLTDELAY);
        plc_ton_reset(b.BCYLINDERDELAY);
        // Recorded after the back-off, so the recognition at rest compares with the place where
        // the carrier actually stands.
        PLC_WRITE_GLOBAL(G_DFORWARDFINALPOS, act(data__));
        state.set(220);
      }
      break;
    case 220:
      // Both ways out of 216 meet here, so the forward end settles with or without a back-off.
      if (plc_ton(b.TON1, true, SETTLE)) {
        plc_ton_reset(b.TON1);
        plc_ton_reset(b.BCYLINDERDELAY);
        PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 1);
        state.set(400);
      }
      break;
    case 300:
      // The mirror of step 200: the direction is used up, the done flag of the end being left
      // falls, and a start within the slow zone goes slowly from the beginning.
      plc_set_member(b.BEXCHANGE_R, 0);
      plc_set_member(b.BTABLER, 0);
      PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 0);
      if (!in_slow_zone_r(data__)) {
        state.set(310);
      } else if (move_to(data__, back, slow)) {
        state.set(314);
      }
      break;
    case 310:
      if (move_to(data__, back, fast)) state.set(312);
      break;
    case 312:
      if (move_lost(data__, state)) break;
      if (PLC_GLOBAL(G_BTABLER_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(314);
      } else if (in_slow_zone_r(data__)) {
        // As on the way forward, the running move is slowed by rewriting its velocity alone.
        PLC_WRITE_GLOBAL(G_FSWITCHAXISABSVEL, slow);
        state.set(314);
      } else if (done) {
        state.set(314);
      }
      break;
    case 314:
      if (move_lost(data__, state)) break;
      if (PLC_GLOBAL(G_BTABLER_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(320);
      } else if (done) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 1);
        state.set(320);
      }
      break;
    case 320: {
      // As at the forward end.
      if (PLC_GLOBAL(G_BSWITCHAXISABS_LOCALDONE)) break;
      if (PLC_GLOBAL(G_BSWITCHAXISABS_DONEBACK)) PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 0);
      // Subtracted here too, not mirrored: a positive distance moves the carrier towards lower
      // positions at both ends.
      const double backoff = PLC_GLOBAL(G_DSWITCHBOARDSLOWBACKDIS);
      if (backoff == 0.0) {
        plc_ton_reset(b.BBOLTDELAY);
        plc_ton_reset(b.BCYLINDERDELAY);
        PLC_WRITE_GLOBAL(G_DBACKFINALPOS, act(data__));
        state.set(400);
      } else if (move_to(data__, act(data__) - backoff, slow)) {
        // Must be clear on entering 330, where it separates waiting for the move from settling
        // after it.
        plc_set_member(b.BBACKOFFDONE, 0);
        state.set(330);
      }
      break;
    }
    case 330:
      // Once the close is given, the handshake flags may all be clear although nothing was lost.
      // The test therefore applies up to the latch and no longer.
      if (!b.BBACKOFFDONE.value && move_lost(data__, state)) break;
      // The close withdraws the done flag at once: the settle time runs on from the first done scan.
      if (done && !b.BBACKOFFDONE.value) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 1);
        plc_set_member(b.BBACKOFFDONE, 1);
      }
      // The latch, not the done flag, feeds the timer. It is set just above, so timing starts in
      // the very scan that saw done.
      if (b.BBACKOFFDONE.value && plc_ton(b.TON2, true, SETTLE)) {
        plc_ton_reset(b.TON2);
        plc_ton_reset(b.BCYLINDERDELAY);
        plc_set_member(b.BBACKOFFDONE, 0);
        PLC_WRITE_GLOBAL(G_DBACKFINALPOS, act(data__));
        PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 1);
        state.set(400);
      }
      break;
    case 400:
      // Closing runs in the reverse order of opening: cylinders locked first, bolts clamped after.
      cylinders(data__, true);
      if (cylinders_locked(data__, b.BCYLINDERDELAY)) state.set(410);
      break;
    case 410:
      plc_ton_reset(b.BBOLTDELAY);
      // Without the bolt option the travel is complete once the cylinders are locked.
      state.set(PLC_GLOBAL(G_BBOLT) ? 420 : 0);
      break;
    case 420:
      bolts(data__, true);
      if (bolts_clamped(data__, b.BBOLTDELAY)) state.set(0);
      break;
    // A state number with no step of its own drives nothing and stays until a stop sets it to 0.
    default:
      break;
  }

  // 3. End-position recognition at rest.
  if (state.get() == 0) {
    // The positions where the carrier came to rest on earlier travels, not the configured ends:
    // after a back-off the two differ by that distance.
    const double back_end = PLC_GLOBAL(G_DBACKFINALPOS), fwd_end = PLC_GLOBAL(G_DFORWARDFINALPOS);
    // 0.0 stands for not yet recorded, and both ends must be known before either is recognised.
    if (back_end != 0.0 && fwd_end != 0.0) {
      // The back end is tested first and the forward end in the else branch, so one scan raises at
      // most one flag, even with both positions within tolerance. Flags are raised here, not
      // cleared.
      if (std::fabs(back_end - act(data__)) <= SWITCHAXIS_END_TOLERANCE)
        PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 1);
      else if (std::fabs(fwd_end - act(data__)) <= SWITCHAXIS_END_TOLERANCE)
        PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 1);
    }
  }
}

// ---- FB_AEXTABLE_MANUAL

void FB_AEXTABLE_MANUAL_init__(FB_AEXTABLE_MANUAL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (R_TRIG* e : {&data__->R_TRRIGER_F, &data__->R_TRRIGER_R, &data__->R_TRRIGER_CYLINDERUPLOCK,
                    &data__->R_TRRIGER_CYLINDERUPOPEN, &data__->R_TRRIGER_CYLINDERDOWNOPEN,
                    &data__->R_TRRIGER_CYLINDERDOWNLOCK, &data__->R_TRRIGER_UPBOLTCLAMP, &data__->R_TRRIGER_UPBOLTLOOSE,
                    &data__->R_TRRIGER_DOWNBOLTCLAMP, &data__->R_TRRIGER_DOWNBOLTLOOSE, &data__->R_TRRIGER_DOWNBOLTCLAMP1})
    R_TRIG_init__(e, retain);
  F_TRIG_init__(&data__->F_TRRIGER_F, retain);
  F_TRIG_init__(&data__->F_TRRIGER_R, retain);
  // Two pairs of timers: the first serves the travel sequence, the pair ending in 1 the
  // single-step valve commands, so neither disturbs the other's wait within a scan.
  for (TON* t : {&data__->BBOLTDELAY, &data__->BCYLINDERDELAY, &data__->BBOLTDELAY1, &data__->BCYLINDERDELAY1})
    TON_init__(t, retain);
  // The common list, then the manual block's own globals: its state word, the machine lock, the
  // travel requests and the panel's valve commands.
  BIND_AETABLE
  BIND(G_NAETABLE_STATE) BIND(G_BOMACHINELOCK) BIND(G_BTABLE_F) BIND(G_BTABLE_R) BIND(G_BSWITCHFORWARDCMD)
  BIND(G_BSWITCHBACKWARDCMD) BIND(G_BSWITCHBOARDFAST) BIND(G_BCYLINDERUPLOCK_HMI) BIND(G_BCYLINDERUPOPEN_HMI)
  BIND(G_BCYLINDERDOWNOPEN_HMI) BIND(G_BCYLINDERDOWNLOCK_HMI) BIND(G_BUPBOLTCLAMP_HMI) BIND(G_BUPBOLTLOOSE_HMI)
  BIND(G_BDOWNBOLTCLAMP_HMI) BIND(G_BDOWNBOLTLOOSE_HMI) BIND(G_BOSWITCHBACKLOADDONE)
}

namespace {

// The idle state: no travel, the machine lock dropped, the handshake withdrawn; the valves keep
// their state.
void manual_idle(FB_AEXTABLE_MANUAL* data__) {
  // Used by the idle step and also handed to table_manual_permitted. The travel timers are reset
  // here, so an aborted wait leaves no time behind.
  plc_ton_reset(data__->BBOLTDELAY);
  plc_ton_reset(data__->BCYLINDERDELAY);
  PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 0);
  handshake_idle(data__);
}

// A single-step valve command: its edge detector, the command flag, the opposite command, which
// valve pair it switches and to which side, its timer, and the signals that complete it.
struct ValveStep {
  // Points into the block, because the detector must remember its input between scans while the
  // table of steps is built anew in each.
  R_TRIG* edge;
  TableSignal command;
  // Withdrawn when this command starts, so that the two do not wait on the same valve pair.
  TableSignal opposite;
  TableSignal a, b;
  // TRUE writes 0 to `a` and 1 to `b`, FALSE the reverse.
  bool to_b;  // lock / clamp
  // Shared by the four commands of its kind, cylinders or bolts.
  TON* timer;
  // TRUE waits for the sensors and leaves the timer out, FALSE waits for the timer and ignores the
  // sensors.
  bool use_signal;
  // The sensor of the command's own level, and the same sensor of the other level, which counts
  // when single-cylinder operation is enabled.
  bool signal, other_level_signal;
};

}  // namespace

// The travel lives from the held request: the keys set the state, one step runs, and then the
// single-step valve commands are served. The two parts share the valve outputs but not the timers.
void FB_AEXTABLE_MANUAL_body__(FB_AEXTABLE_MANUAL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_AEXTABLE_MANUAL& b = *data__;
  const TableWord state = TABLE_WORD(G_NAETABLE_STATE);
  const double fwd = PLC_GLOBAL(G_DSWITCHBOARDFOWARDDIS), back = PLC_GLOBAL(G_DSWITCHBOARDBACKDIS);
  const double slow = PLC_GLOBAL(G_DSWITCHAXISSLOWVEL);
  // Evaluated on each scan but handed over when a move starts, so switching between fast and slow
  // during a move does not alter it.
  const double travel = PLC_GLOBAL(G_BSWITCHBOARDFAST) ? PLC_GLOBAL(G_DSWITCHAXISFASTVEL) : slow;

  // 1, 2. Hold-to-run requests.
  const bool fwd_held = PLC_GLOBAL(G_BTABLE_F) || PLC_GLOBAL(G_BSWITCHFORWARDCMD);
  const bool back_held = PLC_GLOBAL(G_BTABLE_R) || PLC_GLOBAL(G_BSWITCHBACKWARDCMD);
  // The detectors run before the return below, so they follow the keys even while manual operation
  // is not permitted, and an old press does not later appear as a new one.
  const bool fwd_edge = plc_rtrig(b.R_TRRIGER_F, fwd_held);
  plc_ftrig(b.F_TRRIGER_F, fwd_held);
  const bool back_edge = plc_rtrig(b.R_TRRIGER_R, back_held);
  plc_ftrig(b.F_TRRIGER_R, back_held);
  const INT held_state = state.get();
  // Each row gives the request, its detector and edge, the state it starts, and whether its travel
  // is now moving. In state 152 the forward row has TRUE there and the back row FALSE; the arrival
  // states 160 and 180 lie outside both ranges.
  state.set(table_hold_to_run(held_state, stopped(data__),
                              {{fwd_held, &b.R_TRRIGER_F, fwd_edge, 10, held_state >= 150 && held_state <= 154},
                               {back_held, &b.R_TRRIGER_R, back_edge, 20, held_state >= 170 && held_state <= 174}}));
  // Without permission the scan ends here for the valve commands too. Their detectors stand still,
  // so a command raised meanwhile and still set shows its edge in the next permitted scan.
  if (!table_manual_permitted(data__, state, {10, 20}, manual_idle)) return;

  // 3. The step.
  const bool done = PLC_GLOBAL(G_BSWITCHAXISABSDONE) != 0;
  switch (state.get()) {
    case 0:
      // Repeated on each idle scan. It leaves the valve commands' timers alone, so these can still
      // run to their end while no travel is active.
      manual_idle(data__);
      break;
    case 10:
      // Refused before the machine lock is raised or a valve is switched, when the carrier is
      // already at this end or a number is missing.
      state.set(PLC_GLOBAL(G_BFORWARDDONEFLAG) || !travel_numbers(data__) ? 0 : 11);
      break;
    case 11:
      // A request for the other direction at this point cancels the travel, before anything has
      // been released.
      state.set(back_held ? 0 : 100);
      break;
    case 20:
      state.set(PLC_GLOBAL(G_BBACKDONEFLAG) || !travel_numbers(data__) ? 0 : 21);
      break;
    case 21:
      state.set(fwd_held ? 0 : 100);
      break;
    case 100:
      plc_ton_reset(b.BBOLTDELAY);
      plc_ton_reset(b.BCYLINDERDELAY);
      // Held through the travel and dropped by manual_idle, whichever way the sequence gets back
      // to 0.
      PLC_WRITE_GLOBAL(G_BOMACHINELOCK, 1);
      state.set(PLC_GLOBAL(G_BBOLT) ? 110 : 130);
      break;
    case 110:
      bolts(data__, false);
      state.set(120);
      break;
    case 120:
      if (bolts_loosened(data__, b.BBOLTDELAY)) state.set(130);
      break;
    case 130:
      cylinders(data__, false);
      if (cylinders_opened(data__, b.BCYLINDERDELAY)) state.set(140);
      break;
    case 140:
      // The direction is taken from the keys as they stand now, not from the one that began the
      // sequence. With both held or none, no move starts.
      state.set(fwd_held && !back_held ? 150 : back_held && !fwd_held ? 170 : 0);
      break;
    case 150:
      if (move_to(data__, fwd, travel)) state.set(152);
      break;
    case 152:
      if (move_lost(data__, state)) break;
      // Dropped here rather than in 150, after the check for a lost move, so a start found refused
      // in this scan leaves the flag of the end the carrier still stands at.
      PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 0);
      if (PLC_GLOBAL(G_BTABLEF_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(154);
      } else if (in_slow_zone_f(data__)) {
        PLC_WRITE_GLOBAL(G_FSWITCHAXISABSVEL, slow);
        state.set(154);
      } else if (done) {
        state.set(154);
      }
      break;
    case 154:
      if (move_lost(data__, state)) break;
      if (PLC_GLOBAL(G_BTABLEF_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(160);
      } else if (done) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 1);
        state.set(160);
      }
      break;
    case 160:
      // The forward end counts as reached when the switch axis has answered; the position recorded
      // below is then the one it stopped at. The manual travel has no back-off.
      if (PLC_GLOBAL(G_BSWITCHAXISABS_DONEBACK)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 0);
        plc_ton_reset(b.BBOLTDELAY);
        plc_ton_reset(b.BCYLINDERDELAY);
        PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 1);
        PLC_WRITE_GLOBAL(G_DFORWARDFINALPOS, act(data__));
        state.set(200);
      }
      break;
    case 170:
      if (move_to(data__, back, travel)) state.set(172);
      break;
    case 172:
      if (move_lost(data__, state)) break;
      PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 0);
      if (PLC_GLOBAL(G_BTABLER_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(174);
      } else if (in_slow_zone_r(data__)) {
        PLC_WRITE_GLOBAL(G_FSWITCHAXISABSVEL, slow);
        state.set(174);
      } else if (done) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 1);
        state.set(200);
      }
      break;
    case 174:
      if (move_lost(data__, state)) break;
      if (PLC_GLOBAL(G_BTABLER_INPLACE)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
        state.set(180);
      } else if (done) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 1);
        state.set(180);
      }
      break;
    case 180:
      // As in 160, for the back end: the answer is consumed first, so that it cannot be taken for
      // that of a later move.
      if (PLC_GLOBAL(G_BSWITCHAXISABS_DONEBACK)) {
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 0);
        plc_ton_reset(b.BBOLTDELAY);
        plc_ton_reset(b.BCYLINDERDELAY);
        PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 1);
        PLC_WRITE_GLOBAL(G_DBACKFINALPOS, act(data__));
        state.set(200);
      }
      break;
    case 200:
      cylinders(data__, true);
      if (cylinders_locked(data__, b.BCYLINDERDELAY)) state.set(210);
      break;
    case 210:
      plc_ton_reset(b.BBOLTDELAY);
      state.set(PLC_GLOBAL(G_BBOLT) ? 220 : 0);
      break;
    case 220:
      bolts(data__, true);
      // The next scan runs the idle step, which drops the machine lock.
      if (bolts_clamped(data__, b.BBOLTDELAY)) state.set(0);
      break;
    default:
      break;
  }

  // 4, 5. Single-step valve commands.
  const bool single = PLC_GLOBAL(G_TABLESINGLECYLINDERENABLE) != 0;
  // Sensors and options are read once, after the travel step, so every valve command of this scan
  // is judged on the same values.
  const bool use_open = PLC_GLOBAL(G_BUSECYLINDERSIGNAL) != 0, use_lock = PLC_GLOBAL(G_BUSECYLINDERSIGNAL2) != 0;
  const bool use_loose = PLC_GLOBAL(G_BUSEBOLTSIGNAL) != 0, use_clamp = PLC_GLOBAL(G_BUSEBOLTSIGNAL2) != 0;
  const bool up_open = PLC_GLOBAL(G_BCYLINDERUPOPEN), down_open = PLC_GLOBAL(G_BCYLINDERDOWNOPEN);
  const bool up_lock = PLC_GLOBAL(G_BCYLINDERUPLOCK), down_lock = PLC_GLOBAL(G_BCYLINDERDOWNLOCK);
  const bool up_loose = PLC_GLOBAL(G_BUPBOLTLOOSE), down_loose = PLC_GLOBAL(G_BDOWNBOLTLOOSE);
  const bool up_clamp = PLC_GLOBAL(G_BUPBOLTCLAMP), down_clamp = PLC_GLOBAL(G_BDOWNBOLTCLAMP);
  // In the order of the edges; completion runs in its own order below.
  const ValveStep steps[] = {
      {&b.R_TRRIGER_CYLINDERUPLOCK, TABLE_SIGNAL(G_BCYLINDERUPLOCK_HMI), TABLE_SIGNAL(G_BCYLINDERUPOPEN_HMI),
       TABLE_SIGNAL(G_BOUPCYLINDER_A), TABLE_SIGNAL(G_BOUPCYLINDER_B), true, &b.BCYLINDERDELAY1, use_lock, up_lock,
       down_lock},
      {&b.R_TRRIGER_CYLINDERUPOPEN, TABLE_SIGNAL(G_BCYLINDERUPOPEN_HMI), TABLE_SIGNAL(G_BCYLINDERUPLOCK_HMI),
       TABLE_SIGNAL(G_BOUPCYLINDER_A), TABLE_SIGNAL(G_BOUPCYLINDER_B), false, &b.BCYLINDERDELAY1, use_open, up_open,
       down_open},
      {&b.R_TRRIGER_CYLINDERDOWNOPEN, TABLE_SIGNAL(G_BCYLINDERDOWNOPEN_HMI), TABLE_SIGNAL(G_BCYLINDERDOWNLOCK_HMI),
       TABLE_SIGNAL(G_BODOWNCYLINDER_A), TABLE_SIGNAL(G_BODOWNCYLINDER_B), false, &b.BCYLINDERDELAY1, use_open,
       down_open, up_open},
      {&b.R_TRRIGER_CYLINDERDOWNLOCK, TABLE_SIGNAL(G_BCYLINDERDOWNLOCK_HMI), TABLE_SIGNAL(G_BCYLINDERDOWNOPEN_HMI),
       TABLE_SIGNAL(G_BODOWNCYLINDER_A), TABLE_SIGNAL(G_BODOWNCYLINDER_B), true, &b.BCYLINDERDELAY1, use_lock,
       down_lock, up_lock},
      {&b.R_TRRIGER_UPBOLTCLAMP, TABLE_SIGNAL(G_BUPBOLTCLAMP_HMI), TABLE_SIGNAL(G_BUPBOLTLOOSE_HMI),
       TABLE_SIGNAL(G_BOUPBOLT_A), TABLE_SIGNAL(G_BOUPBOLT_B), true, &b.BBOLTDELAY1, use_clamp, up_clamp, down_clamp},
      {&b.R_TRRIGER_UPBOLTLOOSE, TABLE_SIGNAL(G_BUPBOLTLOOSE_HMI), TABLE_SIGNAL(G_BUPBOLTCLAMP_HMI),
       TABLE_SIGNAL(G_BOUPBOLT_A), TABLE_SIGNAL(G_BOUPBOLT_B), false, &b.BBOLTDELAY1, use_loose, up_loose, down_loose},
      {&b.R_TRRIGER_DOWNBOLTCLAMP, TABLE_SIGNAL(G_BDOWNBOLTCLAMP_HMI), TABLE_SIGNAL(G_BDOWNBOLTLOOSE_HMI),
       TABLE_SIGNAL(G_BODOWNBOLT_A), TABLE_SIGNAL(G_BODOWNBOLT_B), true, &b.BBOLTDELAY1, use_clamp, down_clamp,
       up_clamp},
      {&b.R_TRRIGER_DOWNBOLTLOOSE, TABLE_SIGNAL(G_BDOWNBOLTLOOSE_HMI), TABLE_SIGNAL(G_BDOWNBOLTCLAMP_HMI),
       TABLE_SIGNAL(G_BODOWNBOLT_A), TABLE_SIGNAL(G_BODOWNBOLT_B), false, &b.BBOLTDELAY1, use_loose, down_loose,
       up_loose},
  };
  for (const ValveStep& s : steps) {
    // The detector runs for each command in each scan, set or not, since it needs the falling
    // input to see the next press.
    if (!plc_rtrig(*s.edge, s.command.get())) continue;
    s.a.set(!s.to_b);
    s.b.set(s.to_b);
    // If both commands of a pair rise in one scan the earlier entry wins: upper lock clears upper
    // open before that entry is polled, and so it shows no edge.
    s.opposite.set(false);
    // A new command restarts the wait of those already on this timer. With a delay of 3 s, an
    // upper lock at 0 s and a lower lock at 2 s both complete at 5 s.
    plc_ton_reset(*s.timer);
  }
  // Each shared timer runs while one of its commands waits on it; when it elapses it completes all
  // of them at once and restarts.
  bool timer_pending[2] = {false, false};
  // Entries 0 to 3 of the table are cylinder commands and 4 to 7 bolt commands. The `i < 4` tests
  // here and below rely on that split, so an entry must be added on its proper side.
  for (int i = 0; i < 8; ++i)
    if (steps[i].command.get() && !steps[i].use_signal) timer_pending[i < 4 ? 0 : 1] = true;
  // Each timer is called at most once per scan and its result kept, so the commands waiting on it
  // see the same answer. With none waiting it is not called.
  const bool elapsed[2] = {
      timer_pending[0] && plc_ton(b.BCYLINDERDELAY1, true, PLC_GLOBAL(G_BCYLINDERDELAYTIME1)),
      timer_pending[1] && plc_ton(b.BBOLTDELAY1, true, PLC_GLOBAL(G_BBOLTIDELAYTIME1))};
  // Completion order: upper open, upper lock, lower lock, lower open, then the bolts.
  static constexpr int COMPLETION[] = {1, 0, 3, 2, 4, 5, 6, 7};
  // A command cleared by its opposite above is skipped here.
  for (int i : COMPLETION) {
    const ValveStep& s = steps[i];
    if (!s.command.get()) continue;
    // With an upper lock waiting, the upper sensor 0 and the lower 1, the command completes if
    // single-cylinder operation is enabled and otherwise goes on waiting.
    const bool complete = s.use_signal ? (s.signal || (single && s.other_level_signal)) : elapsed[i < 4 ? 0 : 1];
    // Completion withdraws the command and leaves the valve outputs as they were switched.
    if (complete) s.command.set(false);
  }
  // Restarted after the loop, when each waiting command has used the result.
  if (elapsed[0]) plc_ton_reset(b.BCYLINDERDELAY1);
  if (elapsed[1]) plc_ton_reset(b.BBOLTDELAY1);
}

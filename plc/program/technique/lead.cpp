/*
 * Two step machines run the approach before a cut: the lead-in, whose step lives in GNLEADSTATE,
 * and the lead circle, whose step lives in G_NLEADCIRCLESTATE. Each has a variant that holds
 * height by following and one that moves Z to absolute positions. A scan reads the step once and
 * passes that same value to the shared steps and then to the variant's own, so at most one step
 * runs per scan. Steps raise Z requests in globals and wait in a later step for the matching done
 * flag. An initialising scan must come first, because it puts the step where a start edge is
 * accepted.
 */
#include "plc/program/technique/lead.h"

#include <cmath>

#include "plc/program/axis/stop_wait.h"

namespace {

// Tells the shared lead-in steps which variant called them. It decides the successor after the gas
// step, and whether duty, frequency and cutting focus are written there.
enum class Mode { follow, coordinate };

// Lead-in steps (GNLEADSTATE).
enum : INT {
  // Both variants use one state variable, so 15, 20 and 70 each carry two names. That works
  // because each name of a pair is handled in a different variant function. A number handled by
  // lead_in_common must not be reused in a variant, or both cases would run in the same scan.
  kInIdle = 0,
  kInPower = 5,
  kInGasFocus = 7,
  kInPath = 8,
  kInGasSettle = 9,
  kInCoordApproach = 10,
  kInToLead = 12,
  kInLeadFollowReached = 14,
  kInCoordCutReached = 15,
  kInLeadFollowOutDone = 15,
  kInLiftFromOne = 16,
  kInLeadMoved = 18,
  kInToCut = 20,
  kInCoordLaser = 20,
  kInCutFollowReached = 22,
  kInCutFollowOut = 24,
  kInCutFollowOutDone = 25,
  kInCutLiftFromOne = 26,
  kInCutMoved = 28,
  kInCutFollowing = 30,
  kInLaserOn = 32,
  kInPreCut = 35,
  kInCoordLeadReached = 40,
  kInDescentLaser = 50,
  kInDescentPreCut = 52,
  kInDescent = 55,
  kInDescending = 60,
  kInStopped = 65,
  kInCoordToCut = 67,
  kInCoordAtCut = 68,
  kInFollowCut = 70,
  kInCoordFocus = 70,
  kInLeadEnd = 100,
  kInFinished = 105,
};

// Lead-circle steps (G_NLEADCIRCLESTATE).
enum : INT {
  // Step 0 has no case and ignores a start. The initialising scan goes to 5, the one step that
  // looks at the start edge.
  kCircleIdle = 0,
  kCircleWaitStart = 5,
  kCirclePower = 10,
  kCircleGasKind = 15,
  kCircleGasChangeSlag = 16,
  kCircleGasChange = 17,
  kCircleGas = 20,
  kCircleGasSettle = 21,
  kCircleCoordChangeDelay = 25,
  kCircleFrom400 = 30,
  kCircleApproach = 31,
  kCircleMovedToLead = 32,
  kCircleToCut = 34,
  kCircleFollowOneReached = 35,
  kCircleFollowOutDone = 36,
  kCircleLiftFromOne = 37,
  kCircleLifted = 38,
  kCircleFollowReached = 39,
  kCircleReentry = 50,
  kCircleFollowOrLift = 52,
  kCircleOneGas = 53,
  kCircleOneReached = 54,
  kCircleOneOutDone = 56,
  kCircleOneLift = 57,
  kCircleOneLifted = 58,
  kCircleDirectGas = 60,
  kCircleDirectReached = 62,
  kCircleLaserOn = 80,
  kCirclePreCut = 85,
  kCircleEnd = 90,
  kCircleFollowOut = 92,
  kCircleFollowOutEnd = 93,
  kCircleNextGas = 95,
  kCircleDone = 100,
};

// Common part of all four init functions. The bindings must be in place before a body runs, since
// the steps dereference the gas timers and the stop instance through these pointers. Those
// instances are shared between blocks, hence TimerOwner::global wherever the gas timers are used,
// while TON_PRECUTDELAY belongs to the block.
template <class B>
void lead_head_init(B* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BINITIALIZE, 0, retain);
  plc_init_member(data__->BSTART, 0, retain);
  plc_init_member(data__->BDONE, 0, retain);
  R_TRIG_init__(&data__->R_BSTART, retain);
  TON_init__(&data__->TON_PRECUTDELAY, retain);
  FB_POWECHANGE_init__(&data__->FBLASERPOWERADVANCE, retain);
  TECHNIQUE_BIND_INSTANCE(G_TON_OPENGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_TON_CHANGEGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_ZMOVESTOP);
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_BIND)
  LEAD_REFS(TECHNIQUE_REF_BIND)
}

template <class B>
void lead_in_init(B* data__, BOOL retain) {
  lead_head_init(data__, retain);
  plc_init_member(data__->FLEADDISDIFF, 0.0, retain);
  plc_init_member(data__->BLEADSLOWTIME, 0.0, retain);
  TON_init__(&data__->STRATAFTERPAUSELIGHTDELAYTIME_TON, retain);
}

// Asks for a Z move by d from the present position; negative d goes down. G_FZRELVELOCITY is left
// as it stands, so whoever sets it for one move has to put it back to 0 afterwards.
template <class B>
void relative_request(B* data__, LREAL d) {
  PLC_WRITE_GLOBAL(G_FZRELDISTANCE, d);
  PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 1);
}
template <class B>
void follow_request(B* data__, LREAL height) {
  PLC_WRITE_GLOBAL(G_FZFOLLOWHEIGHT, height);
  PLC_WRITE_GLOBAL(G_BZFOLLOWEXECUTE, 1);
}
// Height counts from the position held in G_FZAXISPOSFBDOWN. With -120 there and a height of 5,
// the target is -115.
template <class B>
void absolute_request(B* data__, LREAL height) {
  PLC_WRITE_GLOBAL(G_FZABSPOSITION, height + PLC_GLOBAL(G_FZAXISPOSFBDOWN));
  PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 1);
}
// Following to `height`, or to 1 mm when following cannot hold that height; TRUE for 1 mm.
template <class B>
bool follow_or_one(B* data__, LREAL height) {
  // With a limit of 10, a height of 15 gives following at 1 mm and TRUE, and the caller must then
  // end following and lift by 15 - 1 = 14. A height of exactly 10 is still followed directly.
  const bool one = PLC_GLOBAL(G_DZFOLLOWMAXHEIGHT) < height;
  follow_request(data__, one ? 1.0 : height);
  return one;
}
// The request stays raised until a step sees the done flag here, and the same call withdraws it. A
// step that leaves a relative move by another way must clear G_BZRELEXECUTE itself, as
// descent_stop does.
template <class B>
bool relative_done(B* data__) {
  if (!PLC_GLOBAL(G_BZRELDONE)) return false;
  PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
  return true;
}
template <class B>
bool absolute_done(B* data__) {
  if (!PLC_GLOBAL(G_BZABSDONE)) return false;
  PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 0);
  return true;
}
// EXECUTE is written only while its flag word is zero; with a flag set, the value stays as it is.
template <class B>
void z_stop(B* data__, bool execute) {
  MC_STOP& stop = *data__->G_ZMOVESTOP;
  if (plc_load_flags(&stop.EXECUTE.flags) == 0) stop.EXECUTE.value = execute;
}
// The stop of the descent has ended the descent. A stop that was refused, failed or was aborted
// is no end: its error stays with the stop instance (the NC alarm shows it) and the stop is asked
// for again. The Z executor posts a refused stop again itself while the request stays (stop_wait.h);
// a stop given up (aborted, or ended without being in force) has its request dropped for one scan
// and raised in the next.
template <class B>
bool descent_stopped(B* data__) {
  // EXECUTE is still high when this returns TRUE. The calling step lowers it before it asks for
  // the next motion.
  const MC_STOP& stop = *data__->G_ZMOVESTOP;
  if (stop.DONE.value) return true;
  z_stop(data__, !plc_stop_given_up(stop));
  return false;
}

// --- lead-in ---

template <class B>
void lead_in_go(B* data__, INT s) {
  TECHNIQUE_GOTO(GNLEADSTATE, s);
}

// Power, lead duty and lead frequency, the laser on, the pre-cut timer restarted.
template <class B>
void lead_laser_on(B* data__, const ST_DIRECT_CUTTINGH& cut) {
  technique_laser_on(data__, cut.NCUTTING_POWER, cut.FLEADCUTTING_FREQUENCY, cut.NLEADCUTTING_DUTY);
  // The pre-cut delay therefore counts from the moment the laser comes on, not from an earlier use
  // of the timer.
  technique_timer_reset(data__->TON_PRECUTDELAY, TimerOwner::block);
}

// The descent from the lead height to the cutting height, timed so that it ends after the lead
// length less its stable part at the lead speed; the path is released with it.
template <class B>
void descent(B* data__, const ST_DIRECT_CUTTINGH& cut) {
  // Example: a lead of 10 mm with a stable part of 2 mm leaves 8 mm. At 2.4 m/min the speed is 2.4
  // * 1000 / 60 = 40 mm/s, so the descent gets 8 / 40 = 0.2 s. A stable part as long as the lead
  // or longer would leave nothing to descend over, so 1 mm is used.
  LREAL length = PLC_GLOBAL(G_FLEADDIS) - cut.FLEAD_STABLEDIS;
  if (length <= 0.0) length = 1.0;
  plc_set_member(data__->FLEADDISDIFF, length);
  const LREAL speed = cut.FLEADCUTTING_SPEED * 1000.0 / 60.0;  // mm/s
  // A zero speed would divide by zero, and an infinite or NaN speed would give no usable time.
  // Such values yield 0 seconds, which technique_speed then receives.
  const LREAL seconds = speed != 0.0 && std::isfinite(speed) ? length / speed : 0.0;
  plc_set_member(data__->BLEADSLOWTIME, seconds);
  // Negative when the lead height is above the cutting height: from 5 to 1 gives -4.
  const LREAL d = cut.FCUTTING_HEIGHT - cut.FLEAD_HEIGHT;
  PLC_WRITE_GLOBAL(G_FZRELDISTANCE, d);
  PLC_WRITE_GLOBAL(G_FZRELVELOCITY, technique_speed(d, seconds));
  PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 1);
  PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 0);
}

// Ends the timed descent early. The stop is raised, the relative request is withdrawn and the
// special velocity is cleared so that it does not carry over to the next relative move. The
// calling step must then wait with descent_stopped.
template <class B>
void descent_stop(B* data__) {
  z_stop(data__, true);
  PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
  PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
}

// The steps both lead-in blocks share.
template <class B>
void lead_in_common(B* data__, Mode mode, INT s, const ST_TECHDATAH& layer, bool start) {
  const ST_DIRECT_CUTTINGH& cut = layer.DIRECUT_CUTTING;
  switch (s) {
    case kInIdle:
      if (start) lead_in_go(data__, kInPower);
      break;
    case kInPower:
      PLC_WRITE_GLOBAL(G_NPOWER, cut.NCUTTING_POWER);
      // Coordinate mode leaves duty and frequency alone here; they are handed over when the laser
      // is switched on.
      if (mode == Mode::follow) {
        PLC_WRITE_GLOBAL(G_NPWMDUTY, cut.NLEADCUTTING_DUTY);
        PLC_WRITE_GLOBAL(G_NPWMFREQ, cut.FLEADCUTTING_FREQUENCY);
      }
      FB_POWECHANGE_body__(&data__->FBLASERPOWERADVANCE);
      lead_in_go(data__, kInGasFocus);
      break;
    case kInGasFocus: {
      // A gas that was off, or of another type, settles (open-gas delay, with a change also the change
      // delay) before anything else: the laser comes on only into settled gas.
      const bool settled = PLC_GLOBAL(G_BGAS_ENABLE) && PLC_GLOBAL(G_UGAS_TYPE) == cut.NCUTTING_GAS;
      const bool change = PLC_GLOBAL(G_BGAS_ENABLE) && !settled;
      technique_gas(data__, cut.NCUTTING_GAS, cut.FCUTTING_GAS_PRESSURE);
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
      // The focus is asked for this early so that it can move during the gas wait and the Z
      // approach. The laser steps later wait for G_BFOCUSDONE.
      if (cut.BLEADZOOMENABLE) technique_focus(data__, cut.FLEADZOOM);
      if (settled) {
        lead_in_go(data__, mode == Mode::follow ? kInPath : kInCoordApproach);
      } else {
        // Carries the change into kInGasSettle, which runs in later scans. The flag is not cleared
        // otherwise, so one already raised by another block also lengthens the wait.
        if (change) PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 1);
        technique_timer_reset(*data__->G_TON_OPENGASDELAY, TimerOwner::global);
        lead_in_go(data__, kInGasSettle);
      }
      break;
    }
    case kInGasSettle: {
      const DINT open = PLC_GLOBAL(G_NOPENGASDELAYTIME);
      const bool change = PLC_GLOBAL(G_BCHANGEGASFLAG);
      // With an open-gas delay of 200 ms and a change delay of 500 ms, gas that was off waits 200
      // ms and a change of type waits 700 ms. The flag is cleared only after the wait, because
      // every scan computes the time from it again.
      const DINT ms = change ? technique_ms_sum(open, PLC_GLOBAL(G_NCHANGEGASDELAYTIME)) : open;
      if (technique_wait_ms(*data__->G_TON_OPENGASDELAY, ms, TimerOwner::global)) {
        if (change) PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 0);
        lead_in_go(data__, mode == Mode::follow ? kInPath : kInCoordApproach);
      }
      break;
    }
    case kInDescentLaser:
      // The laser waits for the focus in every variant, whoever asked for it last.
      if (PLC_GLOBAL(G_BFOCUSDONE)) {
        lead_laser_on(data__, cut);
        lead_in_go(data__, kInDescentPreCut);
      }
      break;
    case kInDescentPreCut:
      if (technique_wait_ms(data__->TON_PRECUTDELAY, cut.NCUTTING_PRECUTDELAY, TimerOwner::block)) {
        lead_in_go(data__, kInDescent);
      }
      break;
    case kInDescent:
      // Runs for one scan only, so length, time and speed are computed once per descent. From here
      // the path and Z move together.
      descent(data__, cut);
      lead_in_go(data__, kInDescending);
      break;
    case kInLeadEnd:
      // The lead-in is held until G_BOPENLEADM146 drops. Only then do the lead duty and frequency
      // give way to the cutting values; the power was the cutting power throughout.
      if (!PLC_GLOBAL(G_BOPENLEADM146)) {
        plc_set_member(data__->BDONE, 1);
        PLC_WRITE_GLOBAL(G_NPWMFREQ, cut.NCUTTING_FREQUENCY);
        PLC_WRITE_GLOBAL(G_NPWMDUTY, cut.NCUTTING_DUTY);
        // Coordinate mode asks for the cutting focus in kInCoordFocus at the end of its descent.
        if (mode == Mode::follow) technique_focus(data__, cut.FCUTTING_FOCUS);
        lead_in_go(data__, kInFinished);
      }
      break;
    default:
      break;
  }
}

// Two routes lead to kInLeadEnd. With slow-down, the nozzle goes to the lead height, the laser
// comes on and Z descends while the path runs. Without it, the nozzle goes straight to the cutting
// height and the path is released only after the pre-cut delay.
void lead_in_follow(FB_LEADTECHNOLOGY* data__, INT s, const ST_TECHDATAH& layer) {
  const ST_DIRECT_CUTTINGH& cut = layer.DIRECUT_CUTTING;
  switch (s) {
    case kInPath:
      if (!cut.BLEADSLOWDOWNENABLE) {
        lead_in_go(data__, kInToCut);
      } else if (!PLC_GLOBAL(G_BLAYERCUTM1)) {
        // With BLEADCIRCLEENABLE no Z move is made first, and the laser step comes next.
        lead_in_go(data__, cut.BLEADCIRCLEENABLE ? kInDescentLaser : kInToLead);
      } else {
        // The result is not needed, because kInLeadFollowReached compares the height with the
        // limit again.
        follow_or_one(data__, cut.FLEAD_HEIGHT);
        lead_in_go(data__, kInLeadFollowReached);
      }
      // The flag counts for one lead-in only. It is cleared after the branches above have read it,
      // whichever of them was taken.
      if (PLC_GLOBAL(G_BLAYERCUTM1)) PLC_WRITE_GLOBAL(G_BLAYERCUTM1, 0);
      break;
    case kInToLead:
      // From where piercing or slag left the nozzle to the lead height.
      if (layer.SLAG.BPIERCINGSLAGENABLE) {
        // The move is relative to a known height: a lead height of 5 after a slag height of 12
        // gives -7. Slag removal is tested first, so its height wins when piercing is enabled too.
        // With neither, no starting height is known and following finds the plate.
        relative_request(data__, cut.FLEAD_HEIGHT - layer.SLAG.FSLAGHEIGHT);
        lead_in_go(data__, kInLeadMoved);
      } else if (technique_level(layer, 1).BPIERENABLE) {
        relative_request(data__, cut.FLEAD_HEIGHT - technique_height_after_piercing(layer));
        lead_in_go(data__, kInLeadMoved);
      } else {
        follow_or_one(data__, cut.FLEAD_HEIGHT);
        lead_in_go(data__, kInLeadFollowReached);
      }
      break;
    case kInLeadFollowReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) {
        if (cut.FLEAD_HEIGHT <= PLC_GLOBAL(G_DZFOLLOWMAXHEIGHT)) {
          lead_in_go(data__, kInDescentLaser);
        } else {
          // Following stands at 1 mm here. It has to be fully ended before the relative lift, so
          // the next step waits for G_BZFOLLOWOUTDONE.
          PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
          lead_in_go(data__, kInLeadFollowOutDone);
        }
      }
      break;
    case kInLeadFollowOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) lead_in_go(data__, kInLiftFromOne);
      break;
    case kInLiftFromOne:
      relative_request(data__, cut.FLEAD_HEIGHT - 1.0);
      lead_in_go(data__, kInLeadMoved);
      break;
    case kInLeadMoved:
      if (relative_done(data__)) lead_in_go(data__, kInDescentLaser);
      break;
    case kInToCut:
      lead_in_go(data__, follow_or_one(data__, cut.FCUTTING_HEIGHT) ? kInCutFollowReached : kInCutFollowing);
      break;
    case kInCutFollowReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) lead_in_go(data__, kInCutFollowOut);
      break;
    case kInCutFollowOut:
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      lead_in_go(data__, kInCutFollowOutDone);
      break;
    case kInCutFollowOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) lead_in_go(data__, kInCutLiftFromOne);
      break;
    case kInCutLiftFromOne:
      relative_request(data__, cut.FCUTTING_HEIGHT - 1.0);
      lead_in_go(data__, kInCutMoved);
      break;
    case kInCutMoved:
      if (relative_done(data__)) lead_in_go(data__, kInLaserOn);
      break;
    case kInCutFollowing:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) lead_in_go(data__, kInLaserOn);
      break;
    case kInLaserOn:
      if (PLC_GLOBAL(G_BFOCUSDONE)) {
        lead_laser_on(data__, cut);
        lead_in_go(data__, kInPreCut);
      }
      break;
    case kInPreCut:
      if (technique_wait_ms(data__->TON_PRECUTDELAY, cut.NCUTTING_PRECUTDELAY, TimerOwner::block)) {
        PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 0);
        lead_in_go(data__, kInLeadEnd);
      }
      break;
    case kInDescending:
      // The stop is tested before the done flag, so it wins if both arrive in one scan. Z stops as
      // soon as the measured height is low enough, even with travel left, or when the lead ends
      // before the descent does.
      if (PLC_GLOBAL(G_FZAXISHEIGHT) <= cut.FCUTTING_HEIGHT || !PLC_GLOBAL(G_BOPENLEADM146)) {
        descent_stop(data__);
        lead_in_go(data__, kInStopped);
      } else if (relative_done(data__)) {
        // The descent finished by itself, so no stop is needed, but its velocity still has to be
        // cleared.
        PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
        lead_in_go(data__, kInFollowCut);
      }
      break;
    case kInStopped:
      if (descent_stopped(data__)) {
        // A PLCopen axis accepts no new motion while the stop's EXECUTE is high, so it is lowered
        // before following is requested.
        z_stop(data__, false);
        lead_in_go(data__, kInFollowCut);
      }
      break;
    case kInFollowCut:
      follow_request(data__, cut.FCUTTING_HEIGHT);
      // Does not wait for G_BZFOLLOWDONE: the laser is on and the path is already released.
      lead_in_go(data__, kInLeadEnd);
      break;
    default:
      break;
  }
}

// Same two routes as lead_in_follow, but heights are reached by absolute moves and no step starts
// following.
void lead_in_coordinate(FB_COORDLEADTECHNOLOGY* data__, INT s, const ST_TECHDATAH& layer) {
  const ST_DIRECT_CUTTINGH& cut = layer.DIRECUT_CUTTING;
  switch (s) {
    case kInCoordApproach:
      if (cut.BLEADSLOWDOWNENABLE) {
        absolute_request(data__, cut.FLEAD_HEIGHT);
        lead_in_go(data__, kInCoordLeadReached);
      } else {
        absolute_request(data__, cut.FCUTTING_HEIGHT);
        lead_in_go(data__, kInCoordCutReached);
      }
      break;
    case kInCoordCutReached:
      if (absolute_done(data__)) lead_in_go(data__, kInCoordLaser);
      break;
    case kInCoordLaser:
      if (PLC_GLOBAL(G_BFOCUSDONE)) {
        lead_laser_on(data__, cut);
        lead_in_go(data__, kInPreCut);
      }
      break;
    case kInPreCut:
      if (technique_wait_ms(data__->TON_PRECUTDELAY, cut.NCUTTING_PRECUTDELAY, TimerOwner::block)) {
        PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 0);
        lead_in_go(data__, kInLeadEnd);
      }
      break;
    case kInCoordLeadReached:
      if (absolute_done(data__)) lead_in_go(data__, kInDescentLaser);
      break;
    case kInDescending:
      // The measured height plays no part here; only the end of the lead cuts the descent short.
      if (!PLC_GLOBAL(G_BOPENLEADM146)) {
        descent_stop(data__);
        lead_in_go(data__, kInStopped);
      } else if (relative_done(data__)) {
        PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
        lead_in_go(data__, kInCoordFocus);
      }
      break;
    case kInStopped:
      if (descent_stopped(data__)) {
        z_stop(data__, false);
        lead_in_go(data__, kInCoordToCut);
      }
      break;
    case kInCoordToCut:
      // The stop left Z somewhere between the two heights, so the rest of the way is made as an
      // absolute move. A descent that ran to its end skips this.
      absolute_request(data__, cut.FCUTTING_HEIGHT);
      lead_in_go(data__, kInCoordAtCut);
      break;
    case kInCoordAtCut:
      if (absolute_done(data__)) lead_in_go(data__, kInCoordFocus);
      break;
    case kInCoordFocus:
      technique_focus(data__, cut.FCUTTING_FOCUS);
      lead_in_go(data__, kInLeadEnd);
      break;
    default:
      break;
  }
}

// Every stop event of the scan (scan_stops.h) ends the lead-in at once, without BDONE (an
// interrupted gas wait leaves the shared timer ready for its next user).
template <class B>
void lead_in_pause(B* data__) {
  if (!scan_stops_any(scan_stops())) return;
  technique_timer_reset(data__->TON_PRECUTDELAY, TimerOwner::block);
  technique_timer_reset(data__->STRATAFTERPAUSELIGHTDELAYTIME_TON, TimerOwner::block);
  // Reads the step again instead of using the scan's earlier value, because the steps have already
  // run and may have just entered the gas wait.
  if (TECHNIQUE_STATE(GNLEADSTATE) == kInGasSettle) technique_timer_reset(*data__->G_TON_OPENGASDELAY, TimerOwner::global);
  // Overrides whatever step was chosen in this scan, idle included. No step leads out of
  // kInFinished, so a new lead-in needs an initialising scan.
  lead_in_go(data__, kInFinished);
}

// The travelled distance and, once it reaches the smaller of FLEADZOOMSTARTDIS and the lead
// length, the cutting focus.
void distance_and_zoom(FB_LEADTECHNOLOGY* data__, const ST_DIRECT_CUTTINGH& cut) {
  // Adds speed times 0.001 per call: at a speed of 50, each scan adds 0.05, and 60 scans make 3.
  // The sum runs in every step and returns to 0 only in an initialising scan.
  plc_set_member(data__->GONEDIST, data__->GONEDIST.value + PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER) * 0.001);
  switch (data__->ZOOMSTATE.value) {
    case 0:
      // With FLEADZOOMSTARTDIS at 5 and a lead of 3, the focus changes at 3, so a short lead still
      // gets it. The request goes out in the next scan, and ZOOMSTATE 15 then keeps it from being
      // repeated.
      if (std::fmin(cut.FLEADZOOMSTARTDIS, PLC_GLOBAL(G_FLEADDIS)) <= data__->GONEDIST.value) {
        plc_set_member(data__->ZOOMSTATE, 10);
      }
      break;
    case 10:
      technique_focus(data__, cut.FCUTTING_FOCUS);
      plc_set_member(data__->ZOOMSTATE, 15);
      break;
    default:
      break;
  }
}

// --- lead circle ---

template <class B>
void circle_go(B* data__, INT s) {
  TECHNIQUE_GOTO(G_NLEADCIRCLESTATE, s);
}

// Resets the shared gas timers as well as the block's own, so no elapsed time from an earlier user
// shortens a wait. It ends in kCircleWaitStart rather than kCircleIdle, since idle does not react
// to a start.
template <class B>
void circle_init_scan(B* data__) {
  technique_timer_reset(*data__->G_TON_CHANGEGASDELAY, TimerOwner::global);
  technique_timer_reset(data__->TON_PRECUTDELAY, TimerOwner::block);
  technique_timer_reset(*data__->G_TON_OPENGASDELAY, TimerOwner::global);
  circle_go(data__, kCircleWaitStart);
}

template <class B>
void circle_gas_on(B* data__, const ST_DIRECT_CUTTINGH& cut) {
  technique_gas(data__, cut.NCUTTING_GAS, cut.FCUTTING_GAS_PRESSURE);
  PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
}

// The steps both lead-circle blocks share.
template <class B>
void circle_common(B* data__, INT s, const ST_DIRECT_CUTTINGH& cut, bool start) {
  switch (s) {
    case kCircleWaitStart:
      if (start) circle_go(data__, kCirclePower);
      break;
    case kCircleLaserOn:
      if (!PLC_GLOBAL(G_BFOCUSDONE)) break;  // the laser waits for the focus
      // Uses the cutting frequency and duty, unlike lead_laser_on, which uses the lead values.
      technique_laser_on(data__, cut.NCUTTING_POWER, cut.NCUTTING_FREQUENCY, cut.NCUTTING_DUTY);
      technique_timer_reset(data__->TON_PRECUTDELAY, TimerOwner::block);
      circle_go(data__, kCirclePreCut);
      break;
    case kCirclePreCut:
      if (technique_wait_ms(data__->TON_PRECUTDELAY, cut.NCUTTING_PRECUTDELAY, TimerOwner::block)) {
        PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 0);
        circle_go(data__, kCircleEnd);
      }
      break;
    case kCircleDone:
      plc_set_member(data__->BDONE, 1);
      // Idle has no case, so BDONE is set once and a further start edge has no effect until the
      // next initialising scan.
      circle_go(data__, kCircleIdle);
      break;
    default:
      break;
  }
}

// Sequence for following: power, gas, approach, laser, pre-cut delay, circle, then laser off and
// following ended. Z reaches its height by a relative move, by following, or by following at 1 mm
// and lifting, and these routes meet again at kCircleLaserOn.
void circle_follow(FB_LEADCIRCLE* data__, INT s, const ST_TECHDATAH& layer) {
  const ST_DIRECT_CUTTINGH& cut = layer.DIRECUT_CUTTING;
  const LREAL lead_or_cut = cut.BLEADSLOWDOWNENABLE ? cut.FLEAD_HEIGHT : cut.FCUTTING_HEIGHT;
  switch (s) {
    case kCirclePower:
      PLC_WRITE_GLOBAL(G_NPOWER, cut.NCUTTING_POWER);
      FB_POWECHANGE_body__(&data__->FBLASERPOWERADVANCE);
      if (PLC_GLOBAL(G_BLAYERCUTM1)) {
        PLC_WRITE_GLOBAL(G_BLAYERCUTM1, 0);
        // Skips the gas-change steps and the move from the piercing height; the height is found by
        // following instead.
        circle_go(data__, kCircleFollowOrLift);
      } else {
        circle_go(data__, kCircleGasKind);
      }
      break;
    case kCircleGasKind:
      circle_go(data__, layer.SLAG.BPIERCINGSLAGENABLE ? kCircleGasChangeSlag : kCircleGasChange);
      break;
    case kCircleGasChange:
      // Only the route without slag removal switches nozzle cooling off. The rest is the same for
      // both, hence the fall-through.
      PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
      [[fallthrough]];
    case kCircleGasChangeSlag:
      if (technique_gas_off_for_change(data__, *data__->G_TON_CHANGEGASDELAY, cut.NCUTTING_GAS)) {
        circle_go(data__, kCircleGas);
      }
      break;
    case kCircleGas:
      // Tested before circle_gas_on, which sets G_BGAS_ENABLE and would hide that the gas was off.
      if (!PLC_GLOBAL(G_BGAS_ENABLE) && !PLC_GLOBAL(G_BCHANGEGASFLAG)) {
        // Gas that was off (no change pending) settles with the open-gas delay.
        circle_gas_on(data__, cut);
        technique_timer_reset(*data__->G_TON_OPENGASDELAY, TimerOwner::global);
        circle_go(data__, kCircleGasSettle);
        break;
      }
      circle_gas_on(data__, cut);
      // The step repeats, gas request included, until the change delay reports its end.
      if (technique_change_delay(data__, *data__->G_TON_CHANGEGASDELAY, data__->NCHANGEGASDELAYNADDTIME)) {
        circle_go(data__, kCircleFrom400);
      }
      break;
    case kCircleGasSettle:
      if (technique_wait_ms(*data__->G_TON_OPENGASDELAY, PLC_GLOBAL(G_NOPENGASDELAYTIME), TimerOwner::global)) {
        circle_go(data__, kCircleFrom400);
      }
      break;
    case kCircleFrom400:
      circle_go(data__, PLC_GLOBAL(G_BLEADCIRCLEFROM400) ? kCircleFollowOrLift : kCircleApproach);
      break;
    case kCircleApproach:
      if (cut.BLEADSLOWDOWNENABLE) {
        // As in the lead-in, the move is the difference of two known heights: lead height 5 after
        // slag height 12 gives -7.
        const LREAL from = layer.SLAG.BPIERCINGSLAGENABLE ? layer.SLAG.FSLAGHEIGHT : technique_height_after_piercing(layer);
        relative_request(data__, cut.FLEAD_HEIGHT - from);
        circle_go(data__, kCircleMovedToLead);
      } else {
        circle_go(data__, kCircleToCut);
      }
      break;
    case kCircleMovedToLead:
    case kCircleLifted:
    case kCircleOneLifted:
      if (relative_done(data__)) circle_go(data__, kCircleLaserOn);
      break;
    case kCircleToCut:
      circle_go(data__, follow_or_one(data__, cut.FCUTTING_HEIGHT) ? kCircleFollowOneReached : kCircleFollowReached);
      break;
    case kCircleFollowOneReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) {
        PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
        circle_go(data__, kCircleFollowOutDone);
      }
      break;
    case kCircleFollowOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) circle_go(data__, kCircleLiftFromOne);
      break;
    case kCircleLiftFromOne:
      relative_request(data__, cut.FCUTTING_HEIGHT - 1.0);
      circle_go(data__, kCircleLifted);
      break;
    case kCircleFollowReached:
    case kCircleDirectReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) circle_go(data__, kCircleLaserOn);
      break;
    case kCircleReentry:
      circle_go(data__, kCircleFollowOrLift);
      break;
    case kCircleFollowOrLift:
      PLC_WRITE_GLOBAL(G_BLEADCIRCLEFROM400, 0);
      // The following request goes out before the gas wait, so Z travels while the gas settles.
      // The two gas steps differ only in their successor, which remembers whether a lift from 1 mm
      // is still to come.
      circle_go(data__, follow_or_one(data__, lead_or_cut) ? kCircleOneGas : kCircleDirectGas);
      technique_timer_reset(*data__->G_TON_OPENGASDELAY, TimerOwner::global);
      break;
    case kCircleOneGas:
    case kCircleDirectGas:
      circle_gas_on(data__, cut);
      if (technique_wait_ms(*data__->G_TON_OPENGASDELAY, PLC_GLOBAL(G_NOPENGASDELAYTIME), TimerOwner::global)) {
        circle_go(data__, s == kCircleOneGas ? kCircleOneReached : kCircleDirectReached);
      }
      break;
    case kCircleOneReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) {
        PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
        circle_go(data__, kCircleOneOutDone);
      }
      break;
    case kCircleOneOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) circle_go(data__, kCircleOneLift);
      break;
    case kCircleOneLift:
      // Completes the height that following could not hold: for 15, following stands at 1 and the
      // lift is 14.
      relative_request(data__, lead_or_cut - 1.0);
      circle_go(data__, kCircleOneLifted);
      break;
    case kCircleEnd:
      if (!PLC_GLOBAL(G_NOPENLEADCIRM151)) {
        // The circle is over once G_NOPENLEADCIRM151 drops. The laser goes off and the path is
        // held before following is ended, so the nozzle leaves its height without cutting.
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
        PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 1);
        circle_go(data__, kCircleFollowOut);
      }
      break;
    case kCircleFollowOut:
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      circle_go(data__, kCircleFollowOutEnd);
      break;
    case kCircleFollowOutEnd:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) circle_go(data__, kCircleNextGas);
      break;
    case kCircleNextGas:
      PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, PLC_GLOBAL(G_UGAS_TYPE) != cut.NCUTTING_GAS);
      circle_go(data__, kCircleDone);
      break;
    default:
      break;
  }
}

// Shorter than circle_follow: one absolute move replaces the following routes, and the end goes
// straight to kCircleDone because no following has to be closed.
void circle_coordinate(FB_COORDLEADCIRCLE* data__, INT s, const ST_TECHDATAH& layer) {
  const ST_DIRECT_CUTTINGH& cut = layer.DIRECUT_CUTTING;
  switch (s) {
    case kCirclePower:
      PLC_WRITE_GLOBAL(G_NPOWER, cut.NCUTTING_POWER);
      FB_POWECHANGE_body__(&data__->FBLASERPOWERADVANCE);
      circle_go(data__, kCircleGasKind);
      break;
    case kCircleGasKind:
      PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
      if (technique_gas_off_for_change(data__, *data__->G_TON_CHANGEGASDELAY, cut.NCUTTING_GAS)) {
        circle_go(data__, kCircleGas);
      }
      break;
    case kCircleGas:
      circle_gas_on(data__, cut);
      // Z starts together with the gas. kCircleCoordChangeDelay waits for the gas and
      // kCircleDirectReached for Z, so the laser comes on only after both.
      absolute_request(data__, cut.BLEADSLOWDOWNENABLE ? cut.FLEAD_HEIGHT : cut.FCUTTING_HEIGHT);
      circle_go(data__, kCircleCoordChangeDelay);
      break;
    case kCircleCoordChangeDelay: {
      const bool done =
          PLC_GLOBAL(G_BCHANGEGASFLAG)
              ? technique_change_delay(data__, *data__->G_TON_CHANGEGASDELAY, data__->NCHANGEGASDELAYNADDTIME)
              : technique_wait_ms(*data__->G_TON_OPENGASDELAY, PLC_GLOBAL(G_NOPENGASDELAYTIME), TimerOwner::global);
      if (done) circle_go(data__, kCircleDirectReached);
      break;
    }
    case kCircleDirectReached:
      if (absolute_done(data__)) circle_go(data__, kCircleLaserOn);
      break;
    case kCircleEnd:
      if (!PLC_GLOBAL(G_NOPENLEADCIRM151)) {
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
        PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 1);
        circle_go(data__, kCircleDone);
      }
      break;
    default:
      break;
  }
}

// Scan frame of both lead-circle blocks; step is the variant's own function. The shared steps run
// first, but both get the same s, so a step chosen by circle_common waits for the next scan.
template <class B>
void circle_scan(B* data__, void (*step)(B*, INT, const ST_TECHDATAH&)) {
  if (!plc_block_runs(data__)) return;
  if (technique_initialising(data__)) {
    circle_init_scan(data__);
    return;
  }
  // Evaluated before the range check below, so the trigger keeps tracking BSTART whatever the
  // step. An edge that arrives outside kCircleWaitStart is used up without effect.
  const bool start = plc_rtrig(data__->R_BSTART, data__->BSTART.value);
  const INT s = TECHNIQUE_STATE(G_NLEADCIRCLESTATE);
  if (s > kCircleDone) return;
  const ST_TECHDATAH& layer = technique_layer(data__);
  circle_common(data__, s, layer.DIRECUT_CUTTING, start);
  step(data__, s, layer);
}

}  // namespace

void FB_LEADTECHNOLOGY_init__(FB_LEADTECHNOLOGY* data__, BOOL retain) {
  lead_in_init(data__, retain);
  plc_init_member(data__->GONEDIST, 0.0, retain);
  plc_init_member(data__->ZOOMSTATE, 0, retain);
  plc_init_member(data__->GNLEADSTATELAST, 0, retain);
}
void FB_COORDLEADTECHNOLOGY_init__(FB_COORDLEADTECHNOLOGY* data__, BOOL retain) { lead_in_init(data__, retain); }
void FB_LEADCIRCLE_init__(FB_LEADCIRCLE* data__, BOOL retain) {
  lead_head_init(data__, retain);
  plc_init_member(data__->NCHANGEGASDELAYNADDTIME, 0, retain);
}
void FB_COORDLEADCIRCLE_init__(FB_COORDLEADCIRCLE* data__, BOOL retain) {
  lead_head_init(data__, retain);
  plc_init_member(data__->NCHANGEGASDELAYNADDTIME, 0, retain);
}

// The order after the steps matters: the travelled distance is updated first, then a stop event
// may replace the chosen step, and GNLEADSTATELAST records the step that finally holds for the
// next scan.
void FB_LEADTECHNOLOGY_body__(FB_LEADTECHNOLOGY* data__) {
  if (!plc_block_runs(data__)) return;
  if (technique_initialising(data__)) {
    lead_in_go(data__, kInIdle);
    plc_set_member(data__->GONEDIST, 0.0);
    plc_set_member(data__->ZOOMSTATE, 0);
    return;
  }
  const bool start = plc_rtrig(data__->R_BSTART, data__->BSTART.value);
  const ST_TECHDATAH& layer = technique_layer(data__);
  const INT s = TECHNIQUE_STATE(GNLEADSTATE);
  lead_in_common(data__, Mode::follow, s, layer, start);
  lead_in_follow(data__, s, layer);
  distance_and_zoom(data__, layer.DIRECUT_CUTTING);
  lead_in_pause(data__);
  plc_set_member(data__->GNLEADSTATELAST, TECHNIQUE_STATE(GNLEADSTATE));
}

// Differs from the following variant in that it counts no travelled distance; the cutting focus
// comes from a step, not from the distance.
void FB_COORDLEADTECHNOLOGY_body__(FB_COORDLEADTECHNOLOGY* data__) {
  if (!plc_block_runs(data__)) return;
  if (technique_initialising(data__)) {
    lead_in_go(data__, kInIdle);
    return;
  }
  const bool start = plc_rtrig(data__->R_BSTART, data__->BSTART.value);
  const ST_TECHDATAH& layer = technique_layer(data__);
  const INT s = TECHNIQUE_STATE(GNLEADSTATE);
  lead_in_common(data__, Mode::coordinate, s, layer, start);
  lead_in_coordinate(data__, s, layer);
  lead_in_pause(data__);
}

void FB_LEADCIRCLE_body__(FB_LEADCIRCLE* data__) { circle_scan(data__, circle_follow); }
void FB_COORDLEADCIRCLE_body__(FB_COORDLEADCIRCLE* data__) { circle_scan(data__, circle_coordinate); }

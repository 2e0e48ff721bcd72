/*
 * Runs slag removal as a state machine whose step lives in the global G_NSLAGSTATE, with one
 * transition per scan. The body reads the step once and hands it first to slag_step, which holds
 * the steps common to both modes, and then to follow_step or coordinate_step, which add the Z
 * moves. Steps write requests for the Z, focus, gas and laser blocks and wait for done flags
 * without a time limit. After them speed_step rescales the laser set-points, and pause_step comes
 * last so that a pause wins. A caller needs one scan with BINITIALIZE TRUE before BSTART can take
 * effect.
 */
#include "plc/program/technique/slag.h"

#include "plc/program/process/speed_scaling.h"

namespace {

// Decides only where the shared gas change step leads: follow mode first checks for an entry from
// state 400, coordinate mode goes straight to its approach.
enum class Mode { follow, coordinate };

// Steps (G_NSLAGSTATE).
enum : INT {
  kIdle = 0,
  kWaitStart = 5,
  kPrePiercing = 8,
  kGasChange = 10,
  kFrom400 = 12,
  kApproach = 14,
  kChangeDelay = 15,
  kApproached = 16,
  // No step function handles 20, so the block stays parked until G_NSLAGSTATE is written from
  // outside or BINITIALIZE returns it to 5. The value of kResume is therefore also used by the
  // sequencer and must not be renumbered alone.
  kPaused = 20,
  kResume = 21,
  kResumeFollowReached = 22,
  kFollowOut = 23,
  kFollowOutDone = 24,
  kLiftFromOne = 25,
  kLiftGas = 26,
  kLifted = 27,
  kFollowToSlag = 30,
  kFollowGas = 31,
  kFollowReached = 32,
  kFollowOutAtSlag = 34,
  kFollowOutAtSlagDone = 35,
  kLaserChoice = 40,
  kLaserOn = 50,
  kPreCut = 60,
  kCloseLaser = 65,
  kPathEnd = 70,
  kNextGas = 75,
  kDone = 80,
};

constexpr int kM117Element = 17;

template <class B>
void slag_init(B* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BINITIALIZE, 0, retain);
  plc_init_member(data__->BSTART, 0, retain);
  plc_init_member(data__->BDONE, 0, retain);
  R_TRIG_init__(&data__->R_BSTART, retain);
  TON_init__(&data__->TON_PRECUTDELAY, retain);
  plc_init_member(data__->NCHANGEGASDELAYNADDTIME, 0, retain);
  plc_init_member(data__->NSLAGFREQUENCY, 0, retain);
  plc_init_member(data__->NSLAGDUTY, 0.0, retain);
  plc_init_member(data__->NSLAGDUTYSCALE, 0.0, retain);
  plc_init_member(data__->NSLAGFRESCALE, 0.0, retain);
  FB_POWECHANGE_init__(&data__->FBLASERPOWERADVANCE, retain);
  // These two timers are global instances shared with other users, so a wait has to end with IN
  // FALSE, as technique_wait does; otherwise the next user would find the timer already running.
  TECHNIQUE_BIND_INSTANCE(G_TON_OPENGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_TON_CHANGEGASDELAY);
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_BIND)
  SLAG_REFS(TECHNIQUE_REF_BIND)
}

template <class B>
void go(B* data__, INT s) {
  // The write passes the force guard, so with a forced step global the transition is dropped and
  // the same step runs again in the next scan.
  TECHNIQUE_GOTO(G_NSLAGSTATE, s);
}

// Slag set-up: gas, focus, power.
template <class B>
void slag_setup(B* data__, const ST_HPSLAG& slag) {
  technique_gas(data__, slag.NSLAGGAS, slag.FSLAGGASPRESSUER);
  PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
  // This also clears G_BFOCUSDONE, so the wait in kLaserOn is for this focus position and not for
  // an earlier one.
  technique_focus(data__, slag.NSLAGFOCUS);
  PLC_WRITE_GLOBAL(G_NPOWER, slag.NSLAGPOWER);
  FB_POWECHANGE_body__(&data__->FBLASERPOWERADVANCE);
}

// The execute flag stays TRUE after the request; the step that sees G_BZRELDONE takes it back.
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

// The follow-mode approach and resume path (states 12 to 35).
void follow_step(FB_SLAGPROCESS* data__, INT s, const ST_TECHDATAH& layer) {
  const ST_HPSLAG& slag = layer.SLAG;
  TON& open_gas = *data__->G_TON_OPENGASDELAY;
  switch (s) {
    case kFrom400:
      if (PLC_GLOBAL(G_BSLAGFROM400)) {
        // The flag is used up here, so a later run without a fresh request takes the normal
        // approach.
        PLC_WRITE_GLOBAL(G_BSLAGFROM400, 0);
        go(data__, kFollowOut);
      } else {
        go(data__, kApproach);
      }
      break;
    case kApproach:
      // The move is relative to where piercing left the nozzle: slag height 8 after a piercing
      // height of 5 gives +3, after one of 10 gives -2.
      relative_request(data__, slag.FSLAGHEIGHT - technique_height_after_piercing(layer));
      slag_setup(data__, slag);
      go(data__, kChangeDelay);
      break;
    case kApproached:
      if (PLC_GLOBAL(G_BZRELDONE)) {
        PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
        go(data__, kLaserOn);
      }
      break;
    case kResume:
      PLC_WRITE_GLOBAL(G_BSLAGFROM400, 0);
      // Following cannot reach a slag height above its maximum. With a maximum of 5 and a slag
      // height of 8, the nozzle follows to 1, leaves following and moves the rest relatively; with
      // a maximum of 10 it follows directly to 8.
      if (PLC_GLOBAL(G_DZFOLLOWMAXHEIGHT) < slag.FSLAGHEIGHT) {
        follow_request(data__, 1.0);
        go(data__, kResumeFollowReached);
      } else {
        go(data__, kFollowToSlag);
      }
      break;
    case kResumeFollowReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) go(data__, kFollowOut);
      break;
    case kFollowOut:
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      go(data__, kFollowOutDone);
      break;
    case kFollowOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) go(data__, kLiftFromOne);
      break;
    case kLiftFromOne:
      // Counts from the follow height of 1 requested in kResume: a slag height of 8 gives a move
      // of 7.
      relative_request(data__, slag.FSLAGHEIGHT - 1.0);
      slag_setup(data__, slag);
      go(data__, kLiftGas);
      break;
    case kLiftGas:
      if (technique_wait_ms(open_gas, PLC_GLOBAL(G_NOPENGASDELAYTIME), TimerOwner::global)) go(data__, kLifted);
      break;
    case kLifted:
      if (PLC_GLOBAL(G_BZRELDONE)) {
        PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
        go(data__, kLaserChoice);
      }
      break;
    case kFollowToSlag:
      follow_request(data__, slag.FSLAGHEIGHT);
      slag_setup(data__, slag);
      go(data__, kFollowGas);
      break;
    case kFollowGas:
      if (technique_wait_ms(open_gas, PLC_GLOBAL(G_NOPENGASDELAYTIME), TimerOwner::global)) go(data__, kFollowReached);
      break;
    case kFollowReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) go(data__, kFollowOutAtSlag);
      break;
    case kFollowOutAtSlag:
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      go(data__, kFollowOutAtSlagDone);
      break;
    case kFollowOutAtSlagDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) go(data__, kLaserChoice);
      break;
    default:
      break;
  }
}

void coordinate_step(FB_COORDSLAGPROCESS* data__, INT s, const ST_TECHDATAH& layer) {
  switch (s) {
    case kApproach:
      // The slag height is added to the plate surface position: 8 above a surface at -120 gives a
      // target of -112.
      PLC_WRITE_GLOBAL(G_FZABSPOSITION, layer.SLAG.FSLAGHEIGHT + PLC_GLOBAL(G_FZAXISPOSFBDOWN));
      PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 1);
      slag_setup(data__, layer.SLAG);
      go(data__, kChangeDelay);
      break;
    case kApproached:
      if (PLC_GLOBAL(G_BZABSDONE)) {
        PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 0);
        go(data__, kLaserChoice);
      }
      break;
    default:
      break;
  }
}

// The steps both modes share.
template <class B>
void slag_step(B* data__, Mode mode, INT s, const ST_TECHDATAH& layer, bool start) {
  const ST_HPSLAG& slag = layer.SLAG;
  switch (s) {
    case kWaitStart:
      if (start) go(data__, kPrePiercing);
      break;
    case kPrePiercing:
      if (PLC_GLOBAL(G_BISPREPUNCHINGSTATE) && plc_ref_writable(data__->M, __GET_GLOBALFLAGS_M())) {
        // This writes one element inside a global record, so the force flags are checked here by
        // hand instead of by PLC_WRITE_GLOBAL.
        data__->M.value->ENABLE[kM117Element] = 0;
      }
      go(data__, kGasChange);
      break;
    case kGasChange:
      PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
      if (technique_gas_off_for_change(data__, *data__->G_TON_CHANGEGASDELAY, slag.NSLAGGAS)) {
        go(data__, mode == Mode::follow ? kFrom400 : kApproach);
      }
      break;
    case kChangeDelay:
      // Passes at once when no gas change is pending. It uses the same timer as kGasChange, which
      // works because that wait left it reset.
      if (technique_change_delay(data__, *data__->G_TON_CHANGEGASDELAY, data__->NCHANGEGASDELAYNADDTIME)) {
        go(data__, kApproached);
      }
      break;
    case kLaserChoice:
      // If closing the laser is already requested, for example after a resume, the laser is not
      // switched on again and the remaining steps still run.
      go(data__, PLC_GLOBAL(G_BSLAGCLOSELASER) ? kPreCut : kLaserOn);
      break;
    case kLaserOn:
      if (PLC_GLOBAL(G_BFOCUSDONE)) {
        PLC_WRITE_GLOBAL(G_NPOWER, slag.NSLAGPOWER);
        // Frequency and duty are latched as base values; speed_step multiplies them in every scan,
        // starting with this one.
        plc_set_member(data__->NSLAGFREQUENCY, slag.NSLAGFREQUENCY);
        plc_set_member(data__->NSLAGDUTY, slag.NSLAGDUTY);
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
        // Makes the pre-cut delay count in full from the moment the laser goes on.
        technique_timer_reset(data__->TON_PRECUTDELAY, TimerOwner::block);
        go(data__, kPreCut);
      }
      break;
    case kPreCut:
      if (technique_wait_ms(data__->TON_PRECUTDELAY, layer.DIRECUT_CUTTING.NCUTTING_PRECUTDELAY, TimerOwner::block)) {
        PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 0);
        go(data__, kCloseLaser);
      }
      break;
    case kCloseLaser:
      if (PLC_GLOBAL(G_BSLAGCLOSELASER)) {
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
        go(data__, kPathEnd);
      }
      break;
    case kPathEnd:
      // Tests the level, not an edge: if the signal is already FALSE, the step passes in its first
      // scan.
      if (!PLC_GLOBAL(G_NOPENSLAGM148)) {
        PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 1);
        go(data__, kNextGas);
      }
      break;
    case kNextGas:
      // Written in both cases, so an equal gas also clears an old flag.
      PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, PLC_GLOBAL(G_UGAS_TYPE) != layer.DIRECUT_CUTTING.NCUTTING_GAS);
      go(data__, kDone);
      break;
    case kDone:
      plc_set_member(data__->BDONE, 1);
      // BDONE stays TRUE in step 0 until the next BINITIALIZE scan, and BSTART has no effect
      // there.
      go(data__, kIdle);
      break;
    default:
      break;
  }
}

// The slag duty and frequency scaled by the path speed in percent of the slag speed.
template <class B>
void speed_step(B* data__, const ST_HPSLAG& slag) {
  // A buffered speed of 50 becomes 3.0 for the comparison with FSLAGCUTTINGSPEED.
  const LREAL speed = PLC_GLOBAL(G_FIXYCURRENTSPEEDBUFF) * 60.0 / 1000.0;
  const ST_POWER_CONTROL& curves = *data__->G_STSLAGPOWERCONTROL.value.get();
  plc_set_member(data__->NSLAGDUTYSCALE, FUN_DUTYSPEEDCTL(1, nullptr, speed, slag.FSLAGCUTTINGSPEED, curves));
  plc_set_member(data__->NSLAGFRESCALE, FUN_FRESPEEDCTL(1, nullptr, speed, slag.FSLAGCUTTINGSPEED, curves));
  // Always computed from the latched base, so factors do not accumulate: a duty of 60 with a
  // factor of 0.5 gives 30 in every scan.
  PLC_WRITE_GLOBAL(G_NPWMDUTY, data__->NSLAGDUTY.value * data__->NSLAGDUTYSCALE.value);
  PLC_WRITE_GLOBAL(G_NPWMFREQ, LREAL_TO_UINT(1, nullptr, data__->NSLAGFREQUENCY.value * data__->NSLAGFRESCALE.value));
}

// The stop events of the scan (scan_stops.h): each restarts the pre-cut dwell; a pause parks the
// slag removal in 20 (an end leaves it to the sequencer, which ends).
template <class B>
void pause_step(B* data__) {
  const ScanStops stops = scan_stops();
  if (scan_stops_any(stops)) technique_timer_reset(data__->TON_PRECUTDELAY, TimerOwner::block);
  // Overwrites any transition the steps made in this scan.
  if (scan_stops_pause(stops)) go(data__, kPaused);
}

template <class B>
bool slag_head(B* data__, bool& start) {
  if (!plc_block_runs(data__)) return false;
  if (technique_initialising(data__)) {
    // Repeated while BINITIALIZE is TRUE; steps, scaling and stop handling are skipped in those
    // scans.
    go(data__, kWaitStart);
    return false;
  }
  // The edge lasts one scan and only kWaitStart looks at it, so an edge in another step is lost.
  start = plc_rtrig(data__->R_BSTART, data__->BSTART.value);
  return true;
}

}  // namespace

void FB_SLAGPROCESS_init__(FB_SLAGPROCESS* data__, BOOL retain) { slag_init(data__, retain); }
void FB_COORDSLAGPROCESS_init__(FB_COORDSLAGPROCESS* data__, BOOL retain) {
  slag_init(data__, retain);
  plc_init_member(data__->G_NSLAGSTATEARRLAST, 0, retain);
}

void FB_SLAGPROCESS_body__(FB_SLAGPROCESS* data__) {
  bool start = false;
  if (!slag_head(data__, start)) return;
  const ST_TECHDATAH& layer = technique_layer(data__);
  // Read before any step runs: a transition made in slag_step must not be carried on by
  // follow_step in the same scan.
  const INT s = TECHNIQUE_STATE(G_NSLAGSTATE);
  slag_step(data__, Mode::follow, s, layer, start);
  follow_step(data__, s, layer);
  speed_step(data__, layer.SLAG);
  pause_step(data__);
}

void FB_COORDSLAGPROCESS_body__(FB_COORDSLAGPROCESS* data__) {
  bool start = false;
  if (!slag_head(data__, start)) return;
  const ST_TECHDATAH& layer = technique_layer(data__);
  const INT s = TECHNIQUE_STATE(G_NSLAGSTATE);
  slag_step(data__, Mode::coordinate, s, layer, start);
  coordinate_step(data__, s, layer);
  speed_step(data__, layer.SLAG);
  pause_step(data__);
  // Taken after pause_step, so a step parked in 20 is recorded as 20.
  plc_set_member(data__->G_NSLAGSTATEARRLAST, TECHNIQUE_STATE(G_NSLAGSTATE));
}

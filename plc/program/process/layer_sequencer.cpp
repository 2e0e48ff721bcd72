#include "plc/program/process/layer_sequencer.h"

#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "plc/program/scan_stops.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Start states (NLAYERSTARTSTATE).
enum : INT {
  kStartIdle = 0,
  kHold = 9,
  kFollowOffDone = 10,
  kPierceChoice = 11,
  kLevelChoice = 100,
  kFirstLevelInit = 102,  // 102, 106, ... 122: initialise level 6, 5, ... 1; +2: run it
  kLastLevelRun = 124,
  kAfterPiercing = 130,
  kSlagInit = 132,
  kSlagRun = 134,
  kAfterSlag = 140,
  kCircleInit = 141,
  kCircleRun = 143,
  kSmoothStart = 202,
  kSmoothGas = 204,  // coordinate: the absolute move's reply
  kCoordSmoothGas = 203,
  kSmoothFocus = 206,
  kSmoothPierce = 208,
  kSmoothEnd = 210,
  kCoordRamp = 212,
  kCoordRampMove = 214,
  kCoordRampFocus = 218,
  kSmoothCut = 222,
  kCoordCutHeight = 225,
  kCropStart = 230,
  kCropGas = 232,
  kGasChange = 383,
  kPiercingEnd = 390,
  kCut = 400,
  kLeadChoice = 402,
  kLeadRun = 403,
  kHeightChoice = 410,
  kFollowToOne = 412,
  kFollowToOneGasLeft = 414,
  kFollowToOneGasSettle = 415,
  kFollowToOneReached = 416,
  kFollowToOneOut = 417,
  kFixedHeight = 418,
  kFixedHeightMove = 419,
  kFollowToCut = 420,
  kCutGas = 422,
  kCutGasSettle = 423,
  kCutGasLeft = 424,
  kCutReached = 425,
  kLaserOn = 430,
  kPreCut = 440,
  kCutting = 500,
  kPauseStop = 600,
  kPauseFollowOff = 605,
  kPauseStand = 606,
  kPauseLift = 610,
  kPauseLiftHeld = 615,
  kPauseResume = 620,
};

// End states (NLAYERENDSTATE).
enum : INT {
  kEndIdle = 0,
  kEndHold = 10,
  kEndStopLight = 100,
  kCoordEndFollow = 105,
  kCoordEndFollowOff = 107,
  kEndTimeout = 110,
  kEndDecide = 115,
  kEndFollowOff = 120,
  kEndFollowOffDone = 121,
  kEndClean = 199,
  kEndCalibration = 200,
  kEndLeapChoice = 201,
  kEndLift = 300,
  kEndShortLift = 305,
  kEndFullLift = 307,
  kEndNextGas = 310,
  kLeapStart = 400,
  kLeapSetup = 410,
  kLeapTaken = 412,
  kLeapGas = 415,
  kLeapPierce = 420,
  kLeapDone = 425,
  kEndDone = 600,
  kEndRest = 601,
  kEndPause = 700,
  kEndPauseStand = 705,
  kEndPauseLift = 710,
  kEndPauseLiftHeld = 715,
  kEndPauseResume = 720,
};

using Follow = FB_PROCESSFOLLWOCUTHIGHTPOWER;
using Coord = FB_PROCESSCOORDCUTHIGHTPOWER;
template <class B>
constexpr bool kCoordinate = std::is_same_v<B, Coord>;

// --- the nested blocks' bodies by type ---

inline void run(FB_PIERCINGTECHNOLOGY* b) { FB_PIERCINGTECHNOLOGY_body__(b); }
inline void run(FB_COORDPIERCINGTECHNOLOGY* b) { FB_COORDPIERCINGTECHNOLOGY_body__(b); }
inline void run(FB_SLAGPROCESS* b) { FB_SLAGPROCESS_body__(b); }
inline void run(FB_COORDSLAGPROCESS* b) { FB_COORDSLAGPROCESS_body__(b); }
inline void run(FB_LEADCIRCLE* b) { FB_LEADCIRCLE_body__(b); }
inline void run(FB_COORDLEADCIRCLE* b) { FB_COORDLEADCIRCLE_body__(b); }
inline void run(FB_LEADTECHNOLOGY* b) { FB_LEADTECHNOLOGY_body__(b); }
inline void run(FB_COORDLEADTECHNOLOGY* b) { FB_COORDLEADTECHNOLOGY_body__(b); }

// The technique pair: one scan BINITIALIZE TRUE and BSTART FALSE, then BSTART TRUE until BDONE.
template <class T>
void technique_initialise(T& t) {
  plc_set_member(t.BINITIALIZE, 1);
  plc_set_member(t.BSTART, 0);
  run(&t);
}
template <class T>
bool technique_started_done(T& t) {
  plc_set_member(t.BINITIALIZE, 0);
  plc_set_member(t.BSTART, 1);
  run(&t);
  return t.BDONE.value != 0;
}

// --- reading ---

template <class B>
const ST_DIRECT_CUTTINGH& cut(const B* data__) {
  return technique_layer(data__).DIRECUT_CUTTING;
}
template <class B>
bool level_piercing(const B* data__) {
  return technique_level(technique_layer(data__), 1).BPIERENABLE != 0;
}
template <class B>
bool non_inductive(const B* data__) {
  return cut(data__).BNOINDUCTIVEPIERENABLE != 0;
}
// The highest of the six levels whose BPIERENABLE is TRUE; 0 when none is.
template <class B>
INT highest_level(const B* data__) {
  for (INT n = TECHNIQUE_LEVELS; n >= 1; --n) {
    if (technique_level(technique_layer(data__), n).BPIERENABLE) return n;
  }
  return 0;
}
template <class B>
bool dry_or_rollback(const B* data__) {
  return PLC_GLOBAL(G_BDRYRUNENABLE) || PLC_GLOBAL(G_BROLLBACKSTATUSFB);
}
template <class B>
const NCTOPLC_AXIS_REF& z_axis(const B* data__) {
  return data__->AXIS_Z.value->NCTOPLC;
}
template <class B>
bool z_following(const B* data__) {
  return z_axis(data__).AXISSTATE == zaxis_state::kFollowing;
}

// --- writing ---

template <class B>
void start_to(B* data__, INT s) {
  plc_set_member(data__->NLAYERSTARTSTATE, s);
}
template <class B>
void end_to(B* data__, INT s) {
  plc_set_member(data__->NLAYERENDSTATE, s);
}
template <class B>
void hold(B* data__, bool on) {
  PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, on ? 1 : 0);
}
// Element 17 of M.ENABLE: M117 acknowledged.
template <class B>
void ack_m117(B* data__) {
  if (plc_ref_writable(data__->M, __GET_GLOBALFLAGS_M())) data__->M.value->ENABLE[17] = 0;
}
template <class B>
void cutting_gas(B* data__) {
  technique_gas(data__, cut(data__).NCUTTING_GAS, cut(data__).FCUTTING_GAS_PRESSURE);
}
template <class B>
void cutting_laser_values(B* data__) {
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  PLC_WRITE_GLOBAL(G_NPOWER, c.NCUTTING_POWER);
  PLC_WRITE_GLOBAL(G_NPWMFREQ, c.NCUTTING_FREQUENCY);
  PLC_WRITE_GLOBAL(G_NPWMDUTY, c.NCUTTING_DUTY);
}
template <class B>
void puncture_laser_on(B* data__) {
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  technique_laser_on(data__, c.FPUNCTUREPOWER, c.FPUNCTUREFREQUENCY, c.FPUNCTUREDUTY);
}
// The cutting speed to the located output; a speed that is not a finite number is not written.
template <class B>
void cutting_speed(B* data__) {
  const LREAL speed = cut(data__).FCUTTING_SPEED * 1000.0;
  if (std::isfinite(speed)) PLC_WRITE_GLOBAL(G_FOCUTTINGSPEED, speed);
}
// G_NPOWER and one run of the power block, which turns it into the laser power output.
template <class B>
void power_advance(B* data__, UINT power) {
  PLC_WRITE_GLOBAL(G_NPOWER, power);
  FB_POWECHANGE_body__(&data__->FBLASERPOWERADVANCE);
}
// The gas of the next piercing: the highest enabled level's gas, or the cutting gas without level
// piercing (and always with `cutting_only`).
template <class B>
void next_piercing_gas(B* data__, bool cutting_only) {
  if (cutting_only || !level_piercing(data__)) {
    cutting_gas(data__);
    return;
  }
  const ST_MULTIL_PERFORM_CUTTINGH& l = technique_level(technique_layer(data__), highest_level(data__));
  technique_gas(data__, l.PIERCING_GAS, l.PIERCING_GAS_PRESSURE);
}

// --- gas settling ---

// After the gas was switched on: the first gas of the job, a gas change, or the open-gas delay.
// The follow block waits the larger of the first and open delays for the first gas; the coordinate
// block the first-gas delay.
template <class B>
bool gas_settled(B* data__) {
  const DINT open = PLC_GLOBAL(G_NOPENGASDELAYTIME);
  if (PLC_GLOBAL(G_BFIRSTGAS)) {
    const DINT first = PLC_GLOBAL(G_NFIRSTGASDELAYTIME);
    const bool own = !kCoordinate<B> && first < open;
    const bool done = own ? technique_wait_ms(data__->G_TON_OPENGASDELAY, open, TimerOwner::block)
                          : technique_wait_ms(*data__->G_TON_FIRSTGASDELAY, first, TimerOwner::global);
    if (done) PLC_WRITE_GLOBAL(G_BFIRSTGAS, 0);
    return done;
  }
  if (PLC_GLOBAL(G_BCHANGEGASFLAG)) {
    return technique_change_delay(data__, *data__->G_TON_CHANGEGASDELAY, data__->NCHANGEGASDELAYNADDTIME);
  }
  return technique_wait_ms(data__->G_TON_OPENGASDELAY, open, TimerOwner::block);
}
// What is left of the open-gas delay after the gas was on G_DACTG00OPENGASTIME s since the last
// layer end; no wait when a piercing technique ran (its gas is on and settled).
template <class B>
bool remaining_open_gas(B* data__) {
  if (level_piercing(data__) || non_inductive(data__)) return true;
  const LREAL seconds = FUN_MSTOS(1, nullptr, PLC_GLOBAL(G_NOPENGASDELAYTIME)) - PLC_GLOBAL(G_DACTG00OPENGASTIME);
  if (!(seconds > 0.0)) {
    technique_timer_reset(data__->G_TON_OPENGASDELAY, TimerOwner::block);
    return true;
  }
  return technique_wait(data__->G_TON_OPENGASDELAY, LREAL_TO_TIME(1, nullptr, seconds), TimerOwner::block);
}
// The cutting gas on; TRUE when it had to be switched on.
template <class B>
bool cutting_gas_on(B* data__) {
  cutting_gas(data__);
  if (PLC_GLOBAL(G_BGAS_ENABLE)) return false;
  PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
  return true;
}

// --- the layer start ---

template <class B>
void state_hold(B* data__) {
  hold(data__, true);
  INT next = kPierceChoice;
  if constexpr (!kCoordinate<B>) {
    const bool layer_changed = PLC_GLOBAL(G_NTOOLNUM) != PLC_GLOBAL(G_NTOOLNUMPREVM101);
    if (z_following(data__) && !non_inductive(data__) && (layer_changed || level_piercing(data__))) {
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      next = kFollowOffDone;
    }
  }
  if (data__->BLOOKBACKDONE.value) {
    plc_set_member(data__->BLOOKBACKDONE, 0);
    if (PLC_GLOBAL(G_NIMOTIONTYPE) > 1 && PLC_GLOBAL(G_NCURCUTSTATE)) {
      if constexpr (!kCoordinate<B>) plc_set_member(data__->BFROMLOOKBACK, 1);
      next = kPierceChoice;
      if (PLC_GLOBAL(G_BRAPIDCONTINUE)) {
        PLC_WRITE_GLOBAL(G_BRAPIDCONTINUE, 0);
        next = kCut;
      }
    }
  }
  PLC_WRITE_GLOBAL(G_NCURCUTSTATE, 0);
  start_to(data__, next);
}

template <class B>
void state_pierce_choice(B* data__) {
  PLC_WRITE_GLOBAL(G_NPIERCINGSTATUS, 1);
  if (level_piercing(data__)) {
    start_to(data__, kLevelChoice);
  } else if (non_inductive(data__)) {
    // A pre-piercing pierces in any case; it leaves the smooth piercing for 390 (state 222).
    const bool laser_on = !kCoordinate<B> && PLC_GLOBAL(G_BLASERCUTTINGENABLE);
    start_to(data__, laser_on && !PLC_GLOBAL(G_BISPREPUNCHINGSTATE) ? kSmoothCut : kSmoothStart);
  } else if (PLC_GLOBAL(G_BISPREPUNCHINGSTATE)) {
    // A pre-piercing without a piercing technique has nothing to pierce: it ends in 390, which
    // acknowledges M117 and releases the part program, with nothing switched.
    PLC_WRITE_GLOBAL(G_NPIERCINGSTATUS, 0);
    start_to(data__, kPiercingEnd);
  } else {
    PLC_WRITE_GLOBAL(G_NPIERCINGSTATUS, 0);
    start_to(data__, kCut);
  }
}

template <class B>
void state_level_choice(B* data__) {
  const INT n = highest_level(data__);
  if (n == 0) return;  // level 1 is enabled when this state is entered
  const LREAL height = technique_level(technique_layer(data__), n).PIERCING_HEIGHT;
  PLC_WRITE_GLOBAL(G_BZFOLLOWTOONE, PLC_GLOBAL(G_DZFOLLOWMAXHEIGHT) < height ? 1 : 0);
  PLC_WRITE_GLOBAL(G_NLELEV, n);
  start_to(data__, static_cast<INT>(kFirstLevelInit + 4 * (TECHNIQUE_LEVELS - n)));
}

// 102 .. 124: initialise a level (even offsets from 102 by 4), run it (+2).
template <class B>
void state_level(B* data__, INT s) {
  const INT offset = s - kFirstLevelInit;
  const INT n = static_cast<INT>(TECHNIQUE_LEVELS - offset / 4);
  plc_set_member(data__->FB_LEVELCUT.NLEVEL, n);
  if (offset % 4 == 0) {
    technique_initialise(data__->FB_LEVELCUT);
    start_to(data__, static_cast<INT>(s + 2));
  } else if (technique_started_done(data__->FB_LEVELCUT)) {
    start_to(data__, s == kLastLevelRun ? INT{kAfterPiercing} : static_cast<INT>(s + 2));
  }
}

template <class B>
bool slag_wanted(const B* data__) {
  return technique_layer(data__).SLAG.BPIERCINGSLAGENABLE && PLC_GLOBAL(G_NOPENSLAGM148);
}
template <class B>
bool circle_wanted(const B* data__) {
  return cut(data__).BLEADCIRCLEENABLE && PLC_GLOBAL(G_NOPENLEADCIRM151);
}

// 202 .. 222 of the follow block: the smooth follow-in from the piercing height to the cutting height.
template <class B>
void follow_non_inductive(B* data__, INT s) {
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  switch (s) {
    case kSmoothStart:
      cutting_gas(data__);
      technique_focus(data__, c.FPUNCTUREFOCUS);
      if (!PLC_GLOBAL(G_BGAS_ENABLE)) {
        PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
        start_to(data__, kSmoothGas);
      } else {
        start_to(data__, kSmoothFocus);
      }
      power_advance(data__, c.FPUNCTUREPOWER);
      break;
    case kSmoothGas: {
      const DINT open = PLC_GLOBAL(G_NOPENGASDELAYTIME);
      const bool first = PLC_GLOBAL(G_BFIRSTGAS);
      const DINT ms = first && PLC_GLOBAL(G_NFIRSTGASDELAYTIME) > open ? PLC_GLOBAL(G_NFIRSTGASDELAYTIME) : open;
      if (technique_wait_ms(data__->G_TON_OPENGASDELAY, ms, TimerOwner::block)) {
        if (first) PLC_WRITE_GLOBAL(G_BFIRSTGAS, 0);
        start_to(data__, kSmoothFocus);
      }
      break;
    }
    case kSmoothFocus:
      if (!PLC_GLOBAL(G_BFOCUSDONE)) break;
      PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHPIERCEHT, c.FPUNCTUREHEIGH);
      PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHPIERCETIME, static_cast<LREAL>(c.FPUNCTURETIME));
      PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHCUTHT, c.FCUTTING_HEIGHT);
      PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHEXECUTE, 1);
      start_to(data__, kSmoothPierce);
      break;
    case kSmoothPierce:
      if (!PLC_GLOBAL(G_BZFOLLOWSMOOTHPIERCESTART)) break;
      puncture_laser_on(data__);
      technique_focus(data__, c.FCUTTING_FOCUS);
      start_to(data__, kSmoothEnd);
      break;
    case kSmoothEnd:
      if (PLC_GLOBAL(G_BFOCUSDONE) && PLC_GLOBAL(G_BZFOLLOWSMOOTHPIERCEEND)) start_to(data__, kSmoothCut);
      break;
    default:
      break;
  }
}

// 202 .. 225 of the coordinate block: absolutely to the piercing height above the plate, the laser
// on, a relative ramp to the cutting height over the piercing time with the focus ramp beside it.
template <class B>
void coordinate_non_inductive(B* data__, INT s) {
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  const LREAL plate = PLC_GLOBAL(G_FZAXISPOSFBDOWN);
  const LREAL ramp_s = FUN_MSTOS(1, nullptr, c.FPUNCTURETIME);
  switch (s) {
    case kSmoothStart:
      PLC_WRITE_GLOBAL(G_FZABSPOSITION, c.FPUNCTUREHEIGH + plate);
      PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 1);
      technique_focus(data__, c.FPUNCTUREFOCUS);
      cutting_gas(data__);
      if (!PLC_GLOBAL(G_BGAS_ENABLE)) {
        PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
        start_to(data__, kCoordSmoothGas);
      } else {
        start_to(data__, kSmoothGas);
      }
      power_advance(data__, c.FPUNCTUREPOWER);
      break;
    case kCoordSmoothGas:
      if (gas_settled(data__)) start_to(data__, kSmoothGas);
      break;
    case kSmoothGas:
      PLC_WRITE_GLOBAL(G_BFIRSTGAS, 0);
      if (!PLC_GLOBAL(G_BZABSDONE)) break;
      PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 0);
      start_to(data__, kSmoothPierce);
      break;
    case kSmoothPierce: {
      if (!PLC_GLOBAL(G_BFOCUSDONE)) break;
      puncture_laser_on(data__);
      const LREAL d = c.FCUTTING_HEIGHT - c.FPUNCTUREHEIGH;
      PLC_WRITE_GLOBAL(G_FZRELDISTANCE, d);
      // A piercing time of 0 gives no ramp speed: the Z block's own speed (0).
      PLC_WRITE_GLOBAL(G_FZRELVELOCITY, technique_speed(d, ramp_s));
      PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 1);
      plc_set_member(data__->DPROGRESSZOOMTIME, 0.0);
      plc_set_member(data__->DPROGRESSZOOMDIFF, c.FCUTTING_FOCUS - c.FPUNCTUREFOCUS);
      start_to(data__, kCoordRamp);
      break;
    }
    case kCoordRamp: {
      const INT type = PLC_GLOBAL(G_NFAXISCONTROLTYPE);
      INT next = kCoordRamp;
      if (type == 2) {
        technique_focus(data__, c.FCUTTING_FOCUS);
        PLC_WRITE_GLOBAL(G_BFPROGRESSFOCUSVEL, technique_speed(data__->DPROGRESSZOOMDIFF.value, ramp_s));
        PLC_WRITE_GLOBAL(G_BFPROGRESSFOCUSABS, 1);
        next = kCoordRampMove;
      } else if (type != 0) {
        const LREAL total = static_cast<LREAL>(c.FPUNCTURETIME);
        if (!(total > 0.0)) {
          // No ramp time: straight to the cutting focus.
          technique_focus(data__, c.FCUTTING_FOCUS);
        } else if (data__->DPROGRESSZOOMTIME.value < total) {
          const LREAL t = data__->DPROGRESSZOOMTIME.value + 1.0;
          plc_set_member(data__->DPROGRESSZOOMTIME, t);
          technique_focus(data__, t >= total ? c.FCUTTING_FOCUS
                                             : c.FPUNCTUREFOCUS + t * data__->DPROGRESSZOOMDIFF.value / total);
        }
      }
      if (PLC_GLOBAL(G_BZRELDONE)) {
        PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
        PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
        next = kCoordRampFocus;
      }
      start_to(data__, next);
      break;
    }
    case kCoordRampMove:
      if (!PLC_GLOBAL(G_BZRELDONE)) break;
      PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
      PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
      start_to(data__, kCoordRampFocus);
      break;
    case kCoordRampFocus:
      if (PLC_GLOBAL(G_BFOCUSDONE)) start_to(data__, kSmoothCut);
      break;
    default:
      break;
  }
}

template <class B>
void state_smooth_cut(B* data__) {
  if (PLC_GLOBAL(G_BISPREPUNCHINGSTATE)) {
    // The hole of a pre-piercing is made: the laser off, then 390 acknowledges M117 and releases the
    // part program; the cutting values wait for the M118 that cuts from it.
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
    start_to(data__, kPiercingEnd);
    return;
  }
  PLC_WRITE_GLOBAL(G_NPIERCINGSTATUS, 0);
  PLC_WRITE_GLOBAL(G_NCURCUTSTATE, 1);
  cutting_speed(data__);
  if constexpr (kCoordinate<B>) {
    technique_focus(data__, cut(data__).FCUTTING_FOCUS);
    start_to(data__, kCoordCutHeight);
  } else {
    cutting_laser_values(data__);
    start_to(data__, kPreCut);
  }
}

template <class B>
void state_cut(B* data__) {
  PLC_WRITE_GLOBAL(G_NPIERCINGSTATUS, 0);
  PLC_WRITE_GLOBAL(G_NCURCUTSTATE, 1);
  cutting_speed(data__);
  technique_focus(data__, cut(data__).FCUTTING_FOCUS);
  power_advance(data__, cut(data__).NCUTTING_POWER);
  if (!kCoordinate<B> && PLC_GLOBAL(G_BHMICLOSEFOLLOW)) {
    start_to(data__, kCutGas);
  } else if (slag_wanted(data__)) {
    hold(data__, true);
    PLC_WRITE_GLOBAL(G_BSLAGFROM400, 1);
    start_to(data__, kSlagInit);
  } else if (circle_wanted(data__)) {
    hold(data__, true);
    PLC_WRITE_GLOBAL(G_BLEADCIRCLEFROM400, 1);
    start_to(data__, kCircleInit);
  } else {
    start_to(data__, kLeadChoice);
  }
}

template <class B>
void state_lead_choice(B* data__) {
  bool lead = cut(data__).BLEADPROCESSENABLE && PLC_GLOBAL(G_BOPENLEADM146) && !PLC_GLOBAL(G_BLAYERCUTM);
  if constexpr (kCoordinate<B>) {
    lead = lead && !data__->ISLEADTECHNOLOGYING.value;
  } else {
    lead = lead && !PLC_GLOBAL(G_BHMICLOSEFOLLOW) && !PLC_GLOBAL(G_BSTRATAFTERPAUSE1) && !data__->BFROMLOOKBACK.value;
  }
  if (lead) {
    technique_initialise(data__->FBLEADTECHNOLOGY);
    start_to(data__, kLeadRun);
    return;
  }
  PLC_WRITE_GLOBAL(G_BSTRATAFTERPAUSE1, 0);
  if constexpr (!kCoordinate<B>) plc_set_member(data__->BFROMLOOKBACK, 0);
  start_to(data__, kHeightChoice);
}

template <class B>
void state_lead_run(B* data__) {
  const bool done = technique_started_done(data__->FBLEADTECHNOLOGY);
  PLC_WRITE_GLOBAL(G_BSLOWSTARTCUTCLOSE, 1);
  if constexpr (kCoordinate<B>) plc_set_member(data__->ISLEADTECHNOLOGYING, done ? 0 : 1);
  if (done) start_to(data__, kCutting);
}

// 410 .. 425 of the follow block: following at the cutting height, or a fixed height above the
// following range (follow to 1 mm, following off, a relative move up).
template <class B>
void follow_to_cut(B* data__, INT s) {
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  switch (s) {
    case kHeightChoice:
      if (PLC_GLOBAL(G_BHMICLOSEFOLLOW)) {
        start_to(data__, kCutGas);
      } else {
        start_to(data__, c.FCUTTING_HEIGHT > PLC_GLOBAL(G_DZFOLLOWMAXHEIGHT) ? kFollowToOne : kFollowToCut);
      }
      break;
    case kFollowToOne:
      PLC_WRITE_GLOBAL(G_FZFOLLOWHEIGHT, 1.0);
      PLC_WRITE_GLOBAL(G_BZFOLLOWEXECUTE, 1);
      start_to(data__, cutting_gas_on(data__) ? kFollowToOneGasSettle : kFollowToOneGasLeft);
      break;
    case kFollowToOneGasLeft:
      if (remaining_open_gas(data__)) start_to(data__, kFollowToOneReached);
      break;
    case kFollowToOneGasSettle:
      if (gas_settled(data__)) start_to(data__, kFollowToOneReached);
      break;
    case kFollowToOneReached:
      if (!PLC_GLOBAL(G_BZFOLLOWDONE)) break;
      PLC_WRITE_GLOBAL(G_NZFOLLOWCLOSELOG, INT{16});
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      start_to(data__, kFollowToOneOut);
      break;
    case kFollowToOneOut:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) start_to(data__, kFixedHeight);
      break;
    case kFixedHeight: {
      const LREAL d = c.FCUTTING_HEIGHT - 1.0;
      PLC_WRITE_GLOBAL(G_FZRELDISTANCE, d);
      if (z_axis(data__).SETPOS + d <= PLC_GLOBAL(G_DZPOSSOFTLIMIT)) {
        PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 1);
        start_to(data__, kFixedHeightMove);
      } else {
        PLC_WRITE_GLOBAL(G_BCUTHEIGHTALARM, 1);
      }
      break;
    }
    case kFixedHeightMove:
      if (!PLC_GLOBAL(G_BZRELDONE)) break;
      PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
      plc_set_member(data__->BDIRECUTNOTFOLLOW, 1);
      start_to(data__, kCutReached);
      break;
    case kFollowToCut:
      PLC_WRITE_GLOBAL(G_FZFOLLOWHEIGHT, c.FCUTTING_HEIGHT);
      PLC_WRITE_GLOBAL(G_BZFOLLOWEXECUTE, 1);
      start_to(data__, kCutGas);
      break;
    case kCutGas:
      start_to(data__, cutting_gas_on(data__) ? kCutGasSettle : kCutGasLeft);
      PLC_WRITE_GLOBAL(G_BGAS2_ENABLE, 1);
      break;
    case kCutGasSettle:
      if (gas_settled(data__)) start_to(data__, kCutReached);
      break;
    case kCutGasLeft:
      if (remaining_open_gas(data__)) start_to(data__, kCutReached);
      break;
    case kCutReached:
      PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 0);
      PLC_WRITE_GLOBAL(G_BFIRSTGAS, 0);
      if (PLC_GLOBAL(G_BHMICLOSEFOLLOW) || data__->BDIRECUTNOTFOLLOW.value || PLC_GLOBAL(G_BZFOLLOWDONE)) {
        start_to(data__, kLaserOn);
      }
      break;
    default:
      break;
  }
}

// 410 .. 425 of the coordinate block: absolutely to the cutting height above the plate.
template <class B>
void coordinate_to_cut(B* data__, INT s) {
  switch (s) {
    case kHeightChoice:
      start_to(data__, kFollowToOne);
      break;
    case kFollowToOne:
      start_to(data__, kFollowToCut);
      break;
    case kFollowToCut:
      PLC_WRITE_GLOBAL(G_FZABSPOSITION, cut(data__).FCUTTING_HEIGHT + PLC_GLOBAL(G_FZAXISPOSFBDOWN));
      PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 1);
      start_to(data__, kCutGas);
      break;
    case kCutGas:
      start_to(data__, cutting_gas_on(data__) ? kCutGasSettle : kCutReached);
      break;
    case kCutGasSettle:
      if (gas_settled(data__)) start_to(data__, kCutReached);
      break;
    case kCutReached:
      PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 0);
      PLC_WRITE_GLOBAL(G_BFIRSTGAS, 0);
      if (!PLC_GLOBAL(G_BZABSDONE)) break;
      PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 0);
      start_to(data__, kLaserOn);
      break;
    default:
      break;
  }
}

template <class B>
void state_laser_on(B* data__) {
  plc_set_member(data__->BDIRECUTNOTFOLLOW, 0);
  if (!PLC_GLOBAL(G_BFOCUSDONE)) return;
  cutting_laser_values(data__);
  if (PLC_GLOBAL(G_NTOOLNUM) != 5) PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
  if (data__->BSTRATAFTERPAUSE.value && PLC_GLOBAL(G_BLASERCUTTINGENABLE)) {
    if (!technique_wait_ms(data__->STRATAFTERPAUSELIGHTDELAYTIME_TON, PLC_GLOBAL(G_NSTRATAFTERPAUSELIGHTDELAYTIME),
                           TimerOwner::block)) {
      return;
    }
  }
  plc_set_member(data__->BSTRATAFTERPAUSE, 0);
  start_to(data__, kPreCut);
}

template <class B>
void state_pre_cut(B* data__) {
  const bool skip = kCoordinate<B> && non_inductive(data__);
  if (!skip && !technique_wait_ms(data__->TON_PRECUTDELAY, cut(data__).NCUTTING_PRECUTDELAY, TimerOwner::block)) return;
  hold(data__, false);
  start_to(data__, kCutting);
}

// --- pause and resume of the start ---

// The lift of a pause (start 606 to 610, end 700 to 710) under an emergency stop: the drives are off,
// so the lift request is withdrawn and the sequence waits in its held state (615, 715) instead. Once
// the stop is gone only the operator's cycle start takes the pause on to its lift (and, as that start
// stands, on to the resume): clearing the emergency stop never moves Z by itself.
template <class B>
bool pause_lift_held(B* data__, INT held) {
  if (!scan_stops().emergency) return false;
  PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
  PLC_WRITE_GLOBAL(G_BZLIFTINGDONE, 0);
  if (held == kPauseLiftHeld) {
    start_to(data__, held);
  } else {
    end_to(data__, held);
  }
  return true;
}
// The held state: on to the stand wait (and the lift) with the first cycle start after the stop.
template <class B>
bool pause_lift_released(B* data__) {
  return !scan_stops().emergency && data__->BCURSTATE.value;
}

template <class B>
void start_pause(B* data__, INT s) {
  switch (s) {
    case kPauseStop: {
      const bool timed_out = plc_ton(data__->TONXYCURRENTSPEED, true, plc_s(3));
      if (timed_out) PLC_WRITE_GLOBAL(G_BCNCSTOPOVERTIMEERROR, 1);
      // Under an emergency stop (the pause of modes 2.0 and 4.0) the laser goes off at once.
      const bool stopped = PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER) <= 0.01 && PLC_GLOBAL(G_DFLYCUTMATSERVEL) <= 0.001;
      if (!stopped && !timed_out && !scan_stops().emergency) break;
      PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
      PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, DINT{0});
      plc_set_member(data__->BCLOSEGASDELAYENABLE, 1);
      plc_ton_reset(data__->TONXYCURRENTSPEED);
      if constexpr (kCoordinate<B>) {
        start_to(data__, kPauseFollowOff);
      } else {
        PLC_WRITE_GLOBAL(G_BGAS2_ENABLE, 0);
        start_to(data__, PLC_GLOBAL(G_BHMICLOSEFOLLOW) ? kPauseResume : kPauseFollowOff);
      }
      break;
    }
    case kPauseFollowOff:
      PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
      PLC_WRITE_GLOBAL(G_BZLIFTINGDONE, 0);
      if constexpr (!kCoordinate<B>) PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      start_to(data__, kPauseStand);
      break;
    case kPauseStand:
      if (pause_lift_held(data__, kPauseLiftHeld)) break;
      if (z_axis(data__).AXISSTATE == zaxis_state::kStandStill) start_to(data__, kPauseLift);
      break;
    case kPauseLift: {
      const bool skip = dry_or_rollback(data__) || (!kCoordinate<B> && PLC_GLOBAL(G_BHMICLOSEFOLLOW));
      if (skip) {
        start_to(data__, kPauseResume);
        break;
      }
      if (pause_lift_held(data__, kPauseLiftHeld)) break;
      PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 1);
      if (PLC_GLOBAL(G_BZLIFTINGDONE) || z_axis(data__).ACTPOS >= PLC_GLOBAL(G_FLIFTCOORD) - 0.5) {
        PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
        start_to(data__, kPauseResume);
      }
      break;
    }
    case kPauseLiftHeld:
      if (pause_lift_released(data__)) start_to(data__, kPauseStand);
      break;
    case kPauseResume: {
      const INT b = data__->NLAYERSTARTSTATE_BAK.value;
      if (b == 0) {
        start_to(data__, kStartIdle);
        break;
      }
      if (PLC_GLOBAL(G_BROLLBACKSTATUSFB)) {
        start_to(data__, kStartIdle);
        hold(data__, false);
        plc_set_member(data__->BLOOKBACKDONE, 1);
        if constexpr (!kCoordinate<B>) plc_set_member(data__->BFROMLOOKBACK, 0);
        break;
      }
      if (!data__->BCURSTATE.value) break;
      if (PLC_GLOBAL(G_BDRYRUNENABLE)) {
        start_to(data__, kCutting);
        hold(data__, false);
      } else if (b == kSlagRun) {
        if constexpr (kCoordinate<B>) {
          start_to(data__, kSlagInit);
        } else {
          start_to(data__, kSlagRun);
          TECHNIQUE_GOTO(G_NSLAGSTATE, 21);
        }
      } else if (b == kCircleRun) {
        if constexpr (kCoordinate<B>) {
          start_to(data__, kCircleInit);
        } else {
          start_to(data__, kCircleRun);
          TECHNIQUE_GOTO(G_NLEADCIRCLESTATE, 50);
        }
      } else if (b < kCut) {
        start_to(data__, kHold);
      } else {
        if (b >= kPreCut) plc_set_member(data__->BSTRATAFTERPAUSE, 1);
        bool rapid = PLC_GLOBAL(G_BRAPIDCONTINUE);
        if (rapid) PLC_WRITE_GLOBAL(G_BRAPIDCONTINUE, 0);
        if constexpr (!kCoordinate<B>) {
          rapid = rapid || PLC_GLOBAL(G_BHMICLOSEFOLLOW);
          if (b == kLeadRun) PLC_WRITE_GLOBAL(G_BSTRATAFTERPAUSE1, 1);
        }
        start_to(data__, rapid ? kCut : kHold);
      }
      break;
    }
    default:
      break;
  }
}

template <size_t N>
bool listed(const INT (&states)[N], INT s) {
  for (INT l : states) {
    if (l == s) return true;
  }
  return false;
}

// The start states that write their number into NLAYERSTARTSTATE_BAK: every state of the block
// but the piercing levels, the follow-mode gas and follow-reached waits and the pause states. A value
// that is no state of the block does nothing, this included.
template <class B>
bool start_bak(INT s) {
  static constexpr INT kFollow[] = {9,   10,  11,  130, 132, 134, 140, 141, 143, 202, 204, 206, 208, 210, 222, 230,
                                    232, 383, 390, 400, 402, 403, 410, 412, 417, 418, 419, 420, 422, 425, 430, 440, 500};
  static constexpr INT kCoord[] = {9,   11,  130, 132, 134, 140, 141, 143, 202, 203, 204, 208, 212, 214, 218, 222, 225,
                                   230, 232, 383, 390, 400, 402, 403, 410, 412, 420, 422, 425, 430, 440, 500};
  return kCoordinate<B> ? listed(kCoord, s) : listed(kFollow, s);
}

template <class B>
void start_step(B* data__) {
  const INT s = data__->NLAYERSTARTSTATE.value;
  if (s == kStartIdle) {
    plc_set_member(data__->NLAYERSTARTSTATE_BAK, 0);
    return;
  }
  if (start_bak<B>(s)) plc_set_member(data__->NLAYERSTARTSTATE_BAK, s);
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  switch (s) {
    case kHold:
      state_hold(data__);
      return;
    case kFollowOffDone:
      if (!kCoordinate<B> && PLC_GLOBAL(G_BZFOLLOWOUTDONE)) start_to(data__, kPierceChoice);
      return;
    case kPierceChoice:
      state_pierce_choice(data__);
      return;
    case kLevelChoice:
      state_level_choice(data__);
      return;
    case kAfterPiercing:
      start_to(data__, slag_wanted(data__) ? kSlagInit : circle_wanted(data__) ? kCircleInit : kGasChange);
      return;
    case kSlagInit:
      technique_initialise(data__->FBSLAGPROCESS);
      start_to(data__, kSlagRun);
      return;
    case kSlagRun:
      if (technique_started_done(data__->FBSLAGPROCESS)) start_to(data__, kAfterSlag);
      return;
    case kAfterSlag:
      start_to(data__, circle_wanted(data__) ? kCircleInit : kPiercingEnd);
      return;
    case kCircleInit:
      technique_initialise(data__->FBLEADCIRCLE);
      start_to(data__, kCircleRun);
      return;
    case kCircleRun:
      if (technique_started_done(data__->FBLEADCIRCLE)) start_to(data__, kPiercingEnd);
      return;
    case kSmoothCut:
      state_smooth_cut(data__);
      return;
    case kCoordCutHeight:
      if constexpr (kCoordinate<B>) {
        PLC_WRITE_GLOBAL(G_FZABSPOSITION, c.FCUTTING_HEIGHT + PLC_GLOBAL(G_FZAXISPOSFBDOWN));
        PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 1);
        if (PLC_GLOBAL(G_BZABSDONE)) {
          PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 0);
          start_to(data__, kLaserOn);
        }
      }
      return;
    case kCropStart:
      cutting_gas(data__);
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
      technique_focus(data__, c.FCUTTING_FOCUS);
      start_to(data__, kCropGas);
      return;
    case kCropGas:
      if (technique_wait_ms(data__->G_TON_OPENGASDELAY, PLC_GLOBAL(G_NOPENGASDELAYTIME), TimerOwner::block)) {
        start_to(data__, kLaserOn);
      }
      return;
    case kGasChange:
      if (PLC_GLOBAL(G_UGAS_TYPE) != c.NCUTTING_GAS && !PLC_GLOBAL(G_BISPREPUNCHINGSTATE)) {
        PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 1);
      }
      start_to(data__, kPiercingEnd);
      return;
    case kPiercingEnd:
      if (PLC_GLOBAL(G_BCHANGEGASFLAG)) PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
      PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
      if (PLC_GLOBAL(G_BISPREPUNCHINGSTATE)) {
        ack_m117(data__);
        hold(data__, false);
        PLC_WRITE_GLOBAL(G_BISPREPUNCHINGSTATE, 0);
        start_to(data__, kStartIdle);
      } else {
        start_to(data__, kCut);
      }
      return;
    case kCut:
      state_cut(data__);
      return;
    case kLeadChoice:
      state_lead_choice(data__);
      return;
    case kLeadRun:
      state_lead_run(data__);
      return;
    case kLaserOn:
      state_laser_on(data__);
      return;
    case kPreCut:
      state_pre_cut(data__);
      return;
    case kCutting:
      cutting_speed(data__);
      return;
    default:
      break;
  }
  if (s >= kFirstLevelInit && s <= kLastLevelRun && (s - kFirstLevelInit) % 2 == 0) {
    state_level(data__, s);
  } else if (s >= kSmoothStart && s < kSmoothCut) {
    if constexpr (kCoordinate<B>) {
      coordinate_non_inductive(data__, s);
    } else {
      follow_non_inductive(data__, s);
    }
  } else if (s >= kHeightChoice && s <= kCutReached) {
    if constexpr (kCoordinate<B>) {
      coordinate_to_cut(data__, s);
    } else {
      follow_to_cut(data__, s);
    }
  } else if (s >= kPauseStop && s <= kPauseResume) {
    start_pause(data__, s);
  }
}

// --- the layer end ---

template <class B>
void end_decide(B* data__) {
  const LREAL dtg = PLC_GLOBAL(G_DNESTINGDISTANCETOGO);
  const bool short_distance =
      PLC_GLOBAL(G_BNOUPLIFTSHORTDTGENABLE) && dtg >= 0.0 && dtg <= PLC_GLOBAL(G_DNOUPLIFTSHORTDTG);
  INT next;
  if constexpr (kCoordinate<B>) {
    plc_set_member(data__->BCLOSEGASDELAYENABLE, 1);
    next = kEndLift;
    if (short_distance) {
      plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
      next = kEndNextGas;
    }
  } else {
    if (PLC_GLOBAL(G_DG00OPENGASTIME) <= PLC_GLOBAL(G_DIG00TIME) || dtg < 0.0) {
      plc_set_member(data__->BCLOSEGASDELAYENABLE, 1);
    }
    PLC_WRITE_GLOBAL(G_BGAS2_ENABLE, 0);
    next = kEndFollowOff;
    if (short_distance && !level_piercing(data__) && !non_inductive(data__)) {
      plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
      next = kEndNextGas;
    }
    if (PLC_GLOBAL(G_BHMICLOSEFOLLOW)) next = kEndNextGas;
  }
  if ((PLC_GLOBAL(G_BOPENCLEANAFTERPIERC) || PLC_GLOBAL(G_BOPENCLEANAFTERLAYER)) &&
      PLC_GLOBAL(G_NACTPIERCNUM) >= PLC_GLOBAL(G_NSETPIERCNUM) && !PLC_GLOBAL(G_BSAFTETYDOORALARM)) {
    PLC_WRITE_GLOBAL(G_BISNEEDCLEAN, 1);
    next = kEndClean;
  }
  if constexpr (!kCoordinate<B>) {
    if (non_inductive(data__)) {
      power_advance(data__, cut(data__).FPUNCTUREPOWER);
      technique_focus(data__, cut(data__).FPUNCTUREFOCUS);
    }
  }
  end_to(data__, next);
}

// The lift of a layer end: a short relative lift of up to G_DUPLIFTHEIGHT that stops at the lift
// coordinate, or (follow mode, last piercing done, head below it, layer other than 9) the full lift.
template <class B>
void end_lift(B* data__) {
  const LREAL a = z_axis(data__).ACTPOS, l = PLC_GLOBAL(G_FLIFTCOORD), u = PLC_GLOBAL(G_DUPLIFTHEIGHT);
  const bool short_lift = PLC_GLOBAL(G_DNESTINGDISTANCETOGO) >= 0.0 || a >= l || PLC_GLOBAL(G_NTOOLNUM) == 9;
  if (!short_lift && !kCoordinate<B>) {
    PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 1);
    end_to(data__, kEndFullLift);
    return;
  }
  LREAL d;
  if (!short_lift) {
    d = l - a;
  } else if (l >= a + u) {
    d = u;
  } else if (a < l) {
    d = l - a;
  } else {
    d = 0.0;
  }
  PLC_WRITE_GLOBAL(G_FZRELDISTANCE, d);
  PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 1);
  end_to(data__, kEndShortLift);
}

// 410: the leapfrog's heights for the next piercing.
template <class B>
void leap_setup(B* data__) {
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  const LREAL s = z_axis(data__).SETPOS, l = PLC_GLOBAL(G_FLIFTCOORD), u = PLC_GLOBAL(G_DUPLIFTHEIGHT);
  const LREAL fh = s + u < l ? u : s < l ? l - s : 0.0;
  plc_set_member(data__->FH, fh);
  PLC_WRITE_GLOBAL(G_BZLEAPFORGENABLE, 1);
  PLC_WRITE_GLOBAL(G_FZLEAPUPHEIGHT, fh);
  const LREAL follow_max = PLC_GLOBAL(G_DZFOLLOWMAXHEIGHT);
  if (level_piercing(data__)) {
    const LREAL h = technique_level(technique_layer(data__), highest_level(data__)).PIERCING_HEIGHT;
    const LREAL down = h > follow_max ? 1.0 : h;
    PLC_WRITE_GLOBAL(G_FZLEAPDOWNHEIGHT, down);
    PLC_WRITE_GLOBAL(G_FZLEAPCUTHEIGHT, down);
    PLC_WRITE_GLOBAL(G_FZLEAPPIERCETIME, 0.0);
  } else if (non_inductive(data__)) {
    PLC_WRITE_GLOBAL(G_FZLEAPDOWNHEIGHT, c.FPUNCTUREHEIGH);
    PLC_WRITE_GLOBAL(G_FZLEAPCUTHEIGHT, c.FCUTTING_HEIGHT);
    PLC_WRITE_GLOBAL(G_FZLEAPPIERCETIME, static_cast<LREAL>(c.FPUNCTURETIME));
    if (PLC_GLOBAL(G_DIG00TIME) < 0.2) {
      cutting_gas(data__);
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
      plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
    }
  } else {
    const LREAL down = c.FCUTTING_HEIGHT > follow_max ? 1.0 : c.FCUTTING_HEIGHT;
    PLC_WRITE_GLOBAL(G_FZLEAPDOWNHEIGHT, down);
    PLC_WRITE_GLOBAL(G_FZLEAPCUTHEIGHT, down);
    PLC_WRITE_GLOBAL(G_FZLEAPPIERCETIME, 0.0);
  }
  const LREAL rapid = PLC_GLOBAL(G_DIG00TIME);
  PLC_WRITE_GLOBAL(G_FZLEAPTIME_REM, rapid >= 0.001 ? rapid : 0.001);
  end_to(data__, kLeapTaken);
}

template <class B>
void leapfrog(B* data__, INT s) {
  const ST_DIRECT_CUTTINGH& c = cut(data__);
  switch (s) {
    case kLeapStart:
      plc_ton_reset(data__->TON_WAIT1);
      end_to(data__, kLeapSetup);
      break;
    case kLeapSetup:
      leap_setup(data__);
      break;
    case kLeapTaken:
      if (!PLC_GLOBAL(G_BZLEAPDONE)) break;
      hold(data__, false);
      if (PLC_GLOBAL(G_DIG00TIME) >= 0.001 && PLC_GLOBAL(G_DIG00TIME_REM) < 0.001 &&
          !plc_ton(data__->TON_WAIT1, true, plc_ms(100))) {
        break;
      }
      PLC_WRITE_GLOBAL(G_FZLEAPTIME_REM, PLC_GLOBAL(G_DIG00TIME_REM));
      plc_ton_reset(data__->TON_WAIT1);
      end_to(data__, kLeapGas);
      break;
    case kLeapGas:
      PLC_WRITE_GLOBAL(G_FZLEAPTIME_REM, PLC_GLOBAL(G_DIG00TIME_REM));
      if (PLC_GLOBAL(G_DIG00TIME_REM) <= PLC_GLOBAL(G_DG00OPENGASTIME) + 0.01 || PLC_GLOBAL(G_FZVELOCITYFB) < -1.0) {
        next_piercing_gas(data__, false);
        PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
        plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
        end_to(data__, kLeapPierce);
      }
      break;
    case kLeapPierce:
      if (non_inductive(data__) && PLC_GLOBAL(G_BZLEAPFROGPIERCESTART)) {
        puncture_laser_on(data__);
        technique_focus(data__, c.FCUTTING_FOCUS);
        end_to(data__, kLeapDone);
      }
      [[fallthrough]];
    case kLeapDone:
      PLC_WRITE_GLOBAL(G_FZLEAPTIME_REM, PLC_GLOBAL(G_DIG00TIME_REM));
      if (PLC_GLOBAL(G_BZLEAPFORGDONE)) end_to(data__, kEndDone);
      break;
    default:
      break;
  }
}

template <class B>
void end_pause(B* data__, INT s) {
  switch (s) {
    case kEndPause:
      PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
      PLC_WRITE_GLOBAL(G_BZLIFTINGDONE, 0);
      if constexpr (kCoordinate<B>) {
        if (pause_lift_held(data__, kEndPauseLiftHeld)) break;
        if (z_axis(data__).AXISSTATE == zaxis_state::kStandStill) end_to(data__, kEndPauseLift);
      } else {
        PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
        plc_set_member(data__->BCLOSEGASDELAYENABLE, 1);
        end_to(data__, kEndPauseStand);
      }
      break;
    case kEndPauseStand:
      if (pause_lift_held(data__, kEndPauseLiftHeld)) break;
      if (z_axis(data__).AXISSTATE == zaxis_state::kStandStill) end_to(data__, kEndPauseLift);
      break;
    case kEndPauseLift:
      if (dry_or_rollback(data__) || (!kCoordinate<B> && PLC_GLOBAL(G_BHMICLOSEFOLLOW))) {
        end_to(data__, kEndPauseResume);
        break;
      }
      if (pause_lift_held(data__, kEndPauseLiftHeld)) break;
      PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 1);
      if (PLC_GLOBAL(G_BZLIFTINGDONE)) {
        PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
        end_to(data__, kEndPauseResume);
      }
      break;
    case kEndPauseLiftHeld:
      if (pause_lift_released(data__)) end_to(data__, kEndPauseStand);
      break;
    case kEndPauseResume: {
      const INT b = data__->NLAYERENDSTATE_BAK.value;
      if (b == 0) {
        end_to(data__, kEndIdle);
        break;
      }
      if (PLC_GLOBAL(G_BROLLBACKSTATUSFB)) {
        hold(data__, false);
        end_to(data__, kEndIdle);
        plc_set_member(data__->BLOOKBACKDONE, 1);
        PLC_WRITE_GLOBAL(G_BOLAYERENDDONE, 1);
        break;
      }
      if (!data__->BCURSTATE.value) break;
      const bool follow_free = !kCoordinate<B> && PLC_GLOBAL(G_BHMICLOSEFOLLOW);
      if (follow_free || PLC_GLOBAL(G_BDRYRUNENABLE)) {
        hold(data__, false);
        end_to(data__, kEndDone);
      } else if (b == kEndRest) {
        hold(data__, false);
        end_to(data__, kEndRest);
      } else if (!kCoordinate<B> && PLC_GLOBAL(G_BFROGLEAPENABLE) && PLC_GLOBAL(G_DNESTINGDISTANCETOGO) != 0.0) {
        hold(data__, false);
        end_to(data__, kEndDone);
      } else {
        end_to(data__, kEndNextGas);
      }
      break;
    }
    default:
      break;
  }
}

// The end states that write their number into NLAYERENDSTATE_BAK: every state of the block but the
// following switch-off (120, 121) and the pause states.
template <class B>
bool end_bak(INT s) {
  static constexpr INT kFollow[] = {10,  100, 110, 115, 199, 200, 201, 300, 305, 307,
                                    310, 400, 410, 412, 415, 420, 425, 600, 601};
  static constexpr INT kCoord[] = {10, 100, 105, 107, 110, 115, 199, 300, 305, 310, 600, 601};
  return kCoordinate<B> ? listed(kCoord, s) : listed(kFollow, s);
}

template <class B>
void end_step(B* data__) {
  const INT s = data__->NLAYERENDSTATE.value;
  if (s == kEndIdle) {
    plc_set_member(data__->NLAYERENDSTATE_BAK, 0);
    plc_ton_reset(data__->WAITTIMEOUT);
    return;
  }
  if (end_bak<B>(s)) plc_set_member(data__->NLAYERENDSTATE_BAK, s);
  switch (s) {
    case kEndHold:
      hold(data__, true);
      end_to(data__, kEndStopLight);
      return;
    case kEndStopLight:
      if (!plc_ton(data__->TIMER_LAYERENDSTOPLIGHTTIME, true, technique_ms(PLC_GLOBAL(G_NLAYERENDSTOPLIGHT_TIME)))) return;
      plc_ton_reset(data__->TIMER_LAYERENDSTOPLIGHTTIME);
      PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
      PLC_WRITE_GLOBAL(G_NCURCUTSTATE, 0);
      end_to(data__, kCoordinate<B> ? kCoordEndFollow : kEndTimeout);
      return;
    case kCoordEndFollow:
      if constexpr (kCoordinate<B>) {
        if (z_following(data__)) {
          PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
          end_to(data__, kCoordEndFollowOff);
        } else {
          end_to(data__, kEndTimeout);
        }
      }
      return;
    case kCoordEndFollowOff:
      if (kCoordinate<B> && PLC_GLOBAL(G_BZFOLLOWOUTDONE)) end_to(data__, kEndTimeout);
      return;
    case kEndTimeout:
      plc_ton_reset(data__->WAITTIMEOUT);
      end_to(data__, kEndDecide);
      return;
    case kEndDecide:
      end_decide(data__);
      return;
    case kEndFollowOff:
      if constexpr (!kCoordinate<B>) {
        PLC_WRITE_GLOBAL(G_NZFOLLOWCLOSELOG, INT{10});
        PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
        end_to(data__, kEndFollowOffDone);
      }
      return;
    case kEndFollowOffDone:
      if (!kCoordinate<B> && PLC_GLOBAL(G_BZFOLLOWOUTDONE)) end_to(data__, kEndCalibration);
      return;
    case kEndCalibration:
      if constexpr (!kCoordinate<B>) {
        plc_ton_reset(data__->WAITTIMEOUT);
        if (PLC_GLOBAL(G_BZREALTIMECALSTART)) {
          PLC_WRITE_GLOBAL(G_BZREALTIMECALSTART, 0);
          PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 1);
          PLC_WRITE_GLOBAL(G_ZREALTIMECANUM, PLC_GLOBAL(G_ZREALTIMECANUM) + 1.0);
          end_to(data__, kEndFullLift);
        } else {
          end_to(data__, kEndLeapChoice);
        }
      }
      return;
    case kEndLeapChoice:
      if constexpr (!kCoordinate<B>) {
        const bool leap = PLC_GLOBAL(G_BFROGLEAPENABLE) && PLC_GLOBAL(G_DNESTINGDISTANCETOGO) >= 0.0;
        end_to(data__, leap ? kLeapStart : kEndLift);
      }
      return;
    case kEndLift:
      end_lift(data__);
      return;
    case kEndShortLift:
      if (!PLC_GLOBAL(G_BZRELDONE)) return;
      PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
      if (!kCoordinate<B> && PLC_GLOBAL(G_FZAXISHEIGHT) > 0.8 * PLC_GLOBAL(G_DCALIBRATEHEIGHT)) {
        PLC_WRITE_GLOBAL(G_UPLIFTNUM, PLC_GLOBAL(G_UPLIFTNUM) + 1.0);
      }
      end_to(data__, kEndNextGas);
      return;
    case kEndFullLift:
      if (!kCoordinate<B> && PLC_GLOBAL(G_BZLIFTINGDONE)) end_to(data__, kEndNextGas);
      return;
    case kEndNextGas:
      if constexpr (kCoordinate<B>) {
        next_piercing_gas(data__, false);
      } else {
        next_piercing_gas(data__, PLC_GLOBAL(G_BHMICLOSEFOLLOW));
        if (non_inductive(data__)) PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
      }
      hold(data__, false);
      end_to(data__, kEndDone);
      return;
    case kEndDone:
      PLC_WRITE_GLOBAL(G_BOLAYERENDDONE, 1);
      PLC_WRITE_GLOBAL(G_DNESTINGDISTANCETOGO, 0.0);
      end_to(data__, kEndRest);
      return;
    case kEndRest:
      if constexpr (!kCoordinate<B>) {
        PLC_WRITE_GLOBAL(G_DACTG00OPENGASTIME, TIME_TO_LREAL(1, nullptr, data__->TONOPENGAS.ET.value));
      }
      return;
    default:
      break;
  }
  if (!kCoordinate<B> && s >= kLeapStart && s <= kLeapDone) {
    leapfrog(data__, s);
  } else if (s >= kEndPause && s <= kEndPauseResume) {
    end_pause(data__, s);
  }
}

// --- the scan ---

template <class B>
TON& opengas_timer(B* data__) {
  if constexpr (kCoordinate<B>) {
    return data__->TONLAYERENDOPENGAS;
  } else {
    return data__->TONOPENGAS;
  }
}

template <class B>
void z_requests_withdrawn(B* data__);

// A layer end still in its stop-light time (the laser on after M105) that another event cuts short
// switches the laser off first, as the stop-light time's own end does: a new start, a crop start, the
// program's end or M142 never inherit a lit laser.
template <class B>
void end_light_off(B* data__) {
  const INT e = data__->NLAYERENDSTATE.value;
  if (e != kEndHold && e != kEndStopLight) return;
  PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  PLC_WRITE_GLOBAL(G_NCURCUTSTATE, 0);
}

// M103 (the program's end) and M142 clear a layer end at once; what it had switched on goes with it:
// the laser of its stop-light time and its requests to the Z blocks, so that no old move answers a
// later request. At the program's end Z also leaves following, as the end's own follow-off would
// have taken it out: no head hovers over the sheet after the program.
template <class B>
void end_cleared(B* data__, bool program_end) {
  if (data__->NLAYERENDSTATE.value == kEndIdle) return;
  end_light_off(data__);
  end_to(data__, kEndIdle);
  PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
  z_requests_withdrawn(data__);
  if (program_end && z_following(data__)) PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
}

template <class B>
void preamble(B* data__) {
  const bool start_edge =
      plc_rtrig(data__->RTRIGGER_LAYERSTART,
                PLC_GLOBAL(G_BLAYERSTARTM) || PLC_GLOBAL(G_BLAYERCUTM) || PLC_GLOBAL(G_BPREPUNCHINGM));
  const bool end_edge = plc_rtrig(data__->RTRIGGER_LAYEREND, PLC_GLOBAL(G_BLAYERENDM));
  const bool first_gas = plc_rtrig(data__->RTRIGGER_FIRSTGAS, PLC_GLOBAL(G_BSTARTRUNOPENGAS));
  const bool crop_edge = plc_rtrig(data__->ROFFBOARDCROPSTARTM, PLC_GLOBAL(G_OFFBOARDCROPSTARTM));

  if (PLC_GLOBAL(G_NTOOLNUM) < 1) PLC_WRITE_GLOBAL(G_NTOOLNUM, INT{1});
  plc_ton(opengas_timer(data__), PLC_GLOBAL(G_BGAS_ENABLE), plc_s(20));

  if (start_edge) plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
  if (plc_ton(data__->TON_CLOSEGASDELAY, data__->BCLOSEGASDELAYENABLE.value,
              technique_ms(PLC_GLOBAL(G_NCLOSEGASDELAYTIME)))) {
    PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
    plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
  }
  if (first_gas) {
    PLC_WRITE_GLOBAL(G_BFIRSTGAS, 1);
    PLC_WRITE_GLOBAL(G_BSTARTRUNOPENGAS, 0);
  }
  cutting_speed(data__);

  const bool dry = dry_or_rollback(data__);
  if (start_edge) {
    if (dry) {
      start_to(data__, kCutting);
      plc_set_member(data__->BLOOKBACKDONE, 0);
    } else if (!kCoordinate<B> && PLC_GLOBAL(G_BHMICLOSEFOLLOW)) {
      start_to(data__, kCut);
      hold(data__, true);
    } else if (PLC_GLOBAL(G_BLAYERCUTM)) {
      PLC_WRITE_GLOBAL(G_BLAYERCUTM, 0);
      hold(data__, true);
      if constexpr (kCoordinate<B>) {
        start_to(data__, kCut);
      } else {
        start_to(data__, kAfterPiercing);
        PLC_WRITE_GLOBAL(G_BLAYERCUTM1, 1);
        if (data__->BLOOKBACKDONE.value) {
          plc_set_member(data__->BLOOKBACKDONE, 0);
          if (PLC_GLOBAL(G_NIMOTIONTYPE) > 1) {
            plc_set_member(data__->BFROMLOOKBACK, 1);
            start_to(data__, kCut);
          }
        }
      }
    } else {
      start_to(data__, kHold);
    }
    end_light_off(data__);
    end_to(data__, kEndIdle);
    PLC_WRITE_GLOBAL(G_BLAYERSTARTM, 0);
    PLC_WRITE_GLOBAL(G_BLAYERCUTM, 0);
    PLC_WRITE_GLOBAL(G_BPREPUNCHINGM, 0);
    plc_ton_reset(data__->TON_PAUSESTOPLASERDELAY);
    PLC_WRITE_GLOBAL(G_BOFFBOARDCROPENABLE, 0);
    if constexpr (kCoordinate<B>) {
      plc_set_member(data__->ISLEADTECHNOLOGYING, 0);
    } else {
      PLC_WRITE_GLOBAL(G_BSLOWSTARTCUTCLOSE, 0);
    }
  }
  if (end_edge) {
    PLC_WRITE_GLOBAL(G_BLAYERENDM, 0);
    end_to(data__, dry ? kEndDone : kEndHold);
    start_to(data__, kStartIdle);
    PLC_WRITE_GLOBAL(G_BOLAYERENDDONE, 0);
  }
  if (plc_rtrig(data__->RTDISABLEJUMP, PLC_GLOBAL(G_BDISABLEJUMP))) {
    PLC_WRITE_GLOBAL(G_BDISABLEJUMP, 0);
    end_cleared(data__, true);
  }
  if (crop_edge) {
    if (dry) {
      start_to(data__, kCutting);
      plc_set_member(data__->BLOOKBACKDONE, 0);
    } else {
      hold(data__, true);
      start_to(data__, kCropStart);
    }
    end_light_off(data__);
    end_to(data__, kEndIdle);
    PLC_WRITE_GLOBAL(G_OFFBOARDCROPSTARTM, 0);
    PLC_WRITE_GLOBAL(G_BOFFBOARDCROPENABLE, 1);
    plc_ton_reset(data__->TON_PAUSESTOPLASERDELAY);
  }
  if (data__->R142->Q.value) end_cleared(data__, false);
  // A start whose layer cannot be run is refused before anything is switched on: no sequence, the
  // part program held and the cut-height alarm; the reset releases it.
  if ((start_edge || crop_edge) && !dry && !scan_stops_end(scan_stops()) &&
      !technique_layer_usable(technique_layer(data__))) {
    start_to(data__, kStartIdle);
    hold(data__, true);
    PLC_WRITE_GLOBAL(G_BCUTHEIGHTALARM, 1);
  }
}

template <class B>
void reset_global_timer(B*, TechniqueInstance<TON>& t) {
  technique_timer_reset(*t, TimerOwner::global);
}
// The timers of an interrupted technique and the start's own waits.
template <class B>
void reset_start_timers(B* data__) {
  plc_ton_reset(data__->TON_NORMALPIERCINGTIME);
  plc_ton_reset(data__->TON_BURSTINGTIME);
  plc_ton_reset(data__->TIMER_MULTIL_HIGH);
  plc_ton_reset(data__->TIMER_MULTIL_MIDDLE);
  plc_ton_reset(data__->TIMER_MULTIL_LOW);
  reset_global_timer(data__, data__->G_TON_PIERCINGTIME);
  plc_ton_reset(data__->TON_PRECUTDELAY);
  plc_ton_reset(data__->TON_PAUSESTOPLASERDELAY);
  reset_global_timer(data__, data__->G_TON_FIRSTGASDELAY);
  reset_global_timer(data__, data__->G_TON_CHANGEGASDELAY);
  plc_ton_reset(data__->G_TON_OPENGASDELAY);
  reset_global_timer(data__, data__->G_TON_STOPLIGHTBLOW);
  plc_ton_reset(data__->TONXYCURRENTSPEED);
  plc_ton_reset(data__->TONFOLLOWPOSEROOR);
}

template <class B>
void z_requests_off(B* data__) {
  PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
  PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
  PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 0);
  PLC_WRITE_GLOBAL(G_FZABSVELOCITY, 0.0);
}
// Every request the sequencer and its techniques write to the Z blocks, withdrawn in this scan: the
// moves, the follow-in, the smooth follow-in and the leapfrog (the Z container runs before the
// cutting container, so a request left standing would be taken in the next scan).
template <class B>
void z_requests_withdrawn(B* data__) {
  z_requests_off(data__);
  PLC_WRITE_GLOBAL(G_BZFOLLOWEXECUTE, 0);
  PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHEXECUTE, 0);
  PLC_WRITE_GLOBAL(G_BZLEAPFORGENABLE, 0);
}
// EXECUTE of the global Z stop withdrawn (written while that input is not forced).
template <class B>
void z_stop_released(B* data__) {
  technique_set_input(data__->G_ZMOVESTOP->EXECUTE, 0, TimerOwner::global);
}

// What an ended sequence does with the part program: releases it (reset, program stop), holds it
// (emergency stop, a refused or failed step: no path runs without its process until the reset), or
// leaves it as it is (the sequencer of the other cutting type).
enum class PartProgram { release, hold, keep };

// The end of both sequences, as a reset ends them: idle, every timer restarted, laser, gas and every
// request to the Z and focus blocks off, the requests of the M codes and the hand-over flags of the
// techniques withdrawn, so that nothing of them resumes on a later start; a pending M117 answered.
template <class B>
void end_sequences(B* data__, PartProgram program) {
  const bool active = data__->NLAYERSTARTSTATE.value != kStartIdle || data__->NLAYERENDSTATE.value != kEndIdle;
  // Z leaves the following (or the follow-in) the sequences asked for: no head hovers over the sheet
  // after them. With nothing to end, the follow block answers the close at once.
  if (active && program != PartProgram::keep) PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
  start_to(data__, kStartIdle);
  end_to(data__, kEndIdle);
  reset_start_timers(data__);
  plc_ton_reset(opengas_timer(data__));
  plc_ton_reset(data__->TON_CLOSEGASDELAY);
  plc_ton_reset(data__->STRATAFTERPAUSELIGHTDELAYTIME_TON);
  plc_ton_reset(data__->TIMER_LAYERENDSTOPLIGHTTIME);
  plc_ton_reset(data__->WAITTIMEOUT);
  plc_ton_reset(data__->TON_WAIT1);
  PLC_WRITE_GLOBAL(G_BOLAYERENDDONE, 1);
  PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, DINT{0});
  PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
  PLC_WRITE_GLOBAL(G_BGAS2_ENABLE, 0);
  PLC_WRITE_GLOBAL(G_DACTG00OPENGASTIME, 0.0);
  z_stop_released(data__);
  z_requests_withdrawn(data__);
  PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
  PLC_WRITE_GLOBAL(G_BFOCUSENABLE, 0);
  PLC_WRITE_GLOBAL(G_BFPROGRESSFOCUSABS, 0);
  ack_m117(data__);
  PLC_WRITE_GLOBAL(G_BLAYERSTARTM, 0);
  PLC_WRITE_GLOBAL(G_BLAYERCUTM, 0);
  PLC_WRITE_GLOBAL(G_BPREPUNCHINGM, 0);
  PLC_WRITE_GLOBAL(G_OFFBOARDCROPSTARTM, 0);
  PLC_WRITE_GLOBAL(G_BLAYERENDM, 0);
  PLC_WRITE_GLOBAL(G_BISPREPUNCHINGSTATE, 0);
  PLC_WRITE_GLOBAL(G_BSLAGFROM400, 0);
  PLC_WRITE_GLOBAL(G_BLEADCIRCLEFROM400, 0);
  PLC_WRITE_GLOBAL(G_BLAYERCUTM1, 0);
  PLC_WRITE_GLOBAL(G_BSTRATAFTERPAUSE1, 0);
  PLC_WRITE_GLOBAL(G_NCURCUTSTATE, 0);
  plc_set_member(data__->BLOOKBACKDONE, 0);
  plc_set_member(data__->BSTRATAFTERPAUSE, 0);
  plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
  plc_set_member(data__->BDIRECUTNOTFOLLOW, 0);
  if constexpr (kCoordinate<B>) {
    plc_set_member(data__->ISLEADTECHNOLOGYING, 0);
  } else {
    plc_set_member(data__->BFROMLOOKBACK, 0);
  }
  PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 0);
  PLC_WRITE_GLOBAL(G_BMICROCONNECTENABLE, 0);
  PLC_WRITE_GLOBAL(G_NPIERCINGSTATUS, 0);
  PLC_WRITE_GLOBAL(G_BZFOLLOWTOONE, 0);
  PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
  PLC_WRITE_GLOBAL(G_BOFFBOARDCROPENABLE, 0);
  if (program == PartProgram::release) {
    hold(data__, false);
  } else if (program == PartProgram::hold && active) {
    hold(data__, true);
  }
}

// 9. Published copies.
template <class B>
void publish(B* data__) {
  const INT s = data__->NLAYERSTARTSTATE.value, e = data__->NLAYERENDSTATE.value;
  PLC_WRITE_GLOBAL(G_NLAYERSTARTSTATETEST, s);
  PLC_WRITE_GLOBAL(G_NLAYERENDSTATETEST, e);
  PLC_WRITE_GLOBAL(G_BNLAYERSTARTSTATE, s);
  if constexpr (!kCoordinate<B>) {
    PLC_WRITE_GLOBAL(G_BTON_FROGLEAPOPENGASIN, data__->TONOPENGAS.IN.value);
    PLC_WRITE_GLOBAL(G_NTON_FROGLEAPOPENGASET, TIME_TO_LREAL(1, nullptr, data__->TONOPENGAS.ET.value) * 1000.0);
  }
  plc_set_member(data__->NLAYERSTARTSTATELAST, s);
  plc_set_member(data__->NLAYERENDSTATELAST, e);
}

// --- waits that a refusal or a failure of the Z axis would never end ---

// A request to a Z block that it refuses without an answer: one of its values is not a number.
template <class B>
bool z_request_refused(B* data__) {
  const auto numbers = [](std::initializer_list<LREAL> v) { return technique_numbers(v); };
  return (PLC_GLOBAL(G_BZRELEXECUTE) && !numbers({PLC_GLOBAL(G_FZRELDISTANCE), PLC_GLOBAL(G_FZRELVELOCITY)})) ||
         (PLC_GLOBAL(G_BZABSEXECUTE) && !numbers({PLC_GLOBAL(G_FZABSPOSITION), PLC_GLOBAL(G_FZABSVELOCITY)})) ||
         (PLC_GLOBAL(G_BZFOLLOWEXECUTE) && !numbers({PLC_GLOBAL(G_FZFOLLOWHEIGHT)})) ||
         (PLC_GLOBAL(G_BZFOLLOWSMOOTHEXECUTE) &&
          !numbers({PLC_GLOBAL(G_BZFOLLOWSMOOTHPIERCEHT), PLC_GLOBAL(G_BZFOLLOWSMOOTHCUTHT),
                    PLC_GLOBAL(G_BZFOLLOWSMOOTHPIERCETIME)})) ||
         (PLC_GLOBAL(G_BZLEAPFORGENABLE) &&
          !numbers({PLC_GLOBAL(G_FZLEAPUPHEIGHT), PLC_GLOBAL(G_FZLEAPDOWNHEIGHT), PLC_GLOBAL(G_FZLEAPCUTHEIGHT),
                    PLC_GLOBAL(G_FZLEAPPIERCETIME)})) ||
         (PLC_GLOBAL(G_BZLIFTINGEXECUTE) && !numbers({PLC_GLOBAL(G_FLIFTCOORD)})) ||
         (!PLC_GLOBAL(G_BFOCUSDONE) && !numbers({PLC_GLOBAL(G_DZOOMPOSITION)}));
}
// The Z axis can no longer answer a request: disabled or stopped in error. A follow-mode sequence cut
// without following (G_BHMICLOSEFOLLOW) asks Z for nothing.
template <class B>
bool z_axis_failed(const B* data__) {
  if (!kCoordinate<B> && PLC_GLOBAL(G_BHMICLOSEFOLLOW)) return false;
  const DINT s = z_axis(data__).AXISSTATE;
  return s == zaxis_state::kDisabled || s == zaxis_state::kErrorStop;
}
// A state that waits for the Z or focus blocks (or is on its way to such a wait): every state of a
// sequence but idle, cutting, the end's rest and the pause states.
constexpr bool start_working(INT s) { return s != kStartIdle && s != kCutting && !(s >= kPauseStop && s <= kPauseResume); }
constexpr bool end_working(INT e) { return e != kEndIdle && e != kEndRest && !(e >= kEndPause && e <= kEndPauseResume); }

template <class B>
void end_of_scan(B* data__, const ScanStops& stops) {
  const INT start = data__->NLAYERSTARTSTATE.value;
  const INT end = data__->NLAYERENDSTATE.value;
  const bool dry = dry_or_rollback(data__);
  // 1. Long open gas.
  if (PLC_GLOBAL(G_BLONGOPENGAS)) {
    if ((start != 0 || end != 0) && PLC_GLOBAL(G_DCURPLCSTATE) == 1.0 && !dry && PLC_GLOBAL(G_DCURMODE) != 7.0) {
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
    } else if (start == 0 && end == 0 && PLC_GLOBAL(G_DCURMODE) == 2.0 && !PLC_GLOBAL(G_BMANUALOPENGAS) &&
               !PLC_GLOBAL(G_BRUNFRAMESTATUSFB)) {
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
    }
  }
  const bool pause = scan_stops_pause(stops);
  // 2. Pause of an active start: the part program held, the Z requests and the technique timers
  // withdrawn; the laser stays on until state 600 sees the machine stand.
  if (pause && start != 0) {
    hold(data__, true);
    reset_start_timers(data__);
    z_requests_withdrawn(data__);
    ack_m117(data__);
    PLC_WRITE_GLOBAL(G_NPIERCINGSTATUS, 0);
    PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
    if constexpr (!kCoordinate<B>) {
      PLC_WRITE_GLOBAL(G_BOSLOWENABLE, 0);
      PLC_WRITE_GLOBAL(G_BGAS2_ENABLE, 0);
    }
    if (start < kPauseStop) {
      start_to(data__, kPauseStop);
      plc_ton_reset(data__->TON_CLOSEGASDELAY);
      plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
      z_stop_released(data__);
    }
  }
  // 3. Pause of an active end: the laser off at once.
  if (pause && end != 0) {
    hold(data__, true);
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
    PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, DINT{0});
    z_requests_withdrawn(data__);
    plc_ton_reset(data__->TON_CLOSEGASDELAY);
    plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
    PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
    if constexpr (kCoordinate<B>) {
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
    } else {
      PLC_WRITE_GLOBAL(G_BGAS2_ENABLE, 0);
    }
    if (end < kEndPause) {
      end_to(data__, kEndPause);
      z_stop_released(data__);
    }
  }
  // 4. Reset, program stop, and the emergency stop of the modes in which it does not pause: both
  // sequences end; the emergency stop leaves the part program held.
  if (scan_stops_end(stops)) {
    end_sequences(data__, scan_stops_release(stops) ? PartProgram::release : PartProgram::hold);
  }
  // 5, 6. Cycle start and pause.
  if (PLC_GLOBAL(G_BPLCSTARTBUFFER)) {
    plc_set_member(data__->BCURSTATE, 1);
    plc_set_member(data__->BCLOSEGASDELAYENABLE, 0);
  }
  if (pause) plc_set_member(data__->BCURSTATE, 0);
  // A Z move refused or failed (or a focus request refused) while a sequence waits for it: the wait
  // would never end, and the laser may be on. The sequences end with the cut-height alarm, the part
  // program held until the reset.
  if ((start_working(data__->NLAYERSTARTSTATE.value) || end_working(data__->NLAYERENDSTATE.value)) &&
      (z_request_refused(data__) || z_axis_failed(data__))) {
    PLC_WRITE_GLOBAL(G_BCUTHEIGHTALARM, 1);
    end_sequences(data__, PartProgram::hold);
  }
  // No gas, no time it has been on.
  if (!PLC_GLOBAL(G_BGAS_ENABLE)) PLC_WRITE_GLOBAL(G_DACTG00OPENGASTIME, 0.0);
  // 7. No side gas, no nozzle cooling.
  if (PLC_GLOBAL(G_DSIDE_GAS_PRESSURE) == 0.0) PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
  // 8. Following position monitoring while cutting.
  if constexpr (!kCoordinate<B>) {
    const bool off = data__->NLAYERSTARTSTATE.value == kCutting && z_following(data__) &&
                     data__->G_ZFOLLOWIN->DONE.value &&
                     std::fabs(PLC_GLOBAL(G_FZFOLLOWHEIGHT) - PLC_GLOBAL(G_FZAXISHEIGHT)) > 5.0;
    if (off) {
      if (plc_ton(data__->TONFOLLOWPOSEROOR, true, plc_ms(100))) {
        PLC_WRITE_GLOBAL(G_BFOLLOWPOSEROOR, 1);
        plc_ton_reset(data__->TONFOLLOWPOSEROOR);
      }
    } else {
      PLC_WRITE_GLOBAL(G_BFOLLOWPOSEROOR, 0);
      plc_ton_reset(data__->TONFOLLOWPOSEROOR);
    }
  }
  publish(data__);
}

// One scan: the preamble, one step of each sequence, the work at the end of the scan. In a scan that
// ends the sequences (scan_stops_end) no step runs: nothing is started or switched in it.
template <class B>
void sequencer_body(B* data__) {
  if (!plc_block_runs(data__)) return;
  const ScanStops stops = scan_stops();
  preamble(data__);
  if (!scan_stops_end(stops)) {
    start_step(data__);
    end_step(data__);
  }
  end_of_scan(data__, stops);
}

// The sequencer of the cutting type the container does not run: a sequence it left active (the
// cutting type changed under it) ends, with the part program left as it is.
template <class B>
void sequencer_idle(B* data__) {
  if (!plc_block_runs(data__)) return;
  if (data__->NLAYERSTARTSTATE.value == kStartIdle && data__->NLAYERENDSTATE.value == kEndIdle) return;
  end_sequences(data__, PartProgram::keep);
  plc_set_member(data__->NLAYERSTARTSTATE_BAK, 0);
  plc_set_member(data__->NLAYERENDSTATE_BAK, 0);
  plc_set_member(data__->NLAYERSTARTSTATELAST, 0);
  plc_set_member(data__->NLAYERENDSTATELAST, 0);
}

template <class B>
void sequencer_init(B* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NLAYERSTARTSTATE, 0, retain);
  plc_init_member(data__->NLAYERSTARTSTATE_BAK, 0, retain);
  plc_init_member(data__->NLAYERENDSTATE, 0, retain);
  plc_init_member(data__->NLAYERENDSTATE_BAK, 0, retain);
  plc_init_member(data__->NLAYERSTARTSTATELAST, 0, retain);
  plc_init_member(data__->NLAYERENDSTATELAST, 0, retain);
  plc_init_member(data__->BCURSTATE, 0, retain);
  plc_init_member(data__->BLOOKBACKDONE, 0, retain);
  plc_init_member(data__->BFROMLOOKBACK, 0, retain);
  plc_init_member(data__->BSTRATAFTERPAUSE, 0, retain);
  plc_init_member(data__->BCLOSEGASDELAYENABLE, 0, retain);
  plc_init_member(data__->BDIRECUTNOTFOLLOW, 0, retain);
  plc_init_member(data__->NCHANGEGASDELAYNADDTIME, 0, retain);
  plc_init_member(data__->IDX, 0, retain);
  plc_init_member(data__->FH, 0.0, retain);
  for (R_TRIG* e : {&data__->RTRIGGER_LAYERSTART, &data__->RTRIGGER_LAYEREND, &data__->RTRIGGER_FIRSTGAS,
                    &data__->ROFFBOARDCROPSTARTM, &data__->RTDISABLEJUMP}) {
    R_TRIG_init__(e, retain);
  }
  for (TON* t : {&opengas_timer(data__), &data__->TON_CLOSEGASDELAY, &data__->G_TON_OPENGASDELAY,
                 &data__->STRATAFTERPAUSELIGHTDELAYTIME_TON, &data__->TON_PRECUTDELAY,
                 &data__->TIMER_LAYERENDSTOPLIGHTTIME, &data__->WAITTIMEOUT, &data__->TON_WAIT1,
                 &data__->TONXYCURRENTSPEED, &data__->TONFOLLOWPOSEROOR, &data__->TON_PAUSESTOPLASERDELAY,
                 &data__->TON_NORMALPIERCINGTIME, &data__->TON_BURSTINGTIME, &data__->TIMER_MULTIL_HIGH,
                 &data__->TIMER_MULTIL_MIDDLE, &data__->TIMER_MULTIL_LOW}) {
    TON_init__(t, retain);
  }
  TECHNIQUE_BIND_INSTANCE(R142);
  TECHNIQUE_BIND_INSTANCE(G_TON_FIRSTGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_TON_CHANGEGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_TON_PIERCINGTIME);
  TECHNIQUE_BIND_INSTANCE(G_TON_STOPLIGHTBLOW);
  TECHNIQUE_BIND_INSTANCE(G_ZFOLLOWIN);
  TECHNIQUE_BIND_INSTANCE(G_ZMOVESTOP);
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_BIND)
  SEQUENCER_REFS(TECHNIQUE_REF_BIND)
  FB_POWECHANGE_init__(&data__->FBLASERPOWERADVANCE, retain);
  if (plc_ref_writable(data__->AXIS_Z, __GET_GLOBALFLAGS_AXIS_Z())) data__->AXIS_Z.value->NCADDR = NA_Axis_Z;
}

}  // namespace

void FB_PROCESSFOLLWOCUTHIGHTPOWER_init__(FB_PROCESSFOLLWOCUTHIGHTPOWER* data__, BOOL retain) {
  sequencer_init(data__, retain);
  FB_PIERCINGTECHNOLOGY_init__(&data__->FB_LEVELCUT, retain);
  FB_SLAGPROCESS_init__(&data__->FBSLAGPROCESS, retain);
  FB_LEADCIRCLE_init__(&data__->FBLEADCIRCLE, retain);
  FB_LEADTECHNOLOGY_init__(&data__->FBLEADTECHNOLOGY, retain);
}

void FB_PROCESSCOORDCUTHIGHTPOWER_init__(FB_PROCESSCOORDCUTHIGHTPOWER* data__, BOOL retain) {
  sequencer_init(data__, retain);
  FB_COORDPIERCINGTECHNOLOGY_init__(&data__->FB_LEVELCUT, retain);
  FB_COORDSLAGPROCESS_init__(&data__->FBSLAGPROCESS, retain);
  FB_COORDLEADCIRCLE_init__(&data__->FBLEADCIRCLE, retain);
  FB_COORDLEADTECHNOLOGY_init__(&data__->FBLEADTECHNOLOGY, retain);
  plc_init_member(data__->ISLEADTECHNOLOGYING, 0, retain);
  plc_init_member(data__->DPROGRESSZOOMTIME, 0.0, retain);
  plc_init_member(data__->DPROGRESSZOOMDIFF, 0.0, retain);
}

void FB_PROCESSFOLLWOCUTHIGHTPOWER_body__(FB_PROCESSFOLLWOCUTHIGHTPOWER* data__) { sequencer_body(data__); }
void FB_PROCESSCOORDCUTHIGHTPOWER_body__(FB_PROCESSCOORDCUTHIGHTPOWER* data__) { sequencer_body(data__); }
void FB_PROCESSFOLLWOCUTHIGHTPOWER_idle__(FB_PROCESSFOLLWOCUTHIGHTPOWER* data__) { sequencer_idle(data__); }
void FB_PROCESSCOORDCUTHIGHTPOWER_idle__(FB_PROCESSCOORDCUTHIGHTPOWER* data__) { sequencer_idle(data__); }

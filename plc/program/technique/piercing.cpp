#include "plc/program/technique/piercing.h"

#include <cmath>
#include <cstdint>

namespace {

enum class Mode { follow, coordinate };

// Steps of a level (G_NHPOWERSTATE).
enum : INT {
  kIdle = 0,
  kLevelKind = 5,
  kFirstLevel = 10,
  kFollowToOne = 20,
  kFollowToOneGasOn = 21,
  kFollowToOneGasSettle = 22,
  kFollowToOneReached = 25,
  kFollowToOneOut = 30,
  kFollowToOneOutDone = 32,
  kLiftFromOne = 40,
  kLiftFromOneDone = 50,
  kFollowToLevel = 60,
  kFollowToLevelGasSettle = 61,
  kFollowToLevelGasOn = 62,
  kFollowToLevelReached = 64,
  kFollowToLevelOut = 65,
  kFollowToLevelOutDone = 66,
  kLaterLevel = 70,
  kLaterLevelGasSettle = 72,
  kLaterLevelMoved = 75,
  kLaserOn = 85,
  kZoomMove = 90,
  kRamp = 91,
  kRampDwell = 95,
  kByType = 100,
  kHeightChange = 110,
  kSmoothEnd = 120,
  kSmoothOutDone = 130,
  kHeightChangeMoved = 135,
  kLaserOff = 210,
  kBlowGas = 215,
  kNextGas = 221,
  kFocusBack = 230,
  kDone = 250,
  kFinished = 260,
  kHeightAlarm = 300,
};

template <class B>
void piercing_init(B* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BINITIALIZE, 0, retain);
  plc_init_member(data__->BSTART, 0, retain);
  plc_init_member(data__->NLEVEL, 0, retain);
  plc_init_member(data__->BDONE, 0, retain);
  R_TRIG_init__(&data__->R_BSTART, retain);
  plc_init_member(data__->DFLASHLASERTIME, 0, retain);
  plc_init_member(data__->DFLASHLASERDUTYDIFF, 0.0, retain);
  plc_init_member(data__->DFLASHLASERFREQUENCYDIFF, 0, retain);
  plc_init_member(data__->DPROGRESSZOOMTIME, 0.0, retain);
  plc_init_member(data__->DPROGRESSZOOMDIFF, 0.0, retain);
  plc_init_member(data__->NCHANGEGASDELAYNADDTIME, 0, retain);
  plc_init_member(data__->NHPOWERSTATELAST, 0, retain);
  FB_POWECHANGE_init__(&data__->FBLASERPOWERADVANCE, retain);
  TECHNIQUE_BIND_INSTANCE(G_TON_OPENGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_TON_FIRSTGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_TON_CHANGEGASDELAY);
  TECHNIQUE_BIND_INSTANCE(G_TON_PIERCINGTIME);
  TECHNIQUE_BIND_INSTANCE(G_TON_STOPLIGHTBLOW);
  TECHNIQUE_OUTPUT_REFS(TECHNIQUE_REF_BIND)
  PIERCING_REFS(TECHNIQUE_REF_BIND)
}

template <class B>
const ST_MULTIL_PERFORM_CUTTINGH& level(const B* data__, INT n) {
  return technique_level(technique_layer(data__), n);
}

// Level set-up: focus to the level's start position, power (with the power block where `power`),
// gas type and pressures, gas on. TRUE when the gas had to be switched on.
template <class B>
bool level_setup(B* data__, const ST_MULTIL_PERFORM_CUTTINGH& l, bool power) {
  technique_focus(data__, l.FSTART_ZOOM_POSITION);
  PLC_WRITE_GLOBAL(G_NPOWER, l.PIERCING_POWER);
  if (power) FB_POWECHANGE_body__(&data__->FBLASERPOWERADVANCE);
  technique_gas(data__, l.PIERCING_GAS, l.PIERCING_GAS_PRESSURE);
  if (PLC_GLOBAL(G_BGAS_ENABLE)) return false;
  PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 1);
  return true;
}
// After the level's Z request: side blow and nozzle cooling.
template <class B>
void level_setup_end(B* data__, const ST_MULTIL_PERFORM_CUTTINGH& l) {
  PLC_WRITE_GLOBAL(G_DSIDE_GAS_PRESSURE, l.SIDE_GAS_PRESSURE);
  PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 1);
}

// Gas settling after the gas was switched on: the first gas of a job, a gas change, or the
// open-gas delay.
template <class B>
bool gas_settled(B* data__) {
  const DINT open = PLC_GLOBAL(G_NOPENGASDELAYTIME);
  if (PLC_GLOBAL(G_BFIRSTGAS)) {
    const DINT first = PLC_GLOBAL(G_NFIRSTGASDELAYTIME);
    const bool done = first < open ? technique_wait_ms(*data__->G_TON_OPENGASDELAY, open, TimerOwner::global)
                                   : technique_wait_ms(*data__->G_TON_FIRSTGASDELAY, first, TimerOwner::global);
    if (done) PLC_WRITE_GLOBAL(G_BFIRSTGAS, 0);
    return done;
  }
  if (PLC_GLOBAL(G_BCHANGEGASFLAG)) {
    return technique_change_delay(data__, *data__->G_TON_CHANGEGASDELAY, data__->NCHANGEGASDELAYNADDTIME);
  }
  return technique_wait_ms(*data__->G_TON_OPENGASDELAY, open, TimerOwner::global);
}

// What is left of the open-gas delay when the gas was already on for G_DACTG00OPENGASTIME s.
template <class B>
bool remaining_open_gas(B* data__) {
  const LREAL seconds = FUN_MSTOS(1, nullptr, PLC_GLOBAL(G_NOPENGASDELAYTIME)) - PLC_GLOBAL(G_DACTG00OPENGASTIME);
  return technique_wait(*data__->G_TON_OPENGASDELAY, LREAL_TO_TIME(1, nullptr, seconds), TimerOwner::global);
}

template <class B>
void go(B* data__, INT s) {
  TECHNIQUE_GOTO(G_NHPOWERSTATE, s);
}

// The follow-mode relative move of distance d, unless it would pass the Z positive soft limit: then
// the height alarm, the laser off, state 300.
template <class B>
bool soft_limit_move(B* data__, LREAL d) {
  PLC_WRITE_GLOBAL(G_FZRELDISTANCE, d);
  const LREAL setpos = data__->AXIS_Z.value->NCTOPLC.SETPOS;
  if (setpos + d <= PLC_GLOBAL(G_DZPOSSOFTLIMIT)) {
    PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 1);
    return true;
  }
  PLC_WRITE_GLOBAL(G_BPIERCINGHEIGHTALARM, 1);
  PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
  go(data__, kHeightAlarm);
  return false;
}

template <class B>
void follow_request(B* data__, LREAL height) {
  PLC_WRITE_GLOBAL(G_FZFOLLOWHEIGHT, height);
  PLC_WRITE_GLOBAL(G_BZFOLLOWEXECUTE, 1);
}

// State 85: at the level's position with focus reached, the laser on with the level's values. The
// laser is switched on once, as the dwell starts: a block that switches it off during the dwell (an
// emergency stop, a laser-off alarm, a lost panel) keeps it off, the dwell does not switch it on
// again.
template <class B>
void laser_on(B* data__, const ST_MULTIL_PERFORM_CUTTINGH& l) {
  TON& dwell = *data__->G_TON_PIERCINGTIME;
  if (data__->NHPOWERSTATELAST.value != kLaserOn) technique_timer_reset(dwell, TimerOwner::global);
  if (!PLC_GLOBAL(G_BFOCUSDONE)) return;
  switch (l.PIERCING_TYPE) {
    case 0:
    case 1:
      if (!dwell.IN.value) technique_laser_on(data__, l.PIERCING_POWER, l.PIERCING_FREQUENCY, l.PIERCING_DUTY);
      if (technique_wait_ms(dwell, l.PIERCING_RETENTION_TIME, TimerOwner::global)) {
        go(data__, kByType);
      }
      return;
    case 2:
      technique_laser_on(data__, l.PIERCING_POWER, l.PIERCING_FREQUENCYSTART, l.PIERCING_DUTYSTART);
      plc_set_member(data__->DFLASHLASERTIME, 0);
      plc_set_member(data__->DPROGRESSZOOMTIME, 0.0);
      plc_set_member(data__->DFLASHLASERDUTYDIFF, l.PIERCING_DUTYEND - l.PIERCING_DUTYSTART);
      plc_set_member(data__->DFLASHLASERFREQUENCYDIFF,
                     static_cast<DINT>(l.PIERCING_FREQUENCYEND) - static_cast<DINT>(l.PIERCING_FREQUENCYSTART));
      plc_set_member(data__->DPROGRESSZOOMDIFF, l.FEND_ZOOM_POSITION - l.FSTART_ZOOM_POSITION);
      go(data__, kZoomMove);
      return;
    default:
      // An unknown kind of piercing: the laser stays off and the level holds in 100.
      go(data__, kByType);
      return;
  }
}

// State 90: with the servo focus axis the whole zoom ramp is one move at the ramp's speed.
template <class B>
void zoom_move(B* data__, const ST_MULTIL_PERFORM_CUTTINGH& l) {
  if (PLC_GLOBAL(G_NFAXISCONTROLTYPE) == 2) {
    const LREAL speed = technique_speed(data__->DPROGRESSZOOMDIFF.value, FUN_MSTOS(1, nullptr, l.PIERCING_TIME));
    PLC_WRITE_GLOBAL(G_BFPROGRESSFOCUSVEL, speed);
    // Without a ramp time the focus axis moves at its own speed.
    if (speed > 0.0) PLC_WRITE_GLOBAL(G_BFPROGRESSFOCUSABS, 1);
    technique_focus(data__, l.FEND_ZOOM_POSITION);
  }
  go(data__, kRamp);
}

// State 91: one step of the frequency and duty ramps and of the zoom ramp per scan; PIERCING_TIME 0
// (or less) takes the end values at once.
template <class B>
void ramp(B* data__, const ST_MULTIL_PERFORM_CUTTINGH& l) {
  const DINT time = l.PIERCING_TIME;
  if (time <= 0) {
    PLC_WRITE_GLOBAL(G_NPWMFREQ, l.PIERCING_FREQUENCYEND);
    PLC_WRITE_GLOBAL(G_NPWMDUTY, l.PIERCING_DUTYEND);
  } else if (data__->DFLASHLASERTIME.value < time) {
    plc_set_member(data__->DFLASHLASERTIME, data__->DFLASHLASERTIME.value + 1);
    const DINT t = data__->DFLASHLASERTIME.value;
    const int64_t step = static_cast<int64_t>(data__->DFLASHLASERFREQUENCYDIFF.value) * t / time;
    PLC_WRITE_GLOBAL(G_NPWMFREQ, static_cast<UINT>(static_cast<int64_t>(l.PIERCING_FREQUENCYSTART) + step));
    PLC_WRITE_GLOBAL(G_NPWMDUTY, l.PIERCING_DUTYSTART + t * data__->DFLASHLASERDUTYDIFF.value / time);
  }
  // The laser was switched on in 85; the ramp does not switch it on again once a block has
  // switched it off.
  if (technique_wait_ms(*data__->G_TON_PIERCINGTIME, time, TimerOwner::global)) go(data__, kRampDwell);

  if (PLC_GLOBAL(G_NFAXISCONTROLTYPE) == 2) return;
  if (time <= 0) {
    if (data__->DPROGRESSZOOMTIME.value == 0.0) {
      plc_set_member(data__->DPROGRESSZOOMTIME, 1.0);
      technique_focus(data__, l.FEND_ZOOM_POSITION);
    }
  } else if (data__->DPROGRESSZOOMTIME.value < time) {
    plc_set_member(data__->DPROGRESSZOOMTIME, data__->DPROGRESSZOOMTIME.value + 1.0);
    technique_focus(data__, l.FSTART_ZOOM_POSITION +
                                data__->DPROGRESSZOOMTIME.value * data__->DPROGRESSZOOMDIFF.value / time);
  }
}

// State 110: the height change of a type-1 level after its dwell.
template <class B>
void height_change(B* data__, Mode mode, INT n, const ST_MULTIL_PERFORM_CUTTINGH& l) {
  const ST_TECHDATAH& layer = technique_layer(data__);
  const LREAL cutting = layer.DIRECUT_CUTTING.FCUTTING_HEIGHT;
  const LREAL seconds = FUN_MSTOS(1, nullptr, l.PIERCING_TIME);
  if (mode == Mode::follow && n == 1) {
    // Smooth following from the larger to the smaller of the nozzle height and the cutting height.
    const LREAL nozzle = PLC_GLOBAL(G_FZAXISHEIGHT);
    const bool nozzle_first = nozzle >= cutting;
    PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHPIERCEHT, nozzle_first ? nozzle : cutting);
    PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHCUTHT, nozzle_first ? cutting : nozzle);
    PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHPIERCETIME, static_cast<LREAL>(l.PIERCING_TIME));
    PLC_WRITE_GLOBAL(G_BZFOLLOWSMOOTHEXECUTE, 1);
    go(data__, kSmoothEnd);
    return;
  }
  const LREAL d = n == 1 ? cutting - l.PIERCING_HEIGHT : level(data__, n - 1).PIERCING_HEIGHT - l.PIERCING_HEIGHT;
  PLC_WRITE_GLOBAL(G_FZRELVELOCITY, technique_speed(d, seconds));
  if (mode == Mode::coordinate) {
    PLC_WRITE_GLOBAL(G_FZRELDISTANCE, d);
    PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 1);
    go(data__, kSmoothEnd);
  } else if (soft_limit_move(data__, d)) {
    go(data__, kHeightChangeMoved);
  }
}

template <class B>
bool relative_done(B* data__) {
  if (!PLC_GLOBAL(G_BZRELDONE)) return false;
  PLC_WRITE_GLOBAL(G_BZRELEXECUTE, 0);
  return true;
}

// The steps both modes share from the laser on to the end of the level.
template <class B>
void common_step(B* data__, Mode mode, INT s, INT n, const ST_MULTIL_PERFORM_CUTTINGH& l) {
  switch (s) {
    case kLaserOn:
      laser_on(data__, l);
      break;
    case kZoomMove:
      zoom_move(data__, l);
      break;
    case kRamp:
      ramp(data__, l);
      break;
    case kRampDwell:
      if (technique_wait_ms(*data__->G_TON_PIERCINGTIME, l.PIERCING_RETENTION_TIME, TimerOwner::global)) {
        go(data__, kByType);
      }
      break;
    case kByType:
      if (l.PIERCING_TYPE == 0 || l.PIERCING_TYPE == 2) go(data__, kLaserOff);
      if (l.PIERCING_TYPE == 1) go(data__, kHeightChange);
      break;
    case kHeightChange:
      height_change(data__, mode, n, l);
      break;
    case kLaserOff:
      PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
      go(data__, kBlowGas);
      break;
    case kBlowGas:
      if (l.STOPLIGHT_BLOWGASTIME == 0 ||
          technique_wait_ms(*data__->G_TON_STOPLIGHTBLOW, l.STOPLIGHT_BLOWGASTIME, TimerOwner::global)) {
        go(data__, kNextGas);
      }
      break;
    case kNextGas:
      if (n != 1 && PLC_GLOBAL(G_UGAS_TYPE) != level(data__, n - 1).PIERCING_GAS) {
        PLC_WRITE_GLOBAL(G_BCHANGEGASFLAG, 1);
        PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
        PLC_WRITE_GLOBAL(G_BONOZZLECOOLING, 0);
      }
      go(data__, kFocusBack);
      break;
    case kFocusBack:
      if (PLC_GLOBAL(G_BFOCUSDONE)) go(data__, kDone);
      break;
    case kDone:
      plc_set_member(data__->BDONE, 1);
      go(data__, kFinished);
      break;
    default:
      break;
  }
}

void follow_step(FB_PIERCINGTECHNOLOGY* data__, INT s, INT n) {
  const ST_MULTIL_PERFORM_CUTTINGH& l = level(data__, n);
  switch (s) {
    case kLevelKind:
      // Level 6 has no level above it: it is always the first level pierced.
      go(data__, n == PLC_GLOBAL(G_NLELEV) || n == TECHNIQUE_LEVELS ? kFirstLevel : kLaterLevel);
      break;
    case kFirstLevel:
      if (PLC_GLOBAL(G_BZFOLLOWTOONE)) {
        PLC_WRITE_GLOBAL(G_BZFOLLOWTOONE, 0);
        go(data__, kFollowToOne);
      } else {
        go(data__, kFollowToLevel);
      }
      break;
    case kFollowToOne: {
      follow_request(data__, 1.0);
      const bool switched_on = level_setup(data__, l, true);
      level_setup_end(data__, l);
      go(data__, switched_on ? kFollowToOneGasSettle : kFollowToOneGasOn);
      break;
    }
    case kFollowToOneGasOn:
      if (remaining_open_gas(data__)) go(data__, kFollowToOneReached);
      break;
    case kFollowToOneGasSettle:
      if (gas_settled(data__)) go(data__, kFollowToOneReached);
      break;
    case kFollowToOneReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) go(data__, kFollowToOneOut);
      break;
    case kFollowToOneOut:
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      go(data__, kFollowToOneOutDone);
      break;
    case kFollowToOneOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) go(data__, kLiftFromOne);
      break;
    case kLiftFromOne:
      if (soft_limit_move(data__, l.PIERCING_HEIGHT - 1.0)) go(data__, kLiftFromOneDone);
      break;
    case kLiftFromOneDone:
      if (relative_done(data__)) go(data__, kLaserOn);
      break;
    case kFollowToLevel: {
      follow_request(data__, l.PIERCING_HEIGHT);
      const bool switched_on = level_setup(data__, l, true);
      level_setup_end(data__, l);
      go(data__, switched_on ? kFollowToLevelGasSettle : kFollowToLevelGasOn);
      break;
    }
    case kFollowToLevelGasSettle:
      if (gas_settled(data__)) go(data__, kFollowToLevelReached);
      break;
    case kFollowToLevelGasOn:
      if (remaining_open_gas(data__)) go(data__, kFollowToLevelReached);
      break;
    case kFollowToLevelReached:
      if (PLC_GLOBAL(G_BZFOLLOWDONE)) go(data__, kFollowToLevelOut);
      break;
    case kFollowToLevelOut:
      PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
      go(data__, kFollowToLevelOutDone);
      break;
    case kFollowToLevelOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) go(data__, kLaserOn);
      break;
    case kLaterLevel: {
      const bool switched_on = level_setup(data__, l, true);
      go(data__, switched_on ? kLaterLevelGasSettle : kLaterLevelMoved);
      // The level pierced before is the one above; level 6 has none (the distance is then 0).
      const ST_MULTIL_PERFORM_CUTTINGH& before = level(data__, n < TECHNIQUE_LEVELS ? n + 1 : n);
      if (n < PLC_GLOBAL(G_NLELEV) && before.PIERCING_TYPE == 1) {
        // The height change of the level before already brought the head here.
        PLC_WRITE_GLOBAL(G_BZRELDONE, 1);
      } else {
        soft_limit_move(data__, l.PIERCING_HEIGHT - before.PIERCING_HEIGHT);
      }
      level_setup_end(data__, l);
      break;
    }
    case kLaterLevelGasSettle:
      if (gas_settled(data__)) go(data__, kLaterLevelMoved);
      break;
    case kLaterLevelMoved:
      if (relative_done(data__)) go(data__, kLaserOn);
      break;
    case kHeightChangeMoved:
      if (relative_done(data__)) {
        PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
        go(data__, kLaserOff);
      }
      break;
    case kSmoothEnd:
      if (PLC_GLOBAL(G_BZFOLLOWSMOOTHPIERCEEND)) {
        PLC_WRITE_GLOBAL(G_BZFOLLOWCLOSE, 1);
        go(data__, kSmoothOutDone);
      }
      break;
    case kSmoothOutDone:
      if (PLC_GLOBAL(G_BZFOLLOWOUTDONE)) go(data__, kLaserOff);
      break;
    default:
      common_step(data__, Mode::follow, s, n, l);
      break;
  }
}

void coordinate_step(FB_COORDPIERCINGTECHNOLOGY* data__, INT s, INT n) {
  const ST_MULTIL_PERFORM_CUTTINGH& l = level(data__, n);
  switch (s) {
    case kFollowToLevel: {
      PLC_WRITE_GLOBAL(G_FZABSPOSITION, l.PIERCING_HEIGHT + PLC_GLOBAL(G_FZAXISPOSFBDOWN));
      PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 1);
      const bool switched_on = level_setup(data__, l, true);
      level_setup_end(data__, l);
      go(data__, switched_on ? kFollowToLevelGasSettle : kFollowToLevelGasOn);
      break;
    }
    case kFollowToLevelGasSettle:
      if (gas_settled(data__)) go(data__, kFollowToLevelGasOn);
      break;
    case kFollowToLevelGasOn:
      PLC_WRITE_GLOBAL(G_BFIRSTGAS, 0);
      if (PLC_GLOBAL(G_BZABSDONE)) {
        PLC_WRITE_GLOBAL(G_BZABSEXECUTE, 0);
        go(data__, kLaserOn);
      }
      break;
    case kSmoothEnd:
      if (relative_done(data__)) {
        PLC_WRITE_GLOBAL(G_FZRELVELOCITY, 0.0);
        go(data__, kLaserOff);
      }
      break;
    default:
      common_step(data__, Mode::coordinate, s, n, l);
      break;
  }
}

// One scan of either block: reset while BINITIALIZE; else the start edge and one step. A level
// outside 1..6 never leaves state 0.
template <class B>
void piercing_scan(B* data__, void (*step)(B*, INT, INT), INT first_step) {
  if (!plc_block_runs(data__)) return;
  if (technique_initialising(data__)) {
    go(data__, kIdle);
    return;
  }
  const bool start = plc_rtrig(data__->R_BSTART, data__->BSTART.value);
  const INT s = TECHNIQUE_STATE(G_NHPOWERSTATE);
  const INT n = data__->NLEVEL.value;
  if (technique_level_valid(n)) {
    if (s == kIdle) {
      if (start) go(data__, first_step);
    } else {
      step(data__, s, n);
    }
  }
  plc_set_member(data__->NHPOWERSTATELAST, TECHNIQUE_STATE(G_NHPOWERSTATE));
}

}  // namespace

void FB_PIERCINGTECHNOLOGY_init__(FB_PIERCINGTECHNOLOGY* data__, BOOL retain) { piercing_init(data__, retain); }
void FB_COORDPIERCINGTECHNOLOGY_init__(FB_COORDPIERCINGTECHNOLOGY* data__, BOOL retain) {
  piercing_init(data__, retain);
}

void FB_PIERCINGTECHNOLOGY_body__(FB_PIERCINGTECHNOLOGY* data__) { piercing_scan(data__, follow_step, kLevelKind); }
void FB_COORDPIERCINGTECHNOLOGY_body__(FB_COORDPIERCINGTECHNOLOGY* data__) {
  piercing_scan(data__, coordinate_step, kFollowToLevel);
}

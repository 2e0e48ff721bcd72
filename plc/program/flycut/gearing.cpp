// Coupling of the fly-cut axes to the line: the slave's synchronisation (FB_FLYCUTGEARCONTROL) with
// the end-of-cut pulse and the additive Y and X speeds, the master's constant velocity
// (FB_FLYCUTVELCONTROL), and the load and B gear twins (ratio parameter / 100).
#include "nc/NC_Error.h"
#include "plc/program/flycut/flycut_support.h"

namespace {

constexpr LREAL kSlaveRatio = -1.0;  // the slave moves against the master
constexpr USINT kSlaveRatioDen = 1;

constexpr INT kIdle = 0;
constexpr INT kWaitLine = 100;
constexpr INT kFirstGear = 104;
constexpr INT kPositionGear = 105;
constexpr INT kGearOut = 200;
constexpr INT kSlaveStop = 210;
constexpr INT kThenGearIn = 2;     // 202, 212: a decoupling, then the coupling of M500
constexpr INT kThenFirstGear = 4;  // 204, 214: a decoupling, then the first coupling of M502
constexpr INT kFirstGearFailed = 1000;
constexpr INT kPositionGearFailed = 1001;
constexpr INT kSlaveStopFailed = 1002;

// The refusal of a coupling whose synchronisation positions are no numbers: what the kernel would
// answer, without posting.
constexpr USINT kParameterNotCorrect = MC_ERROR_PARAMETER_NOT_CORRECT;

// Where a decoupling goes when it has ended: idle, or on to the coupling asked meanwhile.
constexpr INT after_decoupling(INT then) {
  return then == kThenGearIn ? kWaitLine : then == kThenFirstGear ? kFirstGear : kIdle;
}

#define STATE(member) b.member.value
#define SET_STATE(member, v) plc_set_member(b.member, (v))

}  // namespace

void FB_FLYCUTGEARCONTROL_init__(FB_FLYCUTGEARCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NFLYCUTGEARSTATE, 0, retain);
  plc_init_member(data__->NFLYCUTENDSTATE, 0, retain);
  plc_init_member(data__->NGEARERROR, 0, retain);
  plc_init_member(data__->DFLYCUTGEARMASTERPOS, 0.0, retain);
  plc_init_member(data__->DFLYCUTGEARSLAVEPOS, 0.0, retain);
  plc_init_member(data__->BPOSTEST, 0, retain);
  plc_init_member(data__->NGEARTEST, 0, retain);
  plc_init_member(data__->DMASTERPOS, 0.0, retain);
  plc_init_member(data__->DMASTERGEARPOS, 0.0, retain);
  plc_init_member(data__->DSLAVEPOS, 0.0, retain);
  plc_init_member(data__->DSLAVEGEARPOS, 0.0, retain);
  R_TRIG_init__(&data__->RTRIGGER1, retain);
  R_TRIG_init__(&data__->RTRIGGER2, retain);
  R_TRIG_init__(&data__->RTRIGGER3, retain);
  R_TRIG_init__(&data__->RTRIGGER4, retain);
  R_TRIG_init__(&data__->RTRIGGER5, retain);
  TON_init__(&data__->TON1, retain);
  FB_FLYCUTGEARCONTROL_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTGEARCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
  FLYCUT_BIND_NCADDR(AXIS_FLYCUTMASTER, NA_Axis_FlyCutMaster)
  FLYCUT_BIND_NCADDR(AXIS_FLYCUTSLAVE, NA_Axis_FlyCutSlave)
}

void FB_FLYCUTGEARCONTROL_body__(FB_FLYCUTGEARCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTGEARCONTROL& b = *data__;
  const AXIS_REF& master = *b.AXIS_FLYCUTMASTER.value;
  const AXIS_REF& slave = *b.AXIS_FLYCUTSLAVE.value;
  const bool synchronised = slave.NCTOPLC.AXISSTATE == flycut_state::kSynchronised;

  const bool gear_in = plc_rtrig(b.RTRIGGER1, FG(G_BFLYCUTGEARINEXECUTE));
  const bool gear_out = plc_rtrig(b.RTRIGGER2, FG(G_BFLYCUTGEAROUTEXECUTE));
  const bool reset = plc_rtrig(b.RTRIGGER3, FG(G_BPLCRESETBUFFER));
  const bool first_gear = plc_rtrig(b.RTRIGGER4, FG(G_BFLYCUTFIRSTGEAR));
  const bool end = plc_rtrig(b.RTRIGGER5, FG(G_BFLYCUTEND));

  // A coupling asked while a decoupling (200) or its stop (210) is under way waits for its end: the
  // decoupling goes on as 202/212 (then M500) or 204/214 (then M502), so that no stop or gear-out is
  // left held with an outcome that a later wait would take for its own. Judged on the state as the
  // requests of this scan leave it, so that an M502 after an M501 of the same scan follows its
  // decoupling.
  auto decoupling_now = [&] {
    const INT s = STATE(NFLYCUTGEARSTATE);
    return s / 10 == kGearOut / 10 || s / 10 == kSlaveStop / 10;
  };
  auto decoupling_base = [&] {
    const INT s = STATE(NFLYCUTGEARSTATE);
    return s >= kSlaveStop && s < kSlaveStop + 10 ? kSlaveStop : kGearOut;
  };
  const bool decoupling = decoupling_now();  // before this scan's requests: what a reset drops
  if (gear_in) {  // M500
    FSET(G_BFLYCUTGEARINEXECUTE, false);
    FSET(G_BFLYCUTGEAROUTEXECUTE, false);
    if (decoupling_now()) {
      SET_STATE(NFLYCUTGEARSTATE, decoupling_base() + kThenGearIn);
      FSET(G_BFLYCUTGEARDONE, false);
      plc_set_member(b.DFLYCUTGEARMASTERPOS,
                     b.DFLYCUTGEARMASTERPOS.value + FG(G_DFLYCUTMASTERDIS) + FG(G_DFLYCUTFRAMELENGTH));
    } else if (synchronised) {
      SET_STATE(NFLYCUTGEARSTATE, 110);
      FSET(G_BFLYCUTGEARDONE, true);
      flycut_acknowledge(data__, 500);
    } else {
      SET_STATE(NFLYCUTGEARSTATE, kWaitLine);
      FSET(G_BFLYCUTGEARDONE, false);
      plc_set_member(b.DFLYCUTGEARMASTERPOS,
                     b.DFLYCUTGEARMASTERPOS.value + FG(G_DFLYCUTMASTERDIS) + FG(G_DFLYCUTFRAMELENGTH));
    }
  }
  if (gear_out) {  // M501; also how the supervisor ends a coupling that waits when the program stops
    if (decoupling_now()) {
      SET_STATE(NFLYCUTGEARSTATE, decoupling_base());
    } else if (synchronised) {
      SET_STATE(NFLYCUTGEARSTATE, kGearOut);
    } else {
      SET_STATE(NFLYCUTGEARSTATE, kIdle);
      flycut_acknowledge(data__, 501);
    }
    FSET(G_BFLYCUTGEARINEXECUTE, false);
    FSET(G_BFLYCUTGEAROUTEXECUTE, false);
    FSET(G_BFLYCUTGEARDONE, false);
  }
  if (first_gear) {  // M502
    FSET(G_BFLYCUTFIRSTGEAR, false);
    SET_STATE(NFLYCUTGEARSTATE, decoupling_now() ? decoupling_base() + kThenFirstGear : kFirstGear);
    plc_set_member(b.DFLYCUTGEARMASTERPOS, master.NCTOPLC.ACTPOS);
    plc_set_member(b.DFLYCUTGEARSLAVEPOS, slave.NCTOPLC.ACTPOS);
  }
  if (end) {  // M506: a new pulse, also within a running one
    FSET(G_BFLYCUTEND, false);
    SET_STATE(NFLYCUTENDSTATE, 10);
    plc_run_ton(b.TON1, false);
  }
  // A reset leaves no coupling armed, whatever the state: a coupled slave is decoupled and stopped,
  // any other ends here, so that the slave never couples by itself when the line moves later.
  if (reset || gear_out) {
    FIN(G_FLYCUTSLAVEGEARIN, EXECUTE, 0);
    FIN(G_FLYCUTGEARINPOS, EXECUTE, 0);
  }
  if (reset) {
    if (!synchronised) {  // nothing left to decouple: a decoupling's gear-out and stop are dropped
      FIN(G_FLYCUTGEAROUT, EXECUTE, 0);
      if (decoupling) FIN(G_FLYCUTSLAVESTOP, EXECUTE, 0);
    }
    SET_STATE(NFLYCUTGEARSTATE, synchronised ? kGearOut : kIdle);
  }

  // The end of a decoupling: idle, or on to the coupling asked meanwhile (M502 records both axes
  // where they came to rest).
  auto end_decoupling = [&](INT then) {
    if (then == kThenFirstGear) {
      plc_set_member(b.DFLYCUTGEARMASTERPOS, master.NCTOPLC.ACTPOS);
      plc_set_member(b.DFLYCUTGEARSLAVEPOS, slave.NCTOPLC.ACTPOS);
    }
    SET_STATE(NFLYCUTGEARSTATE, after_decoupling(then));
  };

  switch (STATE(NFLYCUTGEARSTATE)) {
    case kWaitLine:
      if (master.NCTOPLC.SETVELO != 0.0) {
        SET_STATE(NFLYCUTGEARSTATE, kPositionGear);
        plc_set_member(b.BPOSTEST, 1);
        plc_set_member(b.NGEARTEST, 0);
      }
      break;
    case kFirstGear:
      FIN(G_FLYCUTSLAVEGEARIN, EXECUTE, 1);
      FIN(G_FLYCUTSLAVEGEARIN, RATIONUMERATOR, kSlaveRatio);
      FIN(G_FLYCUTSLAVEGEARIN, RATIODENOMINATOR, kSlaveRatioDen);
      if (FOUT(G_FLYCUTSLAVEGEARIN, INGEAR)) {
        FIN(G_FLYCUTSLAVEGEARIN, EXECUTE, 0);
        flycut_acknowledge(data__, 502);
        SET_STATE(NFLYCUTGEARSTATE, 109);
      } else if (FOUT(G_FLYCUTSLAVEGEARIN, ERROR) || FOUT(G_FLYCUTSLAVEGEARIN, COMMANDABORTED)) {
        FIN(G_FLYCUTSLAVEGEARIN, EXECUTE, 0);
        flycut_acknowledge(data__, 502);
        SET_STATE(NFLYCUTGEARSTATE, kFirstGearFailed);
      }
      break;
    case kPositionGear:
      if (!std::isfinite(b.DFLYCUTGEARMASTERPOS.value) || !std::isfinite(b.DFLYCUTGEARSLAVEPOS.value)) {
        // Synchronisation positions that are no numbers (a part length or frame length that is
        // none): refused like a failed coupling, M500 waits for the reset.
        FIN(G_FLYCUTGEARINPOS, EXECUTE, 0);
        plc_set_member(b.NGEARERROR, kParameterNotCorrect);
        plc_set_member(b.NGEARTEST, 200);
        SET_STATE(NFLYCUTGEARSTATE, kPositionGearFailed);
        break;
      }
      FIN(G_FLYCUTGEARINPOS, EXECUTE, 1);
      FIN(G_FLYCUTGEARINPOS, RATIONUMERATOR, kSlaveRatio);
      FIN(G_FLYCUTGEARINPOS, RATIODENOMINATOR, kSlaveRatioDen);
      FIN(G_FLYCUTGEARINPOS, MASTERSYNCPOSITION, b.DFLYCUTGEARMASTERPOS.value);
      FIN(G_FLYCUTGEARINPOS, SLAVESYNCPOSITION, b.DFLYCUTGEARSLAVEPOS.value);
      if (b.BPOSTEST.value) {
        plc_set_member(b.DMASTERPOS, master.NCTOPLC.ACTPOS);
        plc_set_member(b.DMASTERGEARPOS, b.DFLYCUTGEARMASTERPOS.value);
        plc_set_member(b.DSLAVEPOS, slave.NCTOPLC.ACTPOS);
        plc_set_member(b.DSLAVEGEARPOS, b.DFLYCUTGEARSLAVEPOS.value);
        plc_set_member(b.BPOSTEST, 0);
      }
      if (FOUT(G_FLYCUTGEARINPOS, INSYNC)) {
        FIN(G_FLYCUTGEARINPOS, EXECUTE, 0);
        FSET(G_BFLYCUTGEARDONE, true);
        flycut_acknowledge(data__, 500);
        plc_set_member(b.NGEARTEST, 100);
        SET_STATE(NFLYCUTGEARSTATE, 110);
      } else if (FOUT(G_FLYCUTGEARINPOS, ERROR) || FOUT(G_FLYCUTGEARINPOS, COMMANDABORTED)) {
        FIN(G_FLYCUTGEARINPOS, EXECUTE, 0);
        plc_set_member(b.NGEARERROR, b.G_FLYCUTGEARINPOS->ERRORID.value);
        plc_set_member(b.NGEARTEST, 200);
        SET_STATE(NFLYCUTGEARSTATE, kPositionGearFailed);  // M500 stays pending: the part program waits
      }
      break;
    case 109:
      flycut_acknowledge(data__, 502);
      break;
    case 110:
      flycut_acknowledge(data__, 500);
      break;
    case kGearOut:
    case kGearOut + kThenGearIn:
    case kGearOut + kThenFirstGear: {
      const INT then = STATE(NFLYCUTGEARSTATE) - kGearOut;
      FIN(G_FLYCUTGEAROUT, EXECUTE, 1);
      FIN(G_FLYCUTGEARINPOS, EXECUTE, 0);
      FIN(G_FLYCUTSLAVEGEARIN, EXECUTE, 0);
      if (FOUT(G_FLYCUTGEAROUT, DONE)) {
        FIN(G_FLYCUTGEAROUT, EXECUTE, 0);
        if (slave.NCTOPLC.AXISSTATE == flycut_state::kStandstill) {
          flycut_acknowledge(data__, 501);
          end_decoupling(then);
        } else {
          SET_STATE(NFLYCUTGEARSTATE, kSlaveStop + then);
        }
      } else if (FOUT(G_FLYCUTGEAROUT, ERROR)) {
        // Not decoupled (the kernel's answer shows as its alarm): the slave is stopped all the same.
        FIN(G_FLYCUTGEAROUT, EXECUTE, 0);
        SET_STATE(NFLYCUTGEARSTATE, kSlaveStop + then);
      }
      break;
    }
    case kSlaveStop:
    case kSlaveStop + kThenGearIn:
    case kSlaveStop + kThenFirstGear:
      // A refused stop is posted again while the slave moves, its alarm shown; one that never came
      // into force before the slave came to rest is no decoupling done: M501 waits, the alarm stays.
      switch (FSTOP_WAIT(G_FLYCUTSLAVESTOP)) {
        case StopWait::kStopped:
        case StopWait::kAborted:
          flycut_acknowledge(data__, 501);
          end_decoupling(STATE(NFLYCUTGEARSTATE) - kSlaveStop);
          break;
        case StopWait::kFailed:
          SET_STATE(NFLYCUTGEARSTATE, kSlaveStopFailed);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }

  if (STATE(NFLYCUTENDSTATE) == 10) {
    FSET(G_BOFLYCUTEND, true);
    if (plc_ton(b.TON1, true, plc_ms(1000))) {
      FSET(G_BOFLYCUTEND, false);
      plc_run_ton(b.TON1, false);
      SET_STATE(NFLYCUTENDSTATE, 0);
    }
  } else if (STATE(NFLYCUTENDSTATE) == 0) {
    plc_run_ton(b.TON1, false);
  }

  // The interpolation speeds from the motion controller; one that is no number adds nothing.
  const LREAL speed_y = FG(G_DICURRENTSPEEDY), speed_x = FG(G_DICURRENTSPEEDX);
  FIN(G_FLYCUTVELADDITIVE, ENABLE, 1);
  FIN(G_FLYCUTVELADDITIVE, VELADDITIVEMODE, 0);
  FIN(G_FLYCUTVELADDITIVE, VELOCITY, std::isfinite(speed_y) ? speed_y : 0.0);
  FIN(G_X1AXISADDITIVE, ENABLE, 1);
  FIN(G_X1AXISADDITIVE, VELADDITIVEMODE, 0);
  FIN(G_X1AXISADDITIVE, VELOCITY, std::isfinite(speed_x) ? speed_x : 0.0);

  FSET(G_DFLYCUTGEARSTATE, static_cast<LREAL>(STATE(NFLYCUTGEARSTATE)));
  FSET(G_BFLYCUTSLAVEGEARSTATUS, synchronised);
}

namespace {
constexpr INT kLineStart = 90;  // the start of the line on a free velocity instance
constexpr INT kLineRuns = 100;
constexpr INT kLineStopping = 110;  // paused
constexpr INT kLineEnding = 200;    // M503 H0
}  // namespace

void FB_FLYCUTVELCONTROL_init__(FB_FLYCUTVELCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NMASTERVELSTATE, 0, retain);
  plc_init_member(data__->DMASTERVEL, 0.0, retain);
  R_TRIG_init__(&data__->MASTERRTRIGGER1, retain);
  R_TRIG_init__(&data__->MASTERRTRIGGER2, retain);
  TON_init__(&data__->TON1, retain);
  FB_FLYCUTVELCONTROL_REFS(FLYCUT_BIND_REF)
  FB_FLYCUTVELCONTROL_INSTANCES(FLYCUT_BIND_INSTANCE)
}

void FB_FLYCUTVELCONTROL_body__(FB_FLYCUTVELCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FLYCUTVELCONTROL& b = *data__;

  if (plc_rtrig(b.MASTERRTRIGGER1, FG(G_BFLYCUTMASTERVELEXECUTE))) {  // M503 H1
    // I 0 starts the line; any other whole number only reports done. A word that is no such number
    // (the M-code service refuses it first), or a line velocity that is none, starts nothing and
    // reports nothing.
    const LREAL i_word = b.M.value->PARAMETER_I[403];
    if (!plc_word_fits<INT>(i_word) || (plc_word_to<INT>(i_word) == 0 && !std::isfinite(FG(G_DFLYCUTLOADVEL)))) {
      FSET(G_BFLYCUTMASTERVELEXECUTE, false);
      FSET(G_BFLYCUTMASTERVELDONE, false);
    } else if (plc_word_to<INT>(i_word) == 0) {
      // The line starts on a free velocity instance (90); a line that stops first stands (the stop
      // ends and is dropped); a running line takes the new velocity.
      plc_set_member(b.DMASTERVEL, FG(G_DFLYCUTLOADVEL));
      const INT s = STATE(NMASTERVELSTATE);
      if (s == kLineStopping || s == kLineEnding) plc_start_after_stop(*b.G_FLYCUTMASTERVEL);
      if (s != kLineRuns) SET_STATE(NMASTERVELSTATE, kLineStart);
      FSET(G_BFLYCUTMASTERVELDONE, false);
      FSET(G_BFLYCUTMASTERVELEXECUTE, false);
    } else {
      FSET(G_BFLYCUTMASTERVELDONE, true);
    }
  }
  if (plc_rtrig(b.MASTERRTRIGGER2, FG(G_BFLYCUTMASTERVELSTOPEXECUTE))) {  // M503 H0
    SET_STATE(NMASTERVELSTATE, 200);
    FSET(G_BFLYCUTMASTERVELDONE, false);
    FSET(G_BFLYCUTMASTERVELSTOPEXECUTE, false);
  }

  // Touch-panel pulse: at most 100 ms.
  if (FG(G_BTOUCHPANEL)) FSET(G_BTOUCHPANELSIG, true);
  if (FG(G_BPLCSTARTBUFFER) || FG(G_BPLCRESETBUFFER)) FSET(G_BTOUCHPANELSIG, false);
  if (plc_ton(b.TON1, FG(G_BTOUCHPANELSIG), plc_ms(100))) FSET(G_BTOUCHPANELSIG, false);

  if (STATE(NMASTERVELSTATE) == kLineStart) {
    if (FG(G_BPLCPAUSEBUFFER) && (!FG(G_BTOUCHPANELSIG) || FG(G_BTOUCHPANELSTOP)))
      SET_STATE(NMASTERVELSTATE, kLineStopping);
    else if (plc_motion_start(*b.G_FLYCUTMASTERVEL, *b.G_FLYCUTMASTERSTOP))
      SET_STATE(NMASTERVELSTATE, kLineRuns);
  }

  switch (STATE(NMASTERVELSTATE)) {
    case 100: {
      const LREAL v = b.DMASTERVEL.value;
      FIN(G_FLYCUTMASTERVEL, EXECUTE, 1);
      FIN(G_FLYCUTMASTERVEL, VELOCITY, std::fabs(v));
      FIN(G_FLYCUTMASTERVEL, DIRECTION, flycut_direction(v));
      if (FOUT(G_FLYCUTMASTERVEL, INVELOCITY)) FSET(G_BFLYCUTMASTERVELDONE, true);
      if (FOUT(G_FLYCUTMASTERVEL, ERROR) || FOUT(G_FLYCUTMASTERVEL, COMMANDABORTED)) {
        FIN(G_FLYCUTMASTERVEL, EXECUTE, 0);
        FSET(G_BFLYCUTMASTERVELDONE, false);
        SET_STATE(NMASTERVELSTATE, 0);
      } else if (FG(G_BPLCPAUSEBUFFER) && (!FG(G_BTOUCHPANELSIG) || FG(G_BTOUCHPANELSTOP))) {
        FSET(G_BFLYCUTMASTERVELDONE, false);
        SET_STATE(NMASTERVELSTATE, 110);
      }
      break;
    }
    case 110:
      FIN(G_FLYCUTMASTERVEL, EXECUTE, 0);
      if (const StopWait w = FSTOP_WAIT(G_FLYCUTMASTERSTOP); w != StopWait::kStopping)
        SET_STATE(NMASTERVELSTATE, w == StopWait::kStopped ? 120 : 0);
      break;
    case 120:  // paused: the start resumes the line, a reset or an emergency stop end the pause
      if (plc_paused(FG(G_BPLCSTARTBUFFER) != 0, false, FG(G_BPLCRESETBUFFER) != 0) == Paused::kEnd)
        SET_STATE(NMASTERVELSTATE, 0);
      else if (FG(G_BPLCSTARTBUFFER))
        SET_STATE(NMASTERVELSTATE, kLineStart);
      break;
    case 200:  // M503 H0: done once the stop it posted has stopped the line
      FIN(G_FLYCUTMASTERVEL, EXECUTE, 0);
      if (const StopWait w = FSTOP_WAIT(G_FLYCUTMASTERSTOP); w != StopWait::kStopping) {
        if (w == StopWait::kStopped) FSET(G_BFLYCUTMASTERVELDONE, true);
        SET_STATE(NMASTERVELSTATE, 0);
      }
      break;
    default:
      break;
  }

  if (FG(G_BPLCRESETBUFFER)) {
    FIN(G_FLYCUTMASTERVEL, EXECUTE, 0);
    FIN(G_FLYCUTMASTERSTOP, EXECUTE, 0);
    SET_STATE(NMASTERVELSTATE, 0);
    FSET(G_BFLYCUTMASTERVELEXECUTE, false);
    FSET(G_BFLYCUTMASTERVELSTOPEXECUTE, false);
  }
}

// The load and B gear twins: gear-in (stopping a moving axis first) and gear-out with stop.
#define FLYCUT_GEAR_TWIN_BODY(B, STATEM, AXIS, IN_REQ, OUT_REQ, DONEFLAG, STATUS, RATIO, GEARIN, GEAROUT, STOP, LOAD) \
  void B##_init__(B* data__, BOOL retain) {                                                              \
    plc_block_init_en(data__, retain);                                                                   \
    plc_init_member(data__->STATEM, 0, retain);                                                          \
    R_TRIG_init__(&data__->RTRIGGERIN, retain);                                                          \
    R_TRIG_init__(&data__->RTRIGGEROUT, retain);                                                         \
    B##_REFS(FLYCUT_BIND_REF)                                                                            \
    B##_INSTANCES(FLYCUT_BIND_INSTANCE)                                                                  \
  }                                                                                                      \
  void B##_body__(B* data__) {                                                                           \
    if (!plc_block_runs(data__)) return;                                                                 \
    B& b = *data__;                                                                                      \
    const DINT axis_state = b.AXIS.value->NCTOPLC.AXISSTATE;                                             \
    const bool geared = axis_state == flycut_state::kSynchronised;                                       \
    if (plc_rtrig(b.RTRIGGERIN, FG(IN_REQ))) {                                                           \
      FSET(IN_REQ, false);                                                                               \
      FSET(DONEFLAG, geared);                                                                                \
      SET_STATE(STATEM, geared ? 0 : 100);                                                               \
    }                                                                                                    \
    if (plc_rtrig(b.RTRIGGEROUT, FG(OUT_REQ))) {                                                         \
      FSET(OUT_REQ, false);                                                                              \
      FSET(DONEFLAG, false);                                                                                 \
      SET_STATE(STATEM, geared ? 200 : 0);                                                               \
    }                                                                                                    \
    switch (STATE(STATEM)) {                                                                             \
      case 100:                                                                                          \
        SET_STATE(STATEM, axis_state == flycut_state::kStandstill ? 180 : 120);                          \
        break;                                                                                           \
      case 120:                                                                                          \
        if (const StopWait w = FSTOP_WAIT(STOP); w != StopWait::kStopping)                               \
          SET_STATE(STATEM, w == StopWait::kStopped ? 180 : 0);                                          \
        break;                                                                                           \
      case 180:                                                                                          \
        if (!std::isfinite(FG(RATIO))) { /* a ratio that is no number: refused, like a failed coupling */ \
          FIN(GEARIN, EXECUTE, 0);                                                                       \
          SET_STATE(STATEM, 500);                                                                        \
          break;                                                                                         \
        }                                                                                                \
        FIN(GEARIN, EXECUTE, 1);                                                                         \
        FIN(GEARIN, RATIONUMERATOR, FG(RATIO));                                                          \
        FIN(GEARIN, RATIODENOMINATOR, 100);                                                              \
        if (FOUT(GEARIN, INGEAR)) {                                                                      \
          FIN(GEARIN, EXECUTE, 0);                                                                       \
          FSET(DONEFLAG, true);                                                                              \
          SET_STATE(STATEM, 0);                                                                          \
        } else if (FOUT(GEARIN, ERROR) || FOUT(GEARIN, COMMANDABORTED)) {                                \
          FIN(GEARIN, EXECUTE, 0);                                                                       \
          SET_STATE(STATEM, 500);                                                                        \
        }                                                                                                \
        break;                                                                                           \
      case 200:                                                                                          \
        FIN(GEAROUT, EXECUTE, 1);                                                                        \
        FIN(GEARIN, EXECUTE, 0);                                                                         \
        if (FOUT(GEAROUT, DONE)) {                                                                       \
          FIN(GEAROUT, EXECUTE, 0);                                                                      \
          if (LOAD) FSET(OUT_REQ, false);                                                                \
          SET_STATE(STATEM, axis_state == flycut_state::kStandstill ? 0 : 210);                          \
        } else if (FOUT(GEAROUT, ERROR)) {                                                               \
          FIN(GEAROUT, EXECUTE, 0);                                                                      \
          SET_STATE(STATEM, 510);                                                                        \
        }                                                                                                \
        break;                                                                                           \
      case 210:                                                                                          \
        /* a refused stop is posted again while the axis moves; one never in force before the axis */  \
        /* came to rest ends as a failed gear-out */                                                   \
        if (const StopWait w = FSTOP_WAIT(STOP); w != StopWait::kStopping)                               \
          SET_STATE(STATEM, w == StopWait::kFailed ? 510 : 0);                                           \
        break;                                                                                           \
      default:                                                                                           \
        break;                                                                                           \
    }                                                                                                    \
    FSET(STATUS, geared);                                                                                \
  }

FLYCUT_GEAR_TWIN_BODY(FB_FLYCUTLOADGEAR, NLOADGEARSTATE, AXIS_FLYCUTLOAD, G_BFLYCUTLOADGEARINEXECUTE,
                      G_BFLYCUTLOADGEAROUTEXECUTE, G_BFLYCUTLOADGEARDONE, G_BFLYCUTLOADGEARSTATUS,
                      G_DFLYCUTLOADGEARRATIO, G_FLYCUTLOADGEARIN, G_FLYCUTLOADGEAROUT, G_FLYCUTLOADSTOP, true)
FLYCUT_GEAR_TWIN_BODY(FB_FLYCUTBAXISGEAR, NBGEARSTATE, G_BAXIS, G_BFLYCUTBGEARINEXECUTE, G_BFLYCUTBGEAROUTEXECUTE,
                      G_BFLYCUTBGEARDONE, G_BFLYCUTBGEARSTATUS, G_DFLYCUTBGEARRATIO, G_BGEARIN, G_BGEAROUT,
                      G_BSTOP, false)

// The composite axis block MC_AXISCONTROL: power, homing (with set zero and clear homed), jog,
// absolute moves, and clamping a part by torque and releasing it, on one general axis.
#include <cmath>

#include "plc/program/generalaxis/general_axis_support.h"

namespace {

// MC_HOME homing modes.
constexpr INT kDefaultHoming = 0;
constexpr INT kUnHome = 1;
constexpr INT kDirect = 4;
constexpr INT kAbsolute = 5;

constexpr UINT kTorqueMode = 10;
constexpr DINT kStandstill = 2;
constexpr LREAL kStandstillVelocity = 0.001;

constexpr int kClampAlarmSlot = 237;
constexpr int kMoveAlarmSlot = 238;

#define SET(member, v) plc_set_member(b.member, (v))
#define ON(member) (b.member.value != 0)

bool paused(const MC_AXISCONTROL* data__) { return PLC_GLOBAL(G_BPLCPAUSEBUFFER) != 0; }
bool started(const MC_AXISCONTROL* data__) { return PLC_GLOBAL(G_BPLCSTARTBUFFER) != 0; }
bool stopped(const MC_AXISCONTROL* data__) { return PLC_GLOBAL(G_BPLCSTOPBUFFER) != 0; }

// A program stop ends a homing or an absolute move for good, through the stop (state 30): a later
// start resumes nothing.
constexpr INT kStopped = 30;
bool reset_requested(const MC_AXISCONTROL* data__) {
  return PLC_GLOBAL(G_BPLCRESETBUFFER) != 0 || PLC_GLOBAL(G_BAXISRESET) != 0;
}

// The block's failure outputs from a nested instance.
template <class N>
void take_failure(MC_AXISCONTROL& b, const N& nested) {
  SET(COMMANDABORTED, nested.COMMANDABORTED.value);
  SET(ERROR, nested.ERROR.value);
  SET(ERRORID, nested.ERRORID.value);
}
template <class N>
bool failed(const N& nested) {
  return nested.COMMANDABORTED.value != 0 || nested.ERROR.value != 0;
}

// One scan of a stop state's wait on MOVESTOP, the request raised. A stop that the kernel refuses is
// posted again while the axis moves (stop_wait.h): its error shows on the block and as `alarm` in
// `slot` at once, and stays. A stop that ends without being in force (aborted, or the axis at rest
// without it) is given up: its failure taken, the request dropped; the caller ends its sequence.
StopWait stop_wait(MC_AXISCONTROL* data__, int slot, INT alarm) {
  MC_AXISCONTROL& b = *data__;
  SET(MOVESTOP.EXECUTE, 1);
  const StopWait w = plc_stop_outcome(b.MOVESTOP);
  const bool given_up = plc_given_up(w);
  if (ON(MOVESTOP.ERROR) || given_up) {
    take_failure(b, b.MOVESTOP);
    plc_set_alarm_slot(data__, slot, alarm);
  }
  if (given_up) SET(MOVESTOP.EXECUTE, 0);
  return w;
}

void acknowledge_moves(MC_AXISCONTROL* data__) {
  general_axis_acknowledge(data__, 201 - 100);
  general_axis_acknowledge(data__, 202 - 100);
}

LREAL half_offset(const MC_AXISCONTROL& b) { return std::fabs(b.DIAXISHOMEOFFSET.value * 0.5); }

// A homing whose homing or offset move failed ends with the homing alarm, its commands withdrawn.
template <class N>
void fail_homing(MC_AXISCONTROL& b, const N& nested) {
  take_failure(b, nested);
  SET(HOME.EXECUTE, 0);
  SET(MOVEABS.EXECUTE, 0);
  SET(NOAXISHOMESTATE, 0);
  plc_set_alarm_slot(&b, kMoveAlarmSlot, 1008);
}

// The sequences of the axis on its shared instances (HOME and MOVEABS): one runs at a time, a request
// for another while one runs is refused with the refused sequence's alarm.
enum Sequence { kHomingSequence, kAbsoluteSequence, kClampSequence };
bool another_sequence_runs(const MC_AXISCONTROL& b, Sequence asking) {
  return (asking != kHomingSequence && (b.NOAXISHOMESTATE.value != 0 || b.NOAXISHOMESTATE0.value != 0 ||
                                        b.NOAXISHOMESTATE1.value != 0)) ||
         (asking != kAbsoluteSequence && b.NOAXISABSSTATE.value != 0) ||
         (asking != kClampSequence && b.ISTATE.value != 0);
}

constexpr INT kStartHome = 11;  // set zero or clear homed: the instance's last command dropped
constexpr INT kRunHome = 10;

void set_zero_or_unhome(MC_AXISCONTROL* data__, R_TRIG& trigger, bool request, __IEC_INT_t& state, INT mode) {
  MC_AXISCONTROL& b = *data__;
  if (plc_rtrig(trigger, request)) {
    if (b.NOAXISHOMESTATE.value != 0 || b.NOAXISABSSTATE.value != 0 || b.ISTATE.value != 0) {
      plc_set_alarm_slot(data__, kMoveAlarmSlot, 1008);
    } else {
      SET(HOME.EXECUTE, 0);
      plc_set_member(state, kStartHome);
    }
  }
  if (state.value == kStartHome) {
    // HOME was called this scan with the EXECUTE of the scan before: once it shows no command, the
    // outputs read from here on are this command's.
    SET(HOME.EXECUTE, 0);
    if (plc_motion_idle(b.HOME)) plc_set_member(state, kRunHome);
    return;
  }
  if (state.value != kRunHome) return;
  SET(HOME.HOMINGMODE, mode);
  if (mode == kDirect) SET(HOME.POSITION, 0.0);
  SET(HOME.EXECUTE, 1);
  if (mode == kUnHome) SET(BOAXISHOMEDONE, 0);
  if (ON(HOME.DONE)) {
    if (mode == kDirect) SET(BOAXISHOMEDONE, 1);
    SET(HOME.EXECUTE, 0);
    plc_set_member(state, 0);
  } else if (failed(b.HOME)) {  // refused (the axis moves) or aborted: no done, the homing alarm
    take_failure(b, b.HOME);
    SET(HOME.EXECUTE, 0);
    plc_set_member(state, 0);
    plc_set_alarm_slot(data__, kMoveAlarmSlot, 1008);
  }
}

void homing(MC_AXISCONTROL* data__) {
  MC_AXISCONTROL& b = *data__;
  if (plc_rtrig(b.HOMETRIG, ON(BIAXISHOMEENABLE))) {
    SET(BIAXISHOMEENABLE, 0);
    SET(BOAXISHOMEDONE, 0);
    if (another_sequence_runs(b, kHomingSequence)) {
      plc_set_alarm_slot(data__, kMoveAlarmSlot, 1008);  // one sequence at a time: refused
    } else {
      SET(NOAXISHOMESTATE, 1);
    }
  }
  const INT signal = b.NIAXISHOMESIGNAL.value;
  switch (b.NOAXISHOMESTATE.value) {
    case 1: {
      const INT mode = b.NIAXISHOMINGMODE.value;
      SET(HOME.EXECUTE, 1);
      SET(HOME.BCALIBRATIONCAM, b.BIAXISZERO.value);
      SET(HOME.POSITION, signal == 0 ? 0.0 : signal == 1 ? half_offset(b) : -half_offset(b));
      SET(HOME.HOMINGMODE, mode == 2 ? kDirect : mode == 1 ? kAbsolute : kDefaultHoming);
      if (ON(HOME.DONE)) {
        SET(HOME.EXECUTE, 0);
        if (mode == 0) {
          SET(NOAXISHOMESTATE, 2);
        } else {
          SET(BOAXISHOMEDONE, 1);
          SET(NOAXISHOMESTATE, 0);
        }
      } else if (stopped(data__)) {
        SET(NOAXISHOMESTATE, kStopped);
      } else if (paused(data__)) {
        SET(NOAXISHOMESTATE, 20);
      } else if (failed(b.HOME)) {
        fail_homing(b, b.HOME);
      }
      break;
    }
    case 2:
      if (b.DIAXISHOMINGVEL.value < 0.0) {  // a homing speed below 0: the offset move is refused
        fail_homing(b, b.MOVEABS);
        break;
      }
      SET(MOVEABS.EXECUTE, 1);
      SET(MOVEABS.POSITION, signal == 0 ? b.DIAXISHOMEOFFSET.value : signal == 1 ? -half_offset(b) : half_offset(b));
      SET(MOVEABS.VELOCITY, b.DIAXISHOMINGVEL.value);
      SET(NOAXISHOMESTATE, 3);
      break;
    case 3:
      if (ON(MOVEABS.DONE)) {
        SET(MOVEABS.EXECUTE, 0);
        SET(NOAXISHOMESTATE, 10);
      } else if (stopped(data__)) {
        SET(NOAXISHOMESTATE, kStopped);
      } else if (paused(data__)) {
        SET(NOAXISHOMESTATE, 20);
      } else if (failed(b.MOVEABS)) {
        fail_homing(b, b.MOVEABS);
      }
      break;
    case 10:
      SET(HOME.HOMINGMODE, kDirect);
      SET(HOME.POSITION, b.DIAXISHOMEPOSITION.value);
      SET(HOME.EXECUTE, 1);
      if (ON(HOME.DONE)) {
        SET(HOME.EXECUTE, 0);
        SET(BOAXISHOMEDONE, 1);
        SET(NOAXISHOMESTATE, 0);
      } else if (stopped(data__)) {
        SET(NOAXISHOMESTATE, kStopped);
      } else if (paused(data__)) {
        SET(NOAXISHOMESTATE, 20);
      } else if (failed(b.HOME)) {
        fail_homing(b, b.HOME);
      }
      break;
    case kStopped:
    case 20: {
      SET(HOME.EXECUTE, 0);
      SET(MOVEABS.EXECUTE, 0);
      const StopWait w = stop_wait(data__, kMoveAlarmSlot, 1009);
      const bool pause = b.NOAXISHOMESTATE.value == 20;
      if (plc_given_up(w)) {
        SET(NOAXISHOMESTATE, 0);
      } else if (pause && plc_pause_ends(stopped(data__), false)) {
        SET(NOAXISHOMESTATE, kStopped);
      } else if (w == StopWait::kStopped && (!pause || started(data__))) {
        SET(MOVESTOP.EXECUTE, 0);
        SET(NOAXISHOMESTATE, pause ? 1 : 0);
      }
      break;
    }
    default:
      break;
  }

  // Set zero (the current position becomes 0) and clear homed (the axis loses its reference, and
  // reports so) on the homing instance: each starts on an idle instance (11, first one scan with
  // EXECUTE low), never while the homing sequence holds it (refused with the homing alarm), and ends
  // on done, or on the instance's refusal or abort with its failure and the homing alarm.
  set_zero_or_unhome(data__, b.SETZEROTRIG, ON(BISETAXISZEROPOS), b.NOAXISHOMESTATE0, kDirect);
  set_zero_or_unhome(data__, b.UNHOMETRIG, ON(BICLEANAXISHOMED), b.NOAXISHOMESTATE1, kUnHome);
}

void absolute_move(MC_AXISCONTROL* data__) {
  MC_AXISCONTROL& b = *data__;
  if (plc_rtrig(b.ABSTRIG, ON(BIAXISABSEXECUTE))) {
    SET(BOAXISABSDONE, 0);
    if (b.DIAXISABSVELOCITY.value == 0.0) SET(DIAXISABSVELOCITY, 10.0);
    const LREAL v = b.DIAXISABSVELOCITY.value;
    if (another_sequence_runs(b, kAbsoluteSequence) || !std::isfinite(b.DIAXISABSPOSITION.value) ||
        !std::isfinite(v) || v < 0.0) {
      // One sequence at a time; a target or speed of no number, a speed below 0: refused.
      plc_set_alarm_slot(data__, kMoveAlarmSlot, 1010);
    } else {
      SET(NOAXISABSSTATE, 1);
    }
  }
  switch (b.NOAXISABSSTATE.value) {
    case 1:
      SET(MOVEABS.EXECUTE, 1);
      SET(MOVEABS.VELOCITY, b.DIAXISABSVELOCITY.value);
      SET(MOVEABS.POSITION, b.DIAXISABSPOSITION.value);
      if (stopped(data__)) {
        SET(NOAXISABSSTATE, kStopped);
      } else if (paused(data__)) {
        SET(NOAXISABSSTATE, 20);
      } else if (ON(MOVEABS.DONE)) {
        SET(MOVEABS.EXECUTE, 0);
        SET(BOAXISABSDONE, 1);
        acknowledge_moves(data__);
        SET(NOAXISABSSTATE, 0);
      } else if (failed(b.MOVEABS)) {
        take_failure(b, b.MOVEABS);
        SET(MOVEABS.EXECUTE, 0);
        SET(BOAXISABSDONE, 0);
        SET(NOAXISABSSTATE, 0);
        plc_set_alarm_slot(data__, kMoveAlarmSlot, 1010);
      }
      break;
    case 20:
    case kStopped: {
      SET(MOVEABS.EXECUTE, 0);
      const StopWait w = stop_wait(data__, kMoveAlarmSlot, 1011);
      const bool pause = b.NOAXISABSSTATE.value == 20;
      if (plc_given_up(w)) {
        SET(NOAXISABSSTATE, 0);
      } else if (plc_pause_ends(stopped(data__), false)) {
        SET(NOAXISABSSTATE, kStopped);
      } else if (w == StopWait::kStopped && (!pause || started(data__))) {
        SET(MOVESTOP.EXECUTE, 0);
        SET(NOAXISABSSTATE, pause ? 1 : 0);
      }
      break;
    }
    default:
      break;
  }
}

// A clamp or release that failed ends with its alarm, every command it gave withdrawn and the drive
// back in position mode: it never keeps stopping, moving or pushing in torque mode.
void withdraw_clamp(MC_AXISCONTROL& b) {
  SET(RESET.EXECUTE, 0);
  SET(MOVEABS.EXECUTE, 0);
  SET(MOVESTOP.EXECUTE, 0);
  SET(MOVETORQUE.EXECUTE, 0);
  SET(OPERATIONMODECMD, b.IOPERATIONMODECMD.value);
  SET(ISTATE, 0);
}
void fail_clamp(MC_AXISCONTROL* data__, INT number) {
  withdraw_clamp(*data__);
  plc_set_alarm_slot(data__, kClampAlarmSlot, number);
}

// A clamp or release ended early (a program stop, or the torque push failing) reports no done;
// COMMANDABORTED (or the torque block's failure) marks it. In or towards torque mode it leaves through
// the stop, the reset and position mode (100 to 120); a move under way is stopped first (140); a
// drive reset or mode switch is only withdrawn.
constexpr INT kClampStop = 140;
void end_clamp_early(MC_AXISCONTROL& b) {
  switch (b.ISTATE.value) {
    case 50:
    case 60:
      SET(BCMDFROM60, 1);
      SET(ISTATE, 100);
      break;
    case 30:
    case 40:
    case 130:
      SET(ISTATE, kClampStop);
      break;
    case 10:
    case 20:
      withdraw_clamp(b);
      break;
    default:  // 100 to 120: already on the way out of torque mode
      break;
  }
}

void clamp_and_release(MC_AXISCONTROL* data__) {
  MC_AXISCONTROL& b = *data__;
  if (plc_rtrig(b.RELEASETRIG, ON(RELEASEENABLE))) {
    SET(CLAMPDONE, 0);
    SET(RELEASEDONE, 0);
    SET(BCMDFROM60, 0);
    if (another_sequence_runs(b, kClampSequence)) {  // one sequence at a time: refused
      SET(ERROR, 1);
      SET(ERRORID, 1002);
      plc_set_alarm_slot(data__, kClampAlarmSlot, 1002);
    } else {
      SET(ISTATE, 110);
    }
  }
  const bool clamp_edge = plc_rtrig(b.CLAMPTRIG, ON(CLAMPEXECUTE));
  const NCTOPLC_AXIS_REF& nc = b.AXIS.value.NCTOPLC;
  // A program stop ends a clamp or release wherever it is.
  if (stopped(data__) && b.ISTATE.value != 0) {
    SET(COMMANDABORTED, 1);
    end_clamp_early(b);
  }
  switch (b.ISTATE.value) {
    case 0:
      if (!ON(CLAMPEXECUTE) && !ON(RELEASEENABLE)) {
        SET(BUSY, 0);
        SET(COMMANDABORTED, 0);
        SET(ERROR, 0);
        SET(BCMDFROM60, 0);
        SET(ERRORID, 0);
      }
      if (!ON(CLAMPEXECUTE)) SET(CLAMPDONE, 0);
      if (!ON(RELEASEENABLE)) SET(RELEASEDONE, 0);
      if (clamp_edge) {
        if (another_sequence_runs(b, kClampSequence)) {
          SET(ERROR, 1);
          SET(ERRORID, 1002);
          plc_set_alarm_slot(data__, kClampAlarmSlot, 1002);
        } else if (ON(RELEASEENABLE)) {
          SET(ERROR, 1);
          SET(ERRORID, 1001);
          plc_set_alarm_slot(data__, kClampAlarmSlot, 1001);
        } else if (nc.AXISSTATE == kStandstill) {
          SET(ISTATE, 10);
        } else {
          SET(ERROR, 1);
          SET(ERRORID, 1002);
          plc_set_alarm_slot(data__, kClampAlarmSlot, 1002);
        }
      }
      break;
    case 10:
      SET(RESET.EXECUTE, 1);
      if (ON(RESET.DONE)) {
        SET(RESET.EXECUTE, 0);
        SET(ISTATE, 20);
      } else if (ON(RESET.ERROR)) {
        SET(RESET.EXECUTE, 0);
        SET(ERROR, 1);
        SET(ERRORID, b.RESET.ERRORID.value);
        fail_clamp(data__, 1000);
      }
      break;
    case 20:
      SET(OPERATIONMODECMD, b.IOPERATIONMODECMD.value);
      if (b.OPERATIONMODEFB.value == b.IOPERATIONMODECMD.value) SET(ISTATE, 30);
      break;
    case 30:
      SET(MOVEABS.EXECUTE, 1);
      SET(MOVEABS.POSITION, b.CLAMPPOS.value);
      if (ON(MOVEABS.DONE)) {
        SET(MOVEABS.EXECUTE, 0);
        SET(ISTATE, 40);
      } else if (failed(b.MOVEABS)) {
        take_failure(b, b.MOVEABS);
        SET(MOVEABS.EXECUTE, 0);
        fail_clamp(data__, 1003);
      }
      break;
    case 40: {
      const StopWait w = stop_wait(data__, kClampAlarmSlot, 1004);
      if (w == StopWait::kStopped) {
        SET(MOVESTOP.EXECUTE, 0);
        SET(MOVETORQUE.EXECUTE, 0);
        SET(ISTATE, 50);
      } else if (plc_given_up(w)) {
        fail_clamp(data__, 1004);
      }
      break;
    }
    case 50:
      SET(OPERATIONMODECMD, kTorqueMode);
      if (b.OPERATIONMODEFB.value == kTorqueMode) SET(ISTATE, 60);
      break;
    case 60:
      SET(MOVETORQUE.EXECUTE, 1);
      if (std::fabs(std::fabs(nc.ACTTORQUE) - b.TORQUE.value) < b.TORQUEINPOS.value &&
          std::fabs(nc.ACTPOS) > std::fabs(b.CLAMPPOS.value) + b.CLAMPINPOS.value &&
          std::fabs(nc.ACTVELO) <= kStandstillVelocity) {
        SET(BCMDFROM60, 1);
        SET(ISTATE, 100);
      } else if (failed(b.MOVETORQUE)) {  // the push failed (its alarm is the torque block's)
        take_failure(b, b.MOVETORQUE);
        end_clamp_early(b);
      }
      break;
    case 100:
      SET(MOVEABS.EXECUTE, 0);
      SET(MOVETORQUE.EXECUTE, 0);
      if (const StopWait w = stop_wait(data__, kClampAlarmSlot, 1005); plc_given_up(w)) {
        fail_clamp(data__, 1005);
      } else if (w == StopWait::kStopped && std::fabs(nc.ACTVELO) <= kStandstillVelocity) {
        SET(MOVESTOP.EXECUTE, 0);
        SET(ISTATE, 110);
      }
      break;
    case 110:
      SET(RESET.EXECUTE, 1);
      if (ON(RESET.DONE)) {
        SET(RESET.EXECUTE, 0);
        SET(ISTATE, 120);
      } else if (ON(RESET.ERROR)) {
        SET(ERROR, 1);
        SET(ERRORID, b.RESET.ERRORID.value);
        fail_clamp(data__, 1006);
      }
      break;
    case 120:
      SET(OPERATIONMODECMD, b.IOPERATIONMODECMD.value);
      if (b.OPERATIONMODEFB.value == b.IOPERATIONMODECMD.value) {
        if (ON(BCMDFROM60)) {
          // A push that ended early is no clamp done: only the torque window reached counts.
          const bool early = ON(ERROR) || ON(COMMANDABORTED);
          if (!early) {
            SET(CLAMPDONE, 1);
            general_axis_acknowledge(data__, 203 - 100);
          }
          SET(BCMDFROM60, 0);
          SET(ISTATE, 0);
        } else {
          SET(ISTATE, 130);
        }
      }
      break;
    case 130:
      SET(MOVEABS.EXECUTE, 1);
      SET(MOVEABS.POSITION, b.RELEASEPOS.value);
      if (ON(MOVEABS.DONE)) {
        SET(MOVEABS.EXECUTE, 0);
        SET(RELEASEDONE, 1);
        general_axis_acknowledge(data__, 204 - 100);
        SET(ISTATE, 0);
      } else if (failed(b.MOVEABS)) {
        take_failure(b, b.MOVEABS);
        fail_clamp(data__, 1007);
      }
      break;
    case kClampStop:
      SET(MOVEABS.EXECUTE, 0);
      if (const StopWait w = stop_wait(data__, kClampAlarmSlot, 1004); w == StopWait::kStopped)
        withdraw_clamp(b);
      else if (plc_given_up(w))
        fail_clamp(data__, 1004);
      break;
    default:
      break;
  }
  SET(BUSY, b.ISTATE.value != 0);
}

}  // namespace

void MC_AXISCONTROL_init__(MC_AXISCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->OPERATIONMODECMD, 8, retain);
  plc_init_member(data__->VER, 9143, retain);
  plc_init_member(data__->NIDIRECTION, 1, retain);
  plc_init_member(data__->IOPERATIONMODECMD, 8, retain);
  MC_POWER_init__(&data__->POWER, retain);
  MC_HOME_init__(&data__->HOME, retain);
  MC_JOG_init__(&data__->MOVEJOG, retain);
  MC_MOVEABSOLUTE_init__(&data__->MOVEABS, retain);
  MC_TORQUECONTROL_init__(&data__->MOVETORQUE, retain);
  MC_STOP_init__(&data__->MOVESTOP, retain);
  MC_RESET2_init__(&data__->RESET, retain);
  MC_RESET2_init__(&data__->RESET2, retain);
  for (R_TRIG* t : {&data__->HOMETRIG, &data__->SETZEROTRIG, &data__->UNHOMETRIG, &data__->ABSTRIG,
                    &data__->CLAMPTRIG, &data__->RELEASETRIG})
    R_TRIG_init__(t, retain);
  MC_AXISCONTROL_REFS(GENERALAXIS_BIND_REF)
}

void MC_AXISCONTROL_body__(MC_AXISCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  MC_AXISCONTROL& b = *data__;

  SET(POWER.ENABLE, b.BIAXISPOWEENABLE.value);
  SET(POWER.ENABLENEGATIVE, b.BIAXISPOWEENABLENEGATIVE.value);
  SET(POWER.ENABLEPOSITION, b.BIAXISPOWEENABLEPOSITION.value);
  general_axis_call(b.POWER, MC_POWER_body__, b.AXIS);

  general_axis_call(b.HOME, MC_HOME_body__, b.AXIS);
  homing(data__);

  SET(MOVEJOG.JOGFORWARD, b.BIAXISJOGFORWARDENABLE.value);
  SET(MOVEJOG.JOGBACKWARDS, b.BIAXISJOGBACKWARDENABLE.value);
  SET(MOVEJOG.MODE, b.NIAXISJOGMODE.value);
  general_axis_call(b.MOVEJOG, MC_JOG_body__, b.AXIS);

  SET(MOVEABS.ACCELERATION, b.DIACCELERATION.value);
  SET(MOVEABS.DECELERATION, b.DIDECELERATION.value);
  SET(MOVEABS.JERK, b.DIJERK.value);
  general_axis_call(b.MOVEABS, MC_MOVEABSOLUTE_body__, b.AXIS);
  absolute_move(data__);

  SET(MOVETORQUE.TORQUE, b.TORQUE.value);
  SET(MOVETORQUE.TORQUERAMP, b.TORQUERAMP.value);
  SET(MOVETORQUE.VELOCITY, b.DITORQUEVELOCITY.value);
  SET(MOVETORQUE.ACCELERATION, b.ACCELERATION.value);
  SET(MOVETORQUE.DECELERATION, b.DECELERATION.value);
  SET(MOVETORQUE.DIRECTION, b.NIDIRECTION.value);
  general_axis_call(b.MOVETORQUE, MC_TORQUECONTROL_body__, b.AXIS);

  clamp_and_release(data__);

  SET(MOVESTOP.DECELERATION, b.DECELERATION.value);
  SET(MOVESTOP.JERK, b.JERK.value);
  general_axis_call(b.MOVESTOP, MC_STOP_held_body__, b.AXIS);
  general_axis_call(b.RESET, MC_RESET2_body__, b.AXIS);
  const bool reset = reset_requested(data__);
  SET(RESET.EXECUTE, reset);

  if (reset) {
    SET(NRESETNUM, b.NRESETNUM.value + 1);
    SET(ISTATE, 0);
    SET(NOAXISHOMESTATE, 0);
    SET(NOAXISHOMESTATE0, 0);
    SET(NOAXISHOMESTATE1, 0);
    SET(NOAXISABSSTATE, 0);
    SET(BOAXISABSDONE, 0);
    SET(BOAXISHOMEDONE, 0);
    SET(CLAMPDONE, 0);
    SET(RELEASEDONE, 0);
    SET(BCMDFROM60, 0);
    SET(HOME.EXECUTE, 0);
    SET(MOVEABS.EXECUTE, 0);
    SET(MOVESTOP.EXECUTE, 0);
    SET(MOVETORQUE.EXECUTE, 0);
    SET(OPERATIONMODECMD, b.IOPERATIONMODECMD.value);
    for (int n = 201; n <= 204; ++n) general_axis_acknowledge(data__, n - 100);
  }
}

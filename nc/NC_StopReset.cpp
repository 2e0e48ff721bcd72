// Run-state check, stop and reset of an axis.
#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"
#include "nc/Plan_LookAhead.h"

namespace {

// These modes are brought to rest by NC_Follow_Stop instead of a planner stop.
bool FollowMode(int m) {
  return m == Mode_FollowIn || m == Mode_FollowOut || m == Mode_LeapFrog || m == Mode_Smooth || m == Mode_FrogSmooth;
}

// Tests the command type, not the mode: it tells the reset whether a coupling command has to be
// ended.
bool CouplingCmd(int type) {
  return type == AxisCmd_GearIn || type == AxisCmd_MultiMaster || type == AxisCmd_FlyingSaw || type == AxisCmd_CamIn;
}

// The parameter is stored as a double and truncated to the profile type used for the braking
// distance.
VEL_TYPE MoveType(int a) {
  const double t = NC_Para(a).dData[AxisMoveType];
  return static_cast<VEL_TYPE>(NC_TruncI32(t));
}

}  // namespace

// Later checks overwrite the result of earlier ones, so a coupling error outranks lag, then soft
// limits, direction enables and power. Feedback, power and coupling errors are latched in
// iErrorCode and come back on each call until it is cleared; the others are only returned and are
// judged afresh every time.
int NC_Check_RunState(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  const ManagePower_ctrl &pw = NC_Axis(a).Special[SpecialCmd_Power].Power;
  p.bErrorLevel = false;
  if (p.iErrorCode != 0) {
    p.bErrorLevel = true;
    return p.iErrorCode;
  }
  // Feedback that is no count is a drive fault, latched like one: the PLC sees it and every
  // command is refused until a reset finds the feedback good again.
  if (p.bFeedbackFault) {
    p.iErrorCode = MC_ERROR_OPERA_IN_ERROR;
    p.bErrorLevel = true;
    return MC_ERROR_OPERA_IN_ERROR;
  }
  int r = 0;
  // An axis at rest (no set velocity, no torque) meets neither the power, enable nor soft-limit
  // rules: only its lag and its coupling can give an error.
  if (!(p.fCurSetVel == 0.0 && p.iTorqueCmd == 0)) {
    double pos = p.fCurActPos + p.fDelta;
    // Judges the soft limits by where the axis would come to rest: at 495 with a braking distance
    // of 8, the position tested is 503, so a limit of 500 already trips.
    if (para.bData[StopInAdvance] && std::fabs(p.fCurSetVel) >= 1e-6) {
      const VEL_TYPE type = p.iCurMode == Mode_FollowIn ? T_CURVE : MoveType(a);
      const double dist = Plan_GetVe_With_Vel(type, p.fCurSetVel, p.fAccCmd_1, para.dData[AxisAcc],
                                              para.dData[AxisDcc], para.dData[AxisJerk]);
      // A NaN added to the position would make both limit comparisons false and silence the check,
      // so the actual position is used instead.
      if (std::isfinite(dist)) pos += dist;
    }
    // Velocity and torque may point opposite ways, for example +5 and -3. Both flags are then true
    // and both direction enables are required.
    const bool pos_motion = p.fCurSetVel > 0 || p.iTorqueCmd > 0;
    const bool neg_motion = p.fCurSetVel < 0 || p.iTorqueCmd < 0;
    if (!p.bPower && (p.fCurSetVel != 0 || p.iTorqueCmd != 0)) {
      p.iErrorCode = MC_ERROR_AXIS_NO_POWER;
      p.bErrorLevel = true;
      r = MC_ERROR_AXIS_NO_POWER;
    }
    if (!pw.EnablePositive && !p.bIgnorePowerStop && pos_motion) {
      p.bPowerPosWarn = true;
      p.bErrorLevel = true;
      r = MC_ERROR_POSITIVE_NO_ENABLE;
    }
    if (!pw.EnableNegative && !p.bIgnorePowerStop && neg_motion) {
      p.bPowerNegWarn = true;
      p.bErrorLevel = true;
      r = MC_ERROR_NEGATIVE_NO_ENABLE;
    }
    const double tol = para.dData[SoftLimitTolerance];
    // Only motion further outwards is an error, so an axis already beyond a limit can still be
    // driven back.
    if (pos > NC_GetMaxLimitPos(a) + tol && pos_motion) r = MC_ERROR_SOFTLIMIT_MAXIMUM;
    if (pos < NC_GetMinLimitPos(a) - tol && neg_motion) r = MC_ERROR_SOFTLIMIT_MINIMUM;
  }
  if (para.bData[PosLagMonitor] && std::fabs(p.fFollowError) > para.dData[MaxPosLagValue])
    r = MC_ERROR_FOLLOW_ERROR_TOO_LARGE;
  if (p.stCouple.AxisError != 0) {
    p.iErrorCode = p.stCouple.AxisError;
    r = p.stCouple.AxisError;
  }
  return r;
}

// Advances one step per call. Step 10 picks the stop by iCurMode_1; steps 20 to 50 wait for rest,
// and step 100 waits out a stop interrupted by an error.
void NC_StopControl_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  auto finish = [&] {
    NC_CurCmdFeedBack(a, 0);
    p.iCurMode = Mode_IDLE;
    p.iStopSwitchFlag = 0;
  };
  switch (p.iStopSwitchFlag) {
    case 10:
      if (FollowMode(p.iCurMode_1)) {
        p.iStopSwitchFlag = 30;
      } else if (p.iCurMode_1 == Mode_SelfTuning) {
        p.iStopSwitchFlag = 50;
      } else if (p.iCurMode_1 == Mode_Torque) {
        // Clears isStop and starts the ramp to zero, so step 40 cannot see an old result. With a
        // torque of 5, a ramp of 100 per second and a 0.001 s period, this takes about 50 cycles.
        NC_Torque_Stop(a, &p.stTorque);
        p.iStopSwitchFlag = 40;
      } else {
        // The superimposed planner is stopped as well, since its motion adds to the main one; step
        // 20 waits for both.
        NC_Plan_Stop(&p.stPlan, p.stMove.fDcc, p.stMove.fJerk);
        NC_Plan_Stop(&p.stSuperPlan, p.stMove.fDcc, p.stMove.fJerk);
        p.iStopSwitchFlag = 20;
      }
      break;
    case 20:
    case 30:
    case 40:
    case 50: {
      bool rest = false;
      // Done at rest: the planners' stop over, and the set velocity where they left it (no
      // slew still braking what they dropped).
      if (p.iStopSwitchFlag == 20) rest = p.stPlan.done && p.stSuperPlan.done && !p.bSlewLimited;
      if (p.iStopSwitchFlag == 30) rest = NC_Follow_Stop(a);
      if (p.iStopSwitchFlag == 40) rest = p.stTorque.isStop;
      if (p.iStopSwitchFlag == 50) rest = NC_SelfTuning_Stop(a) != 0;
      // Rest is tested before the error, so a stop that completes in the same cycle an error
      // appears still finishes normally.
      if (rest) {
        finish();
      } else if (p.iErrorBuf != 0) {
        p.iErrorBuf_1 = p.iErrorBuf;
        p.iStopSwitchFlag = 100;
      }
      break;
    }
    case 100:
      // NC_StopOnError now does the braking, so this step only waits until every activity has been
      // dropped and the slew has ended.
      if (!p.stTorque.active && !p.stFollow.active && !p.stPlan.active && !p.stSuperPlan.active &&
          !p.bSlewLimited)
        finish();
      break;
    default:
      break;
  }
}

// Runs one step per call: 1, 5, optionally 10 for a drive reset, 20, then 30 unless the axis is
// interpolating.
void NC_Reset_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  switch (p.iResetSwitchFlag) {
    case 1:
      p.iResetType = 1;
      // A coupling the reset ends (a channel reset of a geared axis) gives up its velocity
      // and its command.
      if (CouplingCmd(p.stMove.iCmdType)) NC_CoupleCmdEnd(a, MC_ERROR_COMMANDABORT);
      p.stCouple.fCalVel = 0.0;
      p.iResetSwitchFlag = 5;
      break;
    case 5:
      // All sources of motion are dropped before the drives are reset.
      MQ_Move_Reset(&p.stPlan);
      MQ_Move_Reset(&p.stSuperPlan);
      NC_Torque_Reset(a, &p.stTorque);
      NC_Follow_Reset(a);
      NC_Output_Reset(a);
      NC_GantryResetSlaveDrives(a);
      if (NC_GetDriveIsFault(a)) p.bDriveReset = true;
      p.iResetSwitchFlag = (NC_GetDriveIsFault(a) || NC_GantrySlaveDriveReset(a)) ? 10 : 20;
      break;
    case 10:
      if (!p.bDriveReset && !NC_GantrySlaveDriveReset(a)) p.iResetSwitchFlag = 20;
      break;
    case 20:
      // The step repeats until the coupling error is cleared. Zeroing iErrorCode earlier would be
      // undone by NC_Check_RunState, which latches stCouple.AxisError again.
      if (NC_CoupleError_Reset(a)) {
        p.bPowerNegWarn = false;
        p.bPowerPosWarn = false;
        p.iErrorCode = 0;
        p.bGantryReset = true;
        if (p.bItpMode) {
          p.iCurMode = Mode_IDLE;
          p.iResetSwitchFlag = 0;
        } else {
          p.iResetSwitchFlag = 30;
        }
      }
      break;
    case 30:
      // The reset ends even if a fault remains; the feedback tells the outcome, with the axis's
      // own drive or feedback fault ahead of a gantry slave's.
      NC_CurCmdFeedBack(a, NC_GetDriveIsFault(a) || p.bFeedbackFault ? MC_ERROR_OPERA_IN_ERROR
                           : NC_GantrySlaveDriveFault(a) ? MC_ERROR_GANTRY_SLAVE_DRIVEINERROR
                                                         : 0);
      p.iCurMode = Mode_IDLE;
      p.iResetSwitchFlag = 0;
      break;
    default:
      break;
  }
}

// Only reports the abort and returns true if the mode was one of these; the caller still has to
// deal with iCurMode and the motion.
bool NC_AbortCurCmd(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  switch (p.iCurMode) {
    case Mode_Stop:
    case Mode_Calibration:
    case Mode_SelfTuning:
    case Mode_RTCalibration:
      NC_CurCmdFeedBack(a, MC_ERROR_COMMANDABORT);
      return true;
    case Mode_Home:
      NC_CurCmdFeedBack(a, MC_ERROR_COMMANDABORT);
      // An interrupted homing leaves no valid reference, so NC_UpdateNcToPlc stops applying the
      // software limits.
      p.iHomeFlag = 0;
      p.bIgnorePowerStop = false;
      return true;
    default:
      return false;
  }
}

void NC_Reset_MoveQueue(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  MC_Axis_data_t &ax = NC_Axis(a);
  nc_ring::abort_pending(ax.BufQueue);
  p.iBufStartSlot = -1;
  const int32_t form_wd = nc_ring::load_acquire(ax.FormQueue.WdIdx);
  // Setting the read index to the write index empties the queue: with read 1 and write 3, both
  // become 3. An index out of range is not copied.
  if (nc_ring::in_range<PROFILE_FORM_QUEUE_NUM>(form_wd)) nc_ring::store_release(ax.FormQueue.RdIdx, form_wd);
  p.iBufSwitchFlag = 0;
  NC_Reset_SuperQueue(a);
}

void NC_Reset_SuperQueue(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  nc_ring::abort_pending(NC_Axis(a).SuperQueue);
  p.iSuperSwitchFlag = 0;
  // Without this, a new entry with the same slot and iBufidx would look already started to
  // NC_HandleSuperQueue and, with the step at 0, never run.
  p.iSuperStartSlot = -1;
  p.bSuperimposeding = false;
}

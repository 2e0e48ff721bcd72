// Status publication: each axis's state, positions and warnings into the NC record and
// onto its pins, at the end of its cycle.
#include "nc/NC_Kernel.h"

namespace {

// The tests run from highest priority to lowest and the first match wins, so their order is part
// of the rule. A geared or cammed axis with an error code still shows synchronised motion, while a
// homing or stopping axis with one shows error stop. Both callers keep the previous state on -1.
int AxisStateRule(const NC_private_axis_t &p) {
  if (p.bItpMode) return MC_Axis_Interpolation;
  const int m = p.iCurMode;
  if (m == Mode_Reset) return MC_Axis_Reset;
  if (m == Mode_GearIn || m == Mode_GearInMulti || m == Mode_CamIn) return MC_Axis_SynchronizedMotion;
  if (p.iErrorCode != 0) return MC_Axis_ErrorStop;
  if (!p.bPower) return MC_Axis_Disabled;
  // NC_StopOnError sets bStopping while it brakes the axis, so the axis shows as stopping even
  // when its mode is already idle.
  if (m == Mode_Stop || p.bStopping) return MC_Axis_Stopping;
  if (m == Mode_Home) return MC_Axis_Homing;
  if (m == Mode_FollowIn || m == Mode_FollowOut || m == Mode_Smooth || m == Mode_FrogSmooth || m == Mode_LeapFrog)
    return MC_Axis_Following;
  if (m == Mode_RTCalibration || m == Mode_Calibration) return MC_Axis_Calibration;
  if (m == Mode_SelfTuning) return MC_Axis_SelfTuning;
  if (m == Mode_ProfilePos || m == Mode_Halt || m == Mode_Absolute || m == Mode_Additive || m == Mode_Relative)
    return MC_Axis_DiscreteMotion;
  if (m == Mode_CoupleVel || m == Mode_Velocity || m == Mode_Torque || m == Mode_ContAbs || m == Mode_ContRel ||
      m == Mode_ProfileVel || m == Mode_ProfileAcc)
    return MC_Axis_ContinousMotion;
  // Reached only when no mode above has matched: a superimposed move on an idle axis counts as
  // discrete motion. This test has to stay ahead of the idle rule, which would otherwise report
  // standstill.
  if (p.bSuperimposeding) return MC_Axis_DiscreteMotion;
  if (m == Mode_IDLE) return MC_Axis_StandStill;
  return -1;  // no rule: the state is kept
}

// Positions, velocities, acceleration and jerk (both forms); returns the acceleration and
// jerk so the full form can put them on the pins.
void PublishMotion(int a, double *acc_out, double *jerk_out) {
  NC_private_axis_t &p = NC_Priv(a);
  MC_NcToPlc &st = NC_Axis(a).NcToPlc;
  const double T = g_NC.ServoPeriod;
  st.dState[NTP_ActPos] = p.fCurActPos + p.fDelta;
  st.dState[NTP_ActVelo] = p.fCurActVel;
  st.dState[NTP_SetPos] = p.fCurSetPos + p.fDelta;
  st.dState[NTP_SetVelo] = p.fCurSetVel;
  // Backward difference over one servo period: with T = 0.001, a set velocity going from 10 to
  // 10.5 gives 500. If 400 was stored the cycle before, the jerk below becomes 100000.
  const double acc = (p.fCurSetVel - p.fVelCmd_1) / T;
  st.dState[NTP_SetAcc] = acc;
  st.iState[NTP_AxisId] = a;
  const double jerk = (acc - p.fAccCmd_1) / T;
  st.dState[NTP_SetJerk] = jerk;
  // The history moves on only after both differences are taken. A second call for the same axis in
  // one cycle would see no velocity change and publish an acceleration of 0. NC_Check_RunState
  // reads fAccCmd_1 too, for its braking distance.
  p.fVelCmd_1 = p.fCurSetVel;
  p.fAccCmd_1 = acc;
  *acc_out = acc;
  *jerk_out = jerk;
}

}  // namespace

// Applies the state rule without publishing: neither NcToPlc nor the pins are touched.
void NC_RefreshAxisState(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const int state = AxisStateRule(p);
  if (state >= 0) p.iAxisState = state;
}

// The caller dictates the state here, so AxisStateRule is not consulted and p.iAxisState stays as
// it was.
void NC_UpdateSpecialAxis(int a, int state) {
  NC_private_axis_t &p = NC_Priv(a);
  MC_NcToPlc &st = NC_Axis(a).NcToPlc;
  const NC_Pin_axis_t &pin = g_NC.pin->Pin[a];
  st.iState[NTP_AxisState] = state;
  st.dState[NTP_PosLag] = p.fFollowError;
  st.dState[NTP_GantryError] = p.iGantryErrRecord * NC_Para(a).dData[AxisOutPutScale];
  const uint32_t drive_status = *pin.uDriveStatus;
  st.iState[NTP_DriveState] = static_cast<int32_t>(drive_status);
  // Bit 3 of the status word is the error flag: 0x0218 sets it, 0x0237 does not.
  st.bState[NTP_DriveError] = (drive_status & 0x8u) != 0;
  st.iState[NTP_AxisId] = a;
  st.iState[NTP_DriveErrorCode] = static_cast<int32_t>(*pin.uDriveErrorCode);
  st.dState[NTP_ActTorque] = Pin_GetActTorque(a);
  // An encoder axis fails only on its feedback; its error stops the couplings on it.
  if (state == MC_Axis_EncoderAxis) {
    st.iState[NTP_ErrorCode] = p.iErrorCode;
    NC_WritePin(p.stOutPins, OutPin_AxisError, pin.uAxisErrorID, static_cast<uint32_t>(p.iErrorCode));
  }
  // Both results are dropped here, but the call is still needed to fill the motion fields and
  // advance the velocity and acceleration history.
  double acc, jerk;
  PublishMotion(a, &acc, &jerk);
}

void NC_UpdateNcToPlc(int a) {
  // The type is a double compared exactly; values other than 1 and 3 take the full form below.
  const double type = NC_Para(a).dData[AxisType];
  if (type == 1.0) return NC_UpdateSpecialAxis(a, MC_Axis_EncoderAxis);
  if (type == 3.0) return NC_UpdateSpecialAxis(a, MC_Axis_GantrySlave);

  NC_private_axis_t &p = NC_Priv(a);
  MC_NcToPlc &st = NC_Axis(a).NcToPlc;
  const MC_Axis_para &para = NC_Para(a);
  const NC_Pin_axis_t &pin = g_NC.pin->Pin[a];

  double acc, jerk;
  PublishMotion(a, &acc, &jerk);
  st.dState[NTP_TargetPos] = p.fTargetPos;
  st.iState[NTP_Curmode] = p.iCurMode;
  const uint32_t drive_status = *pin.uDriveStatus;
  st.iState[NTP_DriveState] = static_cast<int32_t>(drive_status);
  st.iState[NTP_ErrorCode] = p.iErrorCode;

  const int state = AxisStateRule(p);
  if (state >= 0) p.iAxisState = state;
  st.iState[NTP_AxisState] = p.iAxisState;

  st.bState[NTP_PowerPosWarn] = p.bPowerPosWarn;
  st.bState[NTP_PowerNegWarn] = p.bPowerNegWarn;
  st.iState[NTP_HomingState] = NC_UpdateHomeState(a);

  st.dState[NTP_SetTorque] = p.iTorqueCmd;
  st.dState[NTP_ActTorque] = Pin_GetActTorque(a);
  st.dState[NTP_PosLag] = p.fFollowError;
  st.bState[NTP_DriveError] = (drive_status & 0x8u) != 0;
  st.dState[NTP_GantryError] = 0.0;

  st.iState[NTP_DriveErrorCode] = static_cast<int32_t>(*pin.uDriveErrorCode);
  st.iState[NTP_HeightCap] = Pin_GetHeightCap(a);
  st.dState[NTP_ActHeight] = p.fCurActH;
  st.bState[NTP_HeightWarn] = NC_GetH_Warn(a);

  const double x = p.fCurActPos + p.fDelta;
  const bool homed = p.iHomeFlag == 1;
  // A software limit counts only when it is enabled and the axis is homed. Otherwise a bound of
  // 1e20 puts it out of reach, so the comparisons below need no special case.
  const double upper = (para.bData[EnableLimitPos] && homed) ? para.dData[SWLimitPos] : 1e20;
  const double lower = (para.bData[EnableLimitNeg] && homed) ? para.dData[SWLimitNeg] : -1e20;
  const double tol = para.dData[SoftLimitTolerance];
  // The warning starts at the limit plus the tolerance: with a limit of 500 and a tolerance of
  // 0.5, at 500.5. It uses the actual position, whereas NC_Check_RunState may add the braking
  // distance and so report earlier.
  if (x >= upper + tol) {
    st.bState[NTP_PosSoftWarn] = 1;
    st.bState[NTP_NegSoftWarn] = 0;
  } else {
    st.bState[NTP_PosSoftWarn] = 0;
    st.bState[NTP_NegSoftWarn] = x <= lower - tol;
  }
  const double lag = p.fFollowError < 0 ? -p.fFollowError : p.fFollowError;
  st.bState[NTP_PosLagWarn] = para.bData[PosLagMonitor] && lag > para.dData[MaxPosLagValue];

  NC_WritePin(p.stOutPins, OutPin_FollowInplace, pin.boFollowInplace, p.stFollow.inplace);
  NC_WritePin(p.stOutPins, OutPin_AxisError, pin.uAxisErrorID, static_cast<uint32_t>(p.iErrorCode));
  NC_WritePin(p.stOutPins, OutPin_AxisState, pin.uAxisState, static_cast<uint32_t>(st.iState[NTP_AxisState]));
  NC_WritePin(p.stOutPins, OutPin_AxisMode, pin.uAxisMode, static_cast<uint32_t>(p.iCurMode));
  // The position pins carry values without fDelta, unlike the positions in NcToPlc.
  NC_WritePin(p.stOutPins, OutPin_JointPosCmd, pin.fJointPosCmd, p.fCurSetPos);
  NC_WritePin(p.stOutPins, OutPin_JointPosFb, pin.fJointPosFb, p.fCurActPos);
  NC_WritePin(p.stOutPins, OutPin_JointVelCmd, pin.fJointVelCmd, p.fCurSetVel);
  // Acceleration and jerk come from PublishMotion because the history it has already advanced can
  // no longer yield them.
  NC_WritePin(p.stOutPins, OutPin_JointAccCmd, pin.fJointAccCmd, acc);
  NC_WritePin(p.stOutPins, OutPin_JointJerkCmd, pin.fJointJerkCmd, jerk);
  NC_WritePin(p.stOutPins, OutPin_JointVelFb, pin.fJointVelFb, p.fCurActVel);
  NC_WritePin(p.stOutPins, OutPin_JointTargetPos, pin.fJointTargetPos, p.fTargetPos);
  NC_WritePin(p.stOutPins, OutPin_JointFollowError, pin.fJointFollowError, p.fFollowError);
  NC_WritePin(p.stOutPins, OutPin_JointHeightFb, pin.fJointHeightFb, p.fCurActH);
}

// Position feedback and set-point output stage of an axis.
#include <cmath>

#include "nc/NC_Kernel.h"

namespace {

constexpr double kCounterRange = 4294967296.0;  // 2^32: one wrap of the drive's counter
constexpr int64_t kHalfRange = 2147483648LL;    // 2^31

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The drive counts in the direction EncoderDir gives: the feedback is read with this
// sign, and commands go out with the same sign, so a drive sees its own frame both ways.
double DriveSign(int a) { return NC_Para(a).bData[EncoderDir] ? 1.0 : -1.0; }

}  // namespace

void NC_CountCycle(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const int64_t r = Pin_GetMotorPosFb(a);
  // A reading at the ends of the 64-bit range (a clamped absurd value) must not overflow
  // the difference: beyond it the jump is far more than half a wrap either way.
  int64_t d;
  if (__builtin_sub_overflow(r, p.iLastMotorPosFb, &d)) d = r < 0 ? INT64_MIN : INT64_MAX;
  if (d > kHalfRange)
    p.iMotorCycle -= 1;
  else if (d < -kHalfRange)
    p.iMotorCycle += 1;
  p.iLastMotorPosFb = r;
}

double NC_PosFbCycle(int a) {
  const NC_private_axis_t &p = NC_Priv(a);
  const double r = static_cast<double>(Pin_GetMotorPosFb(a));
  return (r + p.iMotorCycle * kCounterRange - p.fZeroMotorPosFb - p.fMotorOffset) *
         NC_Para(a).dData[AxisOutPutScale];
}

double VelCmd_Step(int a) {
  const MC_Axis_para &para = NC_Para(a);
  // The larger of the two limits that are set; with neither set the velocity is not limited.
  double acc = 0.0;
  if (NC_LimitSet(para.dData[AxisAcc])) acc = para.dData[AxisAcc];
  if (NC_LimitSet(para.dData[AxisDcc]) && para.dData[AxisDcc] > acc) acc = para.dData[AxisDcc];
  return acc * 5.0 * g_NC.ServoPeriod;
}

double VelCmd_Limit(double lim, double *slew, double v) {
  if (!NC_LimitSet(lim)) {
    *slew = v;
    return *slew;
  }
  *slew += Clamp(v - *slew, -lim, lim);
  return *slew;
}

void VelComp_Reset(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  if (p.iVelAdjustMode != 0) {
    p.fSmithPos = 0.0;
    delayctrl_init(&p.stPoscmd_n, 0.0);
  } else {
    delayctrl_init(&p.stPoscmd_n, p.fCurSetPos);
  }
}

void NC_Output_Reset(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  p.fCurSetVel = 0.0;
  p.fCurSetVel_1 = 0.0;
  p.fVelComp_1 = 0.0;
  p.fSlewLag = 0.0;
  p.bSlewLimited = false;
  p.fCurSetPos = p.fCurActPos;
  VelComp_Reset(a);
}

void NC_Output_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  const NC_Pin_axis_t &pin = g_NC.pin->Pin[a];
  const double T = g_NC.ServoPeriod;
  const double scale = para.dData[AxisOutPutScale];

  // 1. additive velocity
  const ManageVelAdditive_ctrl &add = NC_Axis(a).Special[SpecialCmd_VelAddi].VelAdditive;
  p.fAdditiveVel = 0.0;
  if (add.Enable) {
    if (add.AdditiveMode == MC_Additive_Vel)
      p.fAdditiveVel = add.Velocity;
    else if (add.AdditiveMode == MC_Additive_Pos)
      p.fAdditiveVel = add.Distance / T;
    if (!std::isfinite(p.fAdditiveVel)) p.fAdditiveVel = 0.0;
  }

  // 2. absolute-encoder offset: set and actual position move together
  const double abs_offset = para.dData[MotorAbsoluteOffset];
  if (para.bData[EncoderType]) {
    if (abs_offset != p.fAbsOffset_1) {
      const double shift = p.fAbsOffset_1 - abs_offset;
      p.fCurSetPos += shift;
      p.fMotorOffset = abs_offset / scale;
      p.fCurActPos += shift;
      p.fCurActPos_1 = p.fCurActPos;
      VelComp_Reset(a);
    }
    p.fAbsOffset_1 = abs_offset;
  } else if (p.bEncoderType_1) {
    p.fCurSetPos += p.fAbsOffset_1;
    p.fCurActPos += p.fAbsOffset_1;
    p.fCurActPos_1 = p.fCurActPos;
    VelComp_Reset(a);
    p.fMotorOffset = 0.0;
    p.fAbsOffset_1 = 0.0;
  }
  p.bEncoderType_1 = para.bData[EncoderType] != 0;

  // 3. set velocity
  double v = p.fPlanVelCmd;
  v += p.stFollow.v_out;
  v += p.stCouple.fCalVel;
  v += p.fAdditiveVel;
  v += p.fItpVelCmd;
  const double step = VelCmd_Step(a);
  p.fCurSetVel = VelCmd_Limit(step, &p.fCurSetVel_1, v);
  // What the limit held back is set position the motion sources did not get.
  const double held = v - p.fCurSetVel;
  p.bSlewLimited = std::fabs(held) > 1e-9;
  if (p.bPower && p.iCurMode != Mode_Torque) p.fSlewLag += held * T;

  // 4. drive set-points
  const double sign = DriveSign(a);
  if (p.bPower) {
    // Power comes on: the set position starts from where the axis is in this cycle (the
    // scale or the offsets may have changed since the set position last followed it).
    if (!p.bOutputPowered) {
      p.fCurSetPos = p.fCurActPos;
      VelComp_Reset(a);
    }
    if (p.iCurMode == Mode_Torque)
      p.fCurSetPos = p.fCurActPos;
    else
      p.fCurSetPos += p.fCurSetVel * T;
    // The count in the axis's frame, wrapped, then turned into the drive's frame and wrapped
    // again, so the pin always holds a value of the drive's 32-bit counter.
    const long long c = PM_OverFlow(NC_TruncI64(p.fCurSetPos / scale + p.fZeroMotorPosFb + p.fMotorOffset));
    *pin.fMotorPosCmd = static_cast<double>(sign < 0 ? PM_OverFlow(-c) : c);

    const double d = p.stPoscmd_n.output - p.fCurActPos;
    double corr = p.iVelAdjustMode == 0 ? d / T : d + p.fCurSetPos - p.fSmithPos;
    corr *= para.dData[VelocityFeedForward];
    double w;
    if (p.iCurMode == Mode_SelfTuning) {
      w = p.fCurSetVel;
    } else {
      const double vmax = para.dData[AxisVeloMax];
      w = p.fCurSetVel + Clamp(corr, -10.0, 10.0);
      if (NC_LimitSet(vmax)) w = Clamp(w, -vmax, vmax);
    }
    w = VelCmd_Limit(step, &p.fVelComp_1, w);
    if (p.iVelAdjustMode == 1) p.fSmithPos += w * T;
    NC_WritePin(p.stOutPins, OutPin_MotorVelCmd, pin.fMotorVelCmd, sign * w / scale * para.dData[VelocityScaleFactor]);
    NC_WritePin(p.stOutPins, OutPin_MotorTorqueCmd, pin.sMotorTorqueCmd, static_cast<int32_t>(p.iTorqueCmd));
  } else {
    // The set-points follow the drive while it is out of operation: when it comes back the
    // set velocity starts from rest at the actual position.
    p.fCurSetPos = p.fCurActPos;
    p.fSmithPos = 0.0;
    p.fCurSetVel_1 = 0.0;
    p.fVelComp_1 = 0.0;
    // While the feedback is no number the last good reading stands in for it.
    const int64_t r = p.bFeedbackFault ? p.iLastMotorPosFb : Pin_GetMotorPosFb(a);
    Pin_SetMotorPosMirror(a, r);
    NC_WritePin(p.stOutPins, OutPin_MotorVelCmd, pin.fMotorVelCmd, 0.0);
    NC_WritePin(p.stOutPins, OutPin_MotorTorqueCmd, pin.sMotorTorqueCmd, 0);
  }

  p.bOutputPowered = p.bPower;

  // 5.-7. following error, run state, gantry
  p.fFollowError = p.fCurSetPos - p.fCurActPos;
  p.iErrorBuf = NC_Check_RunState(a);
  NC_GantryMaster_Module(a);

  // 8. velocity-correction mode
  p.iVelAdjustMode = NC_TruncI32(para.dData[VelAdjustMode]);
  if (p.iVelAdjustMode != p.iVelAdjustMode_1) VelComp_Reset(a);
  p.iVelAdjustMode_1 = p.iVelAdjustMode;

  // 9. delay line of the position model
  p.stPoscmd_n.backlen = para.dData[DelayPeriod_cf];
  p.stPoscmd_n.input = p.iVelAdjustMode == 0 ? p.fCurSetPos : p.fSmithPos;
  delayctrl_runcycle(&p.stPoscmd_n);
}

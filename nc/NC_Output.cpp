// Position feedback and set-point output stage of an axis.
#include <cmath>

#include "nc/NC_Kernel.h"

namespace {

constexpr double kCounterRange = 4294967296.0;  // 2^32: one wrap of the drive's counter
constexpr int64_t kHalfRange = 2147483648LL;    // 2^31
// A coupled velocity may meet the velocity limit to within rounding.
constexpr double kLimitSlack = 1.0 + 1e-9;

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
  // The larger of the two limits that are set; with neither set the velocity is not limited. A
  // limit no move could be planned with (1e-300) limits nothing either: it would hold the set
  // velocity where it is, and no stop could brake it.
  double acc = 0.0;
  if (Plan_AccUsable(para.dData[AxisAcc])) acc = para.dData[AxisAcc];
  if (Plan_AccUsable(para.dData[AxisDcc]) && para.dData[AxisDcc] > acc) acc = para.dData[AxisDcc];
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

namespace {

// Velocity of the motion sources, each source that is no number dropped (a planner or the
// following reset, a coupled, additive or path velocity taken as 0): the axis fails and brakes
// from its last set velocity, which was a number. Only reached when the sum is no number.
__attribute__((noinline, cold)) double FiniteSourceVelocity(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_LatchError(a, MC_ERROR_PARAMETER_NOT_CORRECT);
  if (!std::isfinite(p.stPlan.v_out)) MQ_Move_Reset(&p.stPlan);
  if (!std::isfinite(p.stSuperPlan.v_out)) MQ_Move_Reset(&p.stSuperPlan);
  p.fPlanVelCmd = p.stPlan.v_out + p.stSuperPlan.v_out;
  if (!std::isfinite(p.stFollow.v_out)) NC_Follow_Reset(a);
  if (!std::isfinite(p.stCouple.fCalVel)) p.stCouple.fCalVel = p.stCouple.fCalVel_1 = 0.0;
  if (!std::isfinite(p.fItpVelCmd)) p.fItpVelCmd = 0.0;
  const double v = p.fPlanVelCmd + p.stFollow.v_out + p.stCouple.fCalVel + p.fAdditiveVel + p.fItpVelCmd;
  return std::isfinite(v) ? v : 0.0;
}

// The set velocity beyond the axis's velocity limit: a coupled or additive velocity beyond it, or
// motion sources that add up beyond it (a superimposed move on a main move at the limit). The axis
// fails, and the set velocity and those sources are held to the limit while the axis brakes (and
// a coupling brings its masters to rest). On an axis a channel moves, sources within the limit are
// held to it without an axis error: what is held back shows as slew-limited, and the channel fails
// its path with its own error. The self-tuning's strokes (at their own velocity, which the axis's
// limit does not bound) pass.
__attribute__((noinline, cold)) void SetVelBeyondLimit(int a, double vmax) {
  NC_private_axis_t &p = NC_Priv(a);
  const double vlim = vmax * kLimitSlack;
  const bool external = std::fabs(p.stCouple.fCalVel) > vlim || std::fabs(p.fAdditiveVel) > vlim;
  if (!external && p.bItpMode) {
    p.fCurSetVel = p.fCurSetVel_1 = Clamp(p.fCurSetVel, -vmax, vmax);
    return;
  }
  if (!external && p.iCurMode == Mode_SelfTuning) return;
  NC_LatchError(a, MC_ERROR_PROFILE_BEYOND_MAX_VEL);
  p.stCouple.fCalVel = Clamp(p.stCouple.fCalVel, -vmax, vmax);
  p.fAdditiveVel = Clamp(p.fAdditiveVel, -vmax, vmax);
  p.fCurSetVel = p.fCurSetVel_1 = Clamp(p.fCurSetVel, -vmax, vmax);
}

// The set position `next` of this cycle, or its motor count, is no number: the axis fails, the set
// position stays at its last number and the drive at its last count.
__attribute__((noinline, cold)) void SetPosNoNumber(int a, double next) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_LatchError(a, MC_ERROR_PARAMETER_NOT_CORRECT);
  if (std::isfinite(next))
    p.fCurSetPos = next;
  else if (!std::isfinite(p.fCurSetPos))
    p.fCurSetPos = p.fCurActPos;
}

}  // namespace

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

  // 2. absolute-encoder offset: set and actual position move together. An offset that is no
  // number, or one the scale cannot turn into counts, is not taken (yet).
  const double abs_offset = para.dData[MotorAbsoluteOffset];
  if (para.bData[EncoderType]) {
    if (abs_offset != p.fAbsOffset_1 && std::isfinite(abs_offset) && NC_LimitSet(scale)) {
      const double shift = p.fAbsOffset_1 - abs_offset;
      p.fCurSetPos += shift;
      p.fMotorOffset = abs_offset / scale;
      p.fCurActPos += shift;
      p.fCurActPos_1 = p.fCurActPos;
      VelComp_Reset(a);
      p.fAbsOffset_1 = abs_offset;
    }
  } else if (p.bEncoderType_1) {
    p.fCurSetPos += p.fAbsOffset_1;
    p.fCurActPos += p.fAbsOffset_1;
    p.fCurActPos_1 = p.fCurActPos;
    VelComp_Reset(a);
    p.fMotorOffset = 0.0;
    p.fAbsOffset_1 = 0.0;
  }
  p.bEncoderType_1 = para.bData[EncoderType] != 0;

  // 3. set velocity. A velocity that is no number, or a set velocity beyond the axis's limit,
  // fails the axis (the sources are dropped, or held to the limit). A limit of 0 or one that
  // is no number is no limit.
  const double vmax = para.dData[AxisVeloMax];
  double v = p.fPlanVelCmd;
  v += p.stFollow.v_out;
  v += p.stCouple.fCalVel;
  v += p.fAdditiveVel;
  v += p.fItpVelCmd;
  if (!std::isfinite(v)) v = FiniteSourceVelocity(a);
  const double step = VelCmd_Step(a);
  p.fCurSetVel = VelCmd_Limit(step, &p.fCurSetVel_1, v);
  // A coupled velocity is judged before the slew, which would hide a master's jump.
  if (NC_LimitSet(vmax) &&
      !(std::fabs(p.fCurSetVel) <= vmax * kLimitSlack && std::fabs(p.stCouple.fCalVel) <= vmax * kLimitSlack))
    SetVelBeyondLimit(a, vmax);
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
    const double next = p.iCurMode == Mode_Torque ? p.fCurActPos : p.fCurSetPos + p.fCurSetVel * T;
    // The count in the axis's frame, wrapped, then turned into the drive's frame and wrapped
    // again, so the pin always holds a value of the drive's 32-bit counter. (A set position
    // that is no number gives a count that is none.)
    const double count = next / scale + p.fZeroMotorPosFb + p.fMotorOffset;
    if (std::isfinite(count)) {
      p.fCurSetPos = next;
      const long long c = PM_OverFlow(NC_TruncI64(count));
      *pin.fMotorPosCmd = static_cast<double>(sign < 0 ? PM_OverFlow(-c) : c);
    } else {
      SetPosNoNumber(a, next);
    }

    const double d = p.stPoscmd_n.output - p.fCurActPos;
    double corr = p.iVelAdjustMode == 0 ? d / T : d + p.fCurSetPos - p.fSmithPos;
    corr *= para.dData[VelocityFeedForward];
    // A correction that is no number (a gain that is none) corrects nothing.
    if (!std::isfinite(corr)) corr = 0.0;
    double w;
    if (p.iCurMode == Mode_SelfTuning) {
      w = p.fCurSetVel;
    } else {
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

  // 9. delay line of the position model; only a powered axis uses it, and it is filled anew when
  // power comes on.
  if (!p.bPower) return;
  p.stPoscmd_n.backlen = para.dData[DelayPeriod_cf];
  p.stPoscmd_n.input = p.iVelAdjustMode == 0 ? p.fCurSetPos : p.fSmithPos;
  delayctrl_runcycle(&p.stPoscmd_n);
}

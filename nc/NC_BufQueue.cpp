// Buffered moves: which entry of the buffered ring is current (buffer modes), starting
// it once the previous activity is at rest, supervising it and answering it.
#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"
#include "nc/Plan_LookAhead.h"

namespace {

constexpr int N = AXIS_BUF_QUEUE_NUM;
// A position move is at its target when the set position is this close to the planned one.
constexpr double kAtTarget = 1e-6;

enum BufState {
  Buf_Idle = 0,
  Buf_Start = 10,
  Buf_Wait = 11,
  Buf_Torque = 20,
  Buf_Profile = 30,
  Buf_Continuous = 40,
  Buf_FollowIn = 50,
  Buf_FollowOut = 51,
  Buf_Velocity = 60,
  Buf_Position = 70,
};

bool FollowMode(int m) {
  return m == Mode_FollowIn || m == Mode_FollowOut || m == Mode_LeapFrog || m == Mode_Smooth || m == Mode_FrogSmooth;
}

// Modes that an immediate command owns (reset, stop, homing, couplings, calibration,
// self-tuning); the buffered ring never sets them.
bool CommandMode(int m) {
  return m == Mode_Reset || m == Mode_Stop || m == Mode_Home || m == Mode_GearIn || m == Mode_GearInMulti ||
         m == Mode_CamIn || m == Mode_Calibration || m == Mode_SelfTuning || m == Mode_CoupleVel ||
         m == Mode_RTCalibration;
}

// Modes in which the main planner carries a buffered move.
bool PlannerMode(int m) {
  return m == Mode_Absolute || m == Mode_Relative || m == Mode_Additive || m == Mode_Halt || m == Mode_Velocity ||
         m == Mode_ContAbs || m == Mode_ContRel;
}

bool Finite(double x) { return std::isfinite(x); }

VEL_TYPE MoveType(int a) { return static_cast<VEL_TYPE>(NC_TruncI32(NC_Para(a).dData[AxisMoveType])); }

// v within AxisVeloMax, when that is set.
double WithinVeloMax(int a, double v) {
  const double vmax = NC_Para(a).dData[AxisVeloMax];
  return NC_LimitSet(vmax) && !(v <= vmax) ? vmax : v;
}

// Velocity of a manual move: the command's when it gives one within AxisVeloMax, else the
// axis's manual velocity parameter `which`.
double ManualVel(int a, double v, int which) {
  if (NC_LimitSet(v) && WithinVeloMax(a, v) == v) return v;
  return WithinVeloMax(a, NC_Para(a).dData[which]);
}

// Velocity of a jog: the command's (never below 0), within AxisVeloMax. A jog at 0 stands
// still and stays current until it is replaced.
double JogVel(int a, double v) { return WithinVeloMax(a, std::fabs(v)); }

bool JogType(int type) { return type == AxisCmd_Endless_Plus || type == AxisCmd_Endless_Minus; }

// Answer that leaves the entry current: Done and Active together.
void ShowDoneActive(Axis_Buf_t &e) {
  nc_ring::store_relaxed(e.ErrorID, 0);
  nc_ring::store_flag(e.Error, false);
  nc_ring::store_flag(e.Active, true);
  nc_ring::store_flag(e.Done, true);
}

struct Limits {
  double v, a, d, j;
};

Limits MoveLimits(int a, const MovePTP_ctrl &m, double v) {
  const MC_Axis_para &para = NC_Para(a);
  return Limits{v, PM_Min_Nonzero(std::fabs(m.acc), para.dData[AxisAcc]),
                PM_Min_Nonzero(std::fabs(m.dcc), para.dData[AxisDcc]),
                PM_Min_Nonzero(std::fabs(m.jerk), para.dData[AxisJerk])};
}

// Plans a move to the external target; the next state, or an error id as a negative number.
int Plan(int a, double target, const Limits &l, double endvel, int mode) {
  NC_private_axis_t &p = NC_Priv(a);
  MQ_CmdData cmd{};
  cmd.type = MQ_Move_Normal;
  cmd.s = target - p.fDelta - p.fCurSetPos;
  cmd.ve = endvel;
  cmd.v = l.v;
  cmd.a = l.a;
  cmd.d = l.d;
  cmd.j = l.j;
  MQ_Move_Insert(&p.stPlan, &cmd);
  p.fTargetPos = target;
  p.fSlewLag = 0.0;
  return mode == Mode_Velocity ? Buf_Velocity : Buf_Position;
}

// Distance the superimposed planner still adds to the axis (0 when it runs nothing).
double SuperRemaining(int a) {
  const MQ_Plan &sp = NC_Priv(a).stSuperPlan;
  if (sp.state == 1) return sp.data.type == MQ_Move_Normal ? sp.data.s : sp.s_rem;
  return sp.active && !sp.done ? sp.s_rem : 0.0;
}

// The target of a main move as the axis will reach it: with what a running superimposed move
// still adds, which must not carry the axis past a software limit either.
int MainTargetCheck(int a, double target) { return NC_TargetPositionCheck(a, target + SuperRemaining(a)); }

// Where a move toward limit `lim` (direction dir, +1 or -1) must end: short of the limit by what
// a superimposed move still adds toward it.
double LimitAhead(int a, double lim, double dir) {
  const double rem = dir * SuperRemaining(a);
  return lim - dir * (rem > 0.0 ? rem : 0.0);
}

// The end of an endless move toward limit `lim`: LimitAhead, never behind the set position.
double EndlessTarget(int a, double lim, double dir) {
  const double end = LimitAhead(a, lim, dir);
  const double set = NC_GetAxisSetPos(a);
  return dir * (end - set) > 0.0 ? end : set;
}

// A move the planner cannot follow: no limits, or limits that are no numbers. A jog may
// have velocity 0.
bool UsableLimits(const Limits &l, bool jog = false) {
  return NC_PlanLimitsUsable(jog && l.v == 0.0 ? PLAN_LIMIT_MIN : l.v, l.a, l.d, l.j);
}

int ProfileInit(int a, const Axis_Buf_t &e, int *mode) {
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  MC_Profile_FormQueue &fq = NC_Axis(a).FormQueue;
  const int idx = e.BufData.MoveProfile.index;
  if (idx < 0 || idx >= PROFILE_FORM_QUEUE_NUM) return MC_ERROR_PROFILENUM_ERROR;
  const Profile_Form &form = fq.Form[idx];
  const int pairs = nc_ring::read_once(form.PairsNum);
  if (pairs < 1 || pairs > PROFILE_POINT_NUM) return MC_ERROR_PROFILENUM_ERROR;
  // The points are copied first and the copy is checked: the PLC may rewrite its form meanwhile,
  // and what is checked must be what is kept.
  MQ_ProForm &f = p.stProfile.Form;
  for (int i = 0; i < pairs; ++i) {
    f.Point[i].DeltaTime = nc_ring::read_once(form.Point[i].DeltaTime);
    f.Point[i].Profile = nc_ring::read_once(form.Point[i].Profile);
    if (f.Point[i].DeltaTime == 0.0 || !Finite(f.Point[i].DeltaTime) || !Finite(f.Point[i].Profile)) {
      const int32_t rd = nc_ring::load_relaxed(fq.RdIdx);
      if (nc_ring::in_range<PROFILE_FORM_QUEUE_NUM>(rd))
        nc_ring::store_release(fq.RdIdx, nc_ring::next<PROFILE_FORM_QUEUE_NUM>(rd));
      return MC_ERROR_PROFILETIME_ERROR;
    }
  }
  f.type = e.Type - AxisCmd_PosProfile + 1;
  f.PairsNum = pairs;
  if (f.type == 3 && f.Point[pairs - 1].Profile != 0.0) {
    f.Point[pairs].DeltaTime = std::fabs(f.Point[pairs - 1].Profile) / para.dData[AxisJerk];
    f.Point[pairs].Profile = 0.0;
    f.PairsNum = pairs + 1;
  }
  p.stProfile.FormIdx = idx;
  p.stProfile.FormType = f.type;
  p.stProfile.iSwitchFlag = 0;
  p.stProfile.v = para.dData[AxisVeloMax];
  p.stProfile.a = para.dData[AxisAcc];
  p.stProfile.d = para.dData[AxisDcc];
  p.stProfile.j = para.dData[AxisJerk];
  *mode = e.Type == AxisCmd_PosProfile ? Mode_ProfilePos : e.Type == AxisCmd_VelProfile ? Mode_ProfileVel
                                                                                        : Mode_ProfileAcc;
  return 0;
}

// Sets the entry up; 0 with the next state and mode, else the error id.
int HandleBuf_Init(int a, Axis_Buf_t &e, int slot, int *next, int *mode) {
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  const MovePTP_ctrl &m = e.BufData.MovePTP;
  const int type = e.Type;
  if (type >= AxisCmd_Absolute && type <= AxisCmd_ContinousRel) {
    if (!Finite(m.pos) || !Finite(m.endvel) || !Finite(m.vel) || !Finite(m.acc) || !Finite(m.dcc) ||
        !Finite(m.jerk))
      return MC_ERROR_PARAMETER_NOT_CORRECT;
  }
  const double trig_ext = p.fTrigSetPos + p.fDelta;
  double target = 0.0, v = 0.0;
  switch (type) {
    case AxisCmd_Absolute: target = m.pos, v = NC_VelLimit(a, m.vel), *mode = Mode_Absolute; break;
    case AxisCmd_Relative: target = trig_ext + m.pos, v = NC_VelLimit(a, m.vel), *mode = Mode_Relative; break;
    case AxisCmd_Additive:
      target = (p.iAxisState == MC_Axis_DiscreteMotion ? p.fTargetPos : trig_ext) + m.pos;
      v = NC_VelLimit(a, m.vel);
      *mode = Mode_Additive;
      break;
    case AxisCmd_Halt: {
      target = (p.iAxisState == MC_Axis_DiscreteMotion || p.iAxisState == MC_Axis_ContinousMotion)
                   ? p.fTargetPos
                   : NC_GetAxisSetPos(a);
      // A stop like any other: braking is bounded by d in either direction, and a jerk of 0
      // is no jerk limit.
      const Limits l = MoveLimits(a, m, 0.0);
      if (!Plan_AccUsable(l.d) || !(l.j == 0.0 || Plan_JerkUsable(l.j))) return MC_ERROR_AXIS_CONFIG_ERROR;
      if (int r = MainTargetCheck(a, target)) return r;
      // Stops over the rest of the running move; the planner replaces the distance.
      MQ_CmdData cmd{};
      cmd.type = MQ_Move_Stop;
      cmd.s = target - p.fDelta - p.fCurSetPos;
      cmd.a = l.d;
      cmd.d = l.d;
      cmd.j = l.j;
      MQ_Move_Insert(&p.stPlan, &cmd);
      p.fTargetPos = target;
      *mode = Mode_Halt;
      *next = Buf_Position;
      return 0;
    }
    case AxisCmd_Endless_Plus:
    case AxisCmd_Endless_Plus_SlowManual:
    case AxisCmd_Endless_Plus_FastManual:
      target = EndlessTarget(a, NC_GetMaxLimitPos(a), 1.0);
      *mode = Mode_Velocity;
      break;
    case AxisCmd_Endless_Minus:
    case AxisCmd_Endless_Minus_SlowManual:
    case AxisCmd_Endless_Minus_FastManual:
      target = EndlessTarget(a, NC_GetMinLimitPos(a), -1.0);
      *mode = Mode_Velocity;
      break;
    case AxisCmd_Relative_SlowManual:
    case AxisCmd_Relative_FastManual:
      target = trig_ext + m.pos;
      *mode = Mode_Relative;
      break;
    case AxisCmd_ContinousAbs:
    case AxisCmd_ContinousRel: {
      double endv = std::fabs(m.endvel);
      if (m.dir == MC_Negative_Direction) endv = -endv;
      target = type == AxisCmd_ContinousAbs ? m.pos : trig_ext + m.pos;
      const bool rest = endv == 0.0;
      *mode = type == AxisCmd_ContinousAbs ? (rest ? Mode_Absolute : Mode_ContAbs)
                                           : (rest ? Mode_Relative : Mode_ContRel);
      const Limits l = MoveLimits(a, m, NC_VelLimit(a, m.vel));
      if (!UsableLimits(l)) return MC_ERROR_AXIS_CONFIG_ERROR;
      if (int r = MainTargetCheck(a, target)) return r;
      const double vmax = para.dData[AxisVeloMax];
      if (NC_LimitSet(vmax)) endv = PM_Limit(-vmax, endv, vmax);
      const VEL_TYPE vt = MoveType(a);
      const double lower = Plan_GetVe_With_Dis(vt, 0.0, std::fabs(endv), 0.0, l.v, l.a, l.d, l.j,
                                               LimitAhead(a, NC_GetMinLimitPos(a), -1.0) - target);
      const double upper = Plan_GetVe_With_Dis(vt, 0.0, std::fabs(endv), 0.0, l.v, l.a, l.d, l.j,
                                               LimitAhead(a, NC_GetMaxLimitPos(a), 1.0) - target);
      if (Finite(lower) && Finite(upper)) endv = PM_Limit(lower, endv, upper);
      Plan(a, target, l, endv, *mode);
      p.fEndvelBuf = endv;
      // Ending at rest it is a position move, and ends like one.
      *next = endv == 0.0 ? Buf_Position : Buf_Continuous;
      return 0;
    }
    case AxisCmd_Torque: {
      const MoveTorque_ctrl &t = e.BufData.MoveTorque;
      // Without a positive ramp the torque would never reach its target (or run away from it).
      if (!Finite(t.torque) || !Finite(t.torqueRamp) || !Finite(t.vel) || !(t.torqueRamp > 0.0))
        return MC_ERROR_PARAMETER_NOT_CORRECT;
      // A torque needs its direction; the axis needs a torque maximum to hold it to.
      if (t.dir != MC_Positive_Direction && t.dir != MC_Negative_Direction) return MC_ERROR_PARAMETER_NOT_CORRECT;
      if (!NC_LimitSet(para.dData[AxisTorqueMax])) return MC_ERROR_AXIS_CONFIG_ERROR;
      NC_Torque_t &tq = p.stTorque;
      const double tv = NC_VelLimit(a, t.vel);
      if (t.dir == MC_Positive_Direction) {
        if (NC_GetAxisSetPos(a) >= NC_GetMaxLimitPos(a)) return MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM;
        tq.v_target = tv;
        tq.dir = 1;
      } else {
        if (NC_GetMinLimitPos(a) >= NC_GetAxisSetPos(a)) return MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM;
        tq.v_target = -tv;
        tq.dir = -1;
      }
      tq.ramp = t.torqueRamp;
      tq.target = t.torque;
      tq.motor_dir = para.bData[MotorPolarity] ? 1 : -1;
      tq.torqueKp = para.dData[TorqueKp];
      tq.maxTorque = para.dData[AxisTorqueMax];
      NC_Torque_Init(&tq);
      *mode = Mode_Torque;
      *next = Buf_Torque;
      return 0;
    }
    case AxisCmd_PosProfile:
    case AxisCmd_VelProfile:
    case AxisCmd_AccProfile: {
      const int r = ProfileInit(a, e, mode);
      *next = Buf_Profile;
      return r;
    }
    case AxisCmd_FollowIn:
    case AxisCmd_LeapFrog:
    case AxisCmd_Smooth:
    case AxisCmd_FrogSmooth:
      *next = Buf_FollowIn;
      return NC_HandleBuf_Follow_Init(a, slot, mode);
    case AxisCmd_FollowOut:
      *mode = Mode_FollowOut;
      *next = Buf_FollowOut;
      return 0;
    default:
      // The superimposed codes have their own ring; anything else names no move.
      return MC_ERROR_PARAMETER_NOT_CORRECT;
  }
  // Position and velocity moves of the table. A velocity move's direction is its code: its velocity
  // is a magnitude, and one below 0 is refused.
  if (JogType(type) && !(m.vel >= 0.0)) return MC_ERROR_PARAMETER_NOT_CORRECT;
  if (JogType(type)) v = JogVel(a, m.vel);
  if (type == AxisCmd_Endless_Plus_SlowManual || type == AxisCmd_Endless_Minus_SlowManual ||
      type == AxisCmd_Relative_SlowManual)
    v = ManualVel(a, m.vel, ManualSlowVelocity);
  if (type == AxisCmd_Endless_Plus_FastManual || type == AxisCmd_Endless_Minus_FastManual ||
      type == AxisCmd_Relative_FastManual)
    v = ManualVel(a, m.vel, ManualFastVelocity);
  const Limits l = MoveLimits(a, m, v);
  if (!UsableLimits(l, JogType(type))) return MC_ERROR_AXIS_CONFIG_ERROR;
  if (int r = MainTargetCheck(a, target)) return r;
  *next = Plan(a, target, l, 0.0, *mode);
  return 0;
}

// Supervises a velocity move; 0, or the error that ends it: a velocity the PLC changed it to that
// it cannot take (no number or below 0: 1; above 0 but too small to plan with: 46).
int HandleBuf_Vel_Cycle(int a, Axis_Buf_t &e) {
  NC_private_axis_t &p = NC_Priv(a);
  MQ_CmdData cur = MQ_GetCurData(&p.stPlan);
  double ref;
  if (JogType(e.Type)) {
    const double vel = nc_ring::read_once(e.BufData.MovePTP.vel);  // the PLC may change it while the move runs
    if (!(vel >= 0.0) || !Finite(vel)) return MC_ERROR_PARAMETER_NOT_CORRECT;
    const double v = JogVel(a, vel);  // 0 stands still
    if (v != 0.0 && !Plan_VelUsable(v)) return MC_ERROR_AXIS_CONFIG_ERROR;
    if (v != cur.v) {
      const double lim = e.Type == AxisCmd_Endless_Plus ? NC_GetMaxLimitPos(a) : NC_GetMinLimitPos(a);
      cur.s = EndlessTarget(a, lim, e.Type == AxisCmd_Endless_Plus ? 1.0 : -1.0) - NC_GetAxisSetPos(a);
      cur.v = v;
      MQ_Move_Insert(&p.stPlan, &cur);
    }
    ref = e.Type == AxisCmd_Endless_Plus ? v : -v;
  } else if (e.Type == AxisCmd_ContinousAbs || e.Type == AxisCmd_ContinousRel) {
    ref = p.fEndvelBuf;
  } else {
    ref = cur.s < 0 ? -cur.v : cur.v;
  }
  // Done says "at velocity" only while it is: a new velocity takes it back until it is reached.
  if (std::fabs(p.stPlan.v_out - ref) < 1e-6)
    ShowDoneActive(e);
  else
    nc_ring::store_flag(e.Done, false);
  return 0;
}

}  // namespace

double NC_GetMaxLimitPos(int a) {
  const MC_Axis_para &para = NC_Para(a);
  return (para.bData[EnableLimitPos] && NC_Priv(a).iHomeFlag == 1) ? para.dData[SWLimitPos] : 1e20;
}

double NC_GetMinLimitPos(int a) {
  const MC_Axis_para &para = NC_Para(a);
  return (para.bData[EnableLimitNeg] && NC_Priv(a).iHomeFlag == 1) ? para.dData[SWLimitNeg] : -1e20;
}

double NC_GetAxisSetPos(int a) { return NC_Priv(a).fCurSetPos + NC_Priv(a).fDelta; }

double NC_Tran_to_IntCoord(int a, double pos) { return pos - NC_Priv(a).fDelta; }

double NC_Tran_to_ExtCoord(int a, double pos) { return pos + NC_Priv(a).fDelta; }

int NC_TargetPositionCheck(int a, double target) {
  const ManagePower_ctrl &pw = NC_Axis(a).Special[SpecialCmd_Power].Power;
  if (target > NC_GetAxisSetPos(a)) {
    if (target > NC_GetMaxLimitPos(a) + 1e-6) return MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM;
    if (!pw.EnablePositive) return MC_ERROR_POSITIVE_NO_ENABLE;
  } else {
    if (target < NC_GetMinLimitPos(a) - 1e-6) return MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM;
    if (!pw.EnableNegative) return MC_ERROR_NEGATIVE_NO_ENABLE;
  }
  return 0;
}

void NC_BufCmd_Done(int a, Axis_Buf_t *e, int error_id) {
  if (error_id == 0)
    nc_ring::finish_done(*e);
  else
    nc_ring::finish_error(*e, error_id);
  nc_ring::pop(NC_Axis(a).BufQueue);
  NC_Priv(a).iCurMode = Mode_IDLE;
  NC_Priv(a).iBufSwitchFlag = Buf_Idle;
  NC_Priv(a).iBufStartSlot = -1;
}

namespace {

// What an ended entry (or command) left coming to rest keeps its mode until it is at rest:
// the halt of a move a refused entry cancelled, a torque ramping down, following stopping.
void SettleLeftover(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  bool rest = false;
  switch (p.iCurMode) {
    case Mode_Halt: rest = p.stPlan.done || !p.stPlan.active; break;
    case Mode_Torque: rest = !p.stTorque.active || p.stTorque.isStop; break;
    case Mode_FollowOut: rest = NC_Follow_Stop(a); break;
    default: break;
  }
  if (rest) p.iCurMode = Mode_IDLE;
}

}  // namespace

void NC_HandleBufQueue(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  MC_Axis_BufQueue &q = NC_Axis(a).BufQueue;
  if (p.iBufSwitchFlag == Buf_Idle && p.iCurMode != Mode_IDLE) SettleLeftover(a);
  if (!nc_ring::read_index_ok(q)) NC_RepairRing(a, q);
  const int32_t rd = nc_ring::load_relaxed(q.RdIdx);
  const int32_t wd = nc_ring::load_acquire(q.WdIdx);
  if (!nc_ring::in_range<N>(rd) || !nc_ring::in_range<N>(wd) || rd == wd) return;

  // The newest aborting entry cancels everything before it.
  int cur = rd;
  for (int i = (wd - 1 + N) % N;; i = (i - 1 + N) % N) {
    if (q.CmdBuf[i].BufferMode == MC_Aborting) {
      cur = i;
      break;
    }
    if (i == rd) break;
  }
  for (int i = rd; i != cur; i = (i + 1) % N) nc_ring::finish_error(q.CmdBuf[i], MC_ERROR_COMMANDABORT);
  if (cur != rd) nc_ring::store_release(q.RdIdx, cur);

  Axis_Buf_t &e = q.CmdBuf[cur];
  if (p.iBufStartSlot != cur || p.iBufStartIdx != e.iBufidx) {
    p.iBufStartSlot = cur;
    p.iBufStartIdx = e.iBufidx;
    nc_ring::mark_active(e);
    p.iBufSwitchFlag = Buf_Start;
  }

  // Torque control and following that still come to rest once their entry has ended keep the
  // axis in their mode until they are (SettleLeftover): through a torque ramp the set position
  // follows the drive, and the next entry waits for following to stop.
  auto keep_settling = [&] {
    if (p.stTorque.active)
      p.iCurMode = Mode_Torque;
    else
      NC_Follow_Leave(a);
  };
  // An axis error ends the entry, whatever it has reached: the stop-on-error sequences of the
  // axis cycle bring its activity to rest.
  auto error_check = [&]() -> bool {
    if (p.iErrorBuf == 0) return false;
    NC_BufCmd_Done(a, &e, p.iErrorBuf);
    keep_settling();
    return true;
  };
  // A refused entry may follow a move, torque or following it cancelled: the axis must not go
  // on with it. A move slows to rest as a halt, a torque ramps to zero, following stops; idle
  // once at rest.
  auto refuse = [&](int r) {
    const int mode = p.iCurMode;
    NC_BufCmd_Done(a, &e, r);
    if (PlannerMode(mode) && !p.stPlan.done) {
      NC_AxisPlanStop(a, &p.stPlan);
      p.iCurMode = Mode_Halt;
    } else {
      if (mode == Mode_Torque && p.stTorque.active) NC_Torque_Stop(a, &p.stTorque);
      keep_settling();
    }
  };
  auto initialise = [&] {
    int next = Buf_Idle, mode = p.iCurMode;
    const int r = HandleBuf_Init(a, e, cur, &next, &mode);
    if (r != 0) {
      refuse(r);
      return;
    }
    p.iCurMode = mode;
    p.iBufSwitchFlag = next;
    NC_RefreshAxisState(a);
  };

  switch (p.iBufSwitchFlag) {
    case Buf_Start: {
      int refusal = NC_CheckCmdState(p.iAxisState, e.Type);
      if (refusal == 0 && !AxisCmd_IsBuffered(e.Type)) refusal = MC_ERROR_PARAMETER_NOT_CORRECT;
      if (refusal != 0) {
        // A refused entry leaves alone the stop, reset, homing, coupling or self-tuning that
        // owns the axis: that command still runs and answers.
        const int mode = p.iCurMode;
        if (CommandMode(mode)) {
          NC_BufCmd_Done(a, &e, refusal);
          p.iCurMode = mode;
        } else {
          refuse(refusal);
        }
        return;
      }
      const int mode = p.iCurMode;
      // A coupling left in this cycle hands its velocity to the planner only in its own module:
      // the entry starts once it has (the next cycle), from the velocity the axis has.
      if (mode == Mode_CoupleVel && p.stCouple.iCoupleVelSwitchFlag == 0) break;
      p.fTrigSetPos = p.fCurSetPos;
      if (mode == Mode_IDLE) {
        initialise();
      } else if (mode == Mode_Torque) {
        if (e.Type == AxisCmd_Torque) {
          initialise();
        } else {
          NC_Torque_Stop(a, &p.stTorque);
          p.iTrigType = 1;
          p.iBufSwitchFlag = Buf_Wait;
        }
      } else if (mode == Mode_ProfilePos || mode == Mode_ProfileVel || mode == Mode_ProfileAcc) {
        p.iTrigType = 2;
        p.iBufSwitchFlag = Buf_Wait;
      } else if (FollowMode(mode)) {
        p.iTrigType = 3;
        p.iBufSwitchFlag = Buf_Wait;
      } else if (e.Type >= AxisCmd_Absolute && e.Type <= AxisCmd_HaltSuperimposed) {
        initialise();
      } else {
        NC_AxisPlanStop(a, &p.stPlan);
        p.iTrigType = 4;
        p.iBufSwitchFlag = Buf_Wait;
      }
      break;
    }
    case Buf_Wait: {
      if (error_check()) return;
      bool moving = false;
      if (p.iTrigType == 1) moving = !p.stTorque.isStop;
      if (p.iTrigType == 3) moving = !NC_Follow_Stop(a);
      if (p.iTrigType == 4) moving = !p.stPlan.done;
      if (!moving) initialise();
      break;
    }
    case Buf_Torque: {
      if (error_check()) break;
      // The PLC may change the torque while the entry runs: one that is no number fails it (the
      // torque ramps to zero); a new one is Done only once reached.
      const double torque = nc_ring::read_once(e.BufData.MoveTorque.torque);
      if (!Finite(torque)) {
        refuse(MC_ERROR_PARAMETER_NOT_CORRECT);
        break;
      }
      if (torque != p.stTorque.target) {
        p.stTorque.target = torque;
        p.stTorque.isDone = false;
        nc_ring::store_flag(e.Done, false);
      }
      if (p.stTorque.isDone) ShowDoneActive(e);
      break;
    }
    case Buf_Profile:
      // A loaded profile runs no motion; it stays current until it is replaced, or an axis
      // error ends it.
      error_check();
      break;
    case Buf_Continuous:
      if (!p.stPlan.done && p.stPlan.t_rem >= g_NC.ServoPeriod) {
        error_check();
      } else {
        MQ_CmdData cmd = MQ_GetCurData(&p.stPlan);
        cmd.type = MQ_Move_MidPeriod;
        cmd.dt = p.stPlan.t_rem;
        cmd.ds = p.stPlan.s_rem;
        // The velocity move starts where the continuous one ends, s_rem beyond the set
        // position, and comes to rest at the limit.
        const double dir = p.fEndvelBuf > 0 ? 1.0 : -1.0;
        cmd.s = LimitAhead(a, dir > 0 ? NC_GetMaxLimitPos(a) : NC_GetMinLimitPos(a), dir) - NC_GetAxisSetPos(a) -
                p.stPlan.s_rem;
        cmd.v = std::fabs(p.fEndvelBuf);
        cmd.ve = 0.0;
        MQ_Move_Insert(&p.stPlan, &cmd);
        p.iBufSwitchFlag = Buf_Velocity;
      }
      break;
    case Buf_FollowIn:
      // An error first: the exchange would ask following to go on.
      if (error_check()) break;
      NC_HandleBuf_Follow_Cycle(a, cur);
      if (p.stFollow.error != 0) {
        // Following is abandoned (its time-out, a height reading it cannot trust): it brakes to
        // rest before anything else starts.
        NC_BufCmd_Done(a, &e, p.stFollow.error);
        keep_settling();
      } else if (p.stFollow.inplace) {
        ShowDoneActive(e);
      }
      break;
    case Buf_FollowOut:
      if (NC_Follow_Stop(a))
        NC_BufCmd_Done(a, &e, 0);
      else
        error_check();
      break;
    case Buf_Velocity:
      if (const int r = HandleBuf_Vel_Cycle(a, e)) {
        refuse(r);  // the move halts
        break;
      }
      if (p.stPlan.done)
        NC_BufCmd_Done(a, &e, MC_ERROR_COMMANDABORT);
      else
        error_check();
      break;
    case Buf_Position:
      if (!p.stPlan.done || p.bSlewLimited) {
        error_check();
      } else if (p.iCurMode == Mode_Halt || std::fabs(p.fSlewLag) <= kAtTarget) {
        NC_BufCmd_Done(a, &e, 0);
      } else {
        // The output stage could not follow the planned move (its slew limit is below the
        // move's acceleration): the axis stands off the target.
        NC_BufCmd_Done(a, &e, MC_ERROR_AXIS_CONFIG_ERROR);
      }
      break;
    default:
      break;
  }
}

// Follow commands and the follow queue.
#include "nc/MQ_Follow.h"

#include <cmath>
#include <initializer_list>

#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"
#include "nc/PM_Math.h"

namespace {

bool FollowCode(int type) { return type == AxisCmd_FollowIn || type == AxisCmd_Smooth; }
bool LeapfrogCode(int type) { return type == AxisCmd_LeapFrog || type == AxisCmd_FrogSmooth; }

// A value the PLC may rewrite while the entry runs (in the entry or a special slot): taken when
// it is a number, else the last value stays.
void Take(double &dst, double v) {
  if (std::isfinite(v)) dst = v;
}

// A set height is a height above the sheet: one at or below 0 would drive the head into it. A
// live one that is not above 0 is not taken (the last stays), as one that is no number.
bool HeightUsable(double h) { return h > 0.0 && std::isfinite(h); }
void TakeHeight(double &dst, double h) {
  if (HeightUsable(h)) dst = h;
}

// Share of the height the axis may move towards the sheet while its height reading stays
// bit-identical: of the set height, or of the height the reading shows when that is larger (a
// sensor refreshed every few cycles holds its reading while the head comes down from high above
// fast; the head is then as far from the sheet as the reading says).
constexpr double kFrozenMove = 0.3;

bool AllFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Room above the axis for a further lift: up to the positive software limit less 0.5, or
// unbounded when that limit is off.
double Follow_Gethtrip(int n) {
  const MC_Axis_para &para = NC_Para(n);
  return para.bData[EnableLimitPos] ? para.dData[SWLimitPos] - NC_GetAxisSetPos(n) - 0.5 : 1e20;
}

// The values a follow or leapfrog entry gives every cycle, and its H1_Done: for a single set
// height it shows in place; through a node it comes on once the node is reached and stays. The
// PLC's height (used when the axis does not measure its own) that is no number is a sensor the
// PLC reports lost: following is abandoned, it does not go on on the last height.
template <class Entry>
void TakeFollowValues(MQ_Follow &q, Entry &m, bool single, bool own_height) {
  Plan_Follow &F = q.plan.follow;
  F.downstop = m.DownStop != 0;
  if (!own_height) {
    const double h = m.curH;
    if (std::isfinite(h))
      F.curH = h;
    else
      MQ_Follow_Fail(&q, MC_ERROR_CURHEIGHT_NOT_CORRECT);
  }
  Take(F.dis, m.Dis);
  if (single) {
    TakeHeight(F.setH, m.setH1);
    nc_ring::store_flag(m.H1_Done, q.inplace);
  } else {
    TakeHeight(F.setH, m.setH2);
    if (MQ_GetNodeIsDone(&q) || q.inplace) nc_ring::store_flag(m.H1_Done, true);
  }
}

// The PLC's levels have no bounds; the controller's factors hold for 1 to 10.
int Level(int32_t level) { return level < 1 ? 1 : (level > 10 ? 10 : level); }

// Loads the follow controller for a follow or leapfrog entry: its speeds (the smaller of the
// entry's and the axis's, or the axis's when the entry gives 0) and its heights; a single set
// height for codes 20 and 21, through the node height for 22 and 23.
template <class Entry>
int StartFollow(int n, int type, const Entry &m) {
  const MC_Axis_para &P = NC_Para(n);
  const double v = PM_Min_Nonzero(std::fabs(m.Vel), P.dData[FollowVel]);
  const double a = PM_Min_Nonzero(std::fabs(m.Acc), P.dData[FollowAcc]);
  const double d = PM_Min_Nonzero(std::fabs(m.Dcc), P.dData[FollowDcc]);
  // The controller divides by them: following needs all three.
  if (!Plan_VelUsable(v) || !Plan_AccUsable(a) || !Plan_AccUsable(d)) return MC_ERROR_AXIS_CONFIG_ERROR;
  const bool single = type == AxisCmd_FollowIn || type == AxisCmd_LeapFrog;
  // The heights followed lie above the sheet.
  if (!HeightUsable(m.setH1) || (!single && !HeightUsable(m.setH2))) return MC_ERROR_PARAMETER_NOT_CORRECT;
  // A pierce height and time that give no speed through the node would park the head at the
  // pierce height until the time-out.
  if (!single && !(Plan_NodeVel(m.setH1, m.setH2, m.t_Hs, P.dData[FollowInWidth], d, v) > 0.0))
    return MC_ERROR_PARAMETER_NOT_CORRECT;
  if (single) {
    NC_Follow_Init(n, m.setH1, v, a, d);
    return 0;
  }
  NC_Follow_Init(n, 0.0, v, a, d);
  MQ_Follow &q = NC_Priv(n).stFollow;
  Plan_Follow &F = q.plan.follow;
  F.H_s[0] = m.setH1;
  F.H_s[1] = m.setH2;
  F.node_num = 2;
  F.t_s[0] = m.t_Hs;
  // The way down from the node height to the final one takes the pierce time by plan: the
  // time-out is counted on top of it, or a pierce longer than the time-out would always fail.
  q.downtime += PM_Max(0.0, m.t_Hs);
  return 0;
}

// The approach's time-out: counted down while following is not in place, until it first is.
// One that is no number ends the approach as 0 does: it is a guard.
void CountApproach(MQ_Follow *q, bool inplace) {
  if (inplace) q->reached = true;
  if (q->reached) return;
  q->downtime -= q->plan.follow.period;
  if (!(q->downtime >= 0)) {
    q->downtimeout = true;
    MQ_Follow_Fail(q, MC_ERROR_FOLLOW_TIME_OUT);
  }
}

}  // namespace

void MQ_Follow_Reset(MQ_Follow *q) {
  q->step_follow = 0;
  q->execute = q->inplace = q->stop = q->done = q->active = q->downtimeout = false;
  q->error = 0;
  q->reached = q->watch = false;
  Plan_Leapfrog_Init(&q->plan);
  Plan_Follow_Init(&q->plan.follow);
}

void MQ_Follow_Init(MQ_Follow *q) { MQ_Follow_Reset(q); }

void MQ_Follow_Cycle(MQ_Follow *q) {
  Plan_Follow &F = q->plan.follow;
  switch (q->step_follow) {
    case 0:
      q->active = false;
      q->v_out = 0.0;
      if (q->stop) {
        q->execute = q->inplace = q->stop = false;
        q->done = true;
      } else if (q->execute) {
        q->inplace = false;
        q->done = false;
        q->active = true;
        q->step_follow = q->movetype == 0 ? 10 : 20;  // the plan starts in the next cycle
      }
      break;
    case 10:
      if (q->stop || q->error != 0) {
        q->done = false;
        q->step_follow = 11;
        break;
      }
      Plan_Leapfrog_Cycle(&q->plan, true, q->remainT, q->remainDis, q->h_trip);
      q->v_out = q->plan.fCalVel;
      q->inplace = q->plan.bFrogDone;
      // The descent lands in following: it has the approach's time-out.
      if (q->plan.iLeapfrogFlag == 30) CountApproach(q, F.bInplace);
      break;
    case 11:
      Plan_Leapfrog_Cycle(&q->plan, false, 0.0, 0.0, 0.0);
      q->v_out = q->plan.fCalVel;
      if (q->plan.bStopDone) {
        MQ_Follow_Reset(q);
        q->done = true;
      }
      break;
    case 20:
      if (q->stop || q->error != 0) {
        Plan_Follow_Cycle(&F, false);
        q->v_out = F.fCalVel;
        q->done = false;
        q->step_follow = 21;
        break;
      }
      Plan_Follow_Cycle(&F, true);
      q->inplace = F.bInplace;
      q->v_out = F.fCalVel;
      // The approach is abandoned with a stop once it has taken longer than the time-out.
      CountApproach(q, q->inplace);
      if (q->error != 0) q->step_follow = 21;
      break;
    case 21:
      Plan_Follow_Cycle(&F, false);
      q->v_out = F.fCalVel;
      if (F.bStopDone) {
        MQ_Follow_Reset(q);
        q->done = true;
      }
      break;
    default:
      break;
  }
}

void MQ_Follow_Fail(MQ_Follow *q, int error) {
  if (q->error == 0) q->error = error;
}

bool MQ_GetHsIsDone(const MQ_Follow *q) { return q->plan.bHsDone; }

bool MQ_GetNodeIsDone(const MQ_Follow *q) {
  if (q->movetype == 0) return q->remainT < 0.001 && q->plan.follow.H_d;
  if (q->movetype == 1) return q->plan.follow.H_d;
  return false;
}

void NC_Follow_Init(int n, double setH, double v, double a, double d) {
  MQ_Follow &q = NC_Priv(n).stFollow;
  Plan_Follow &F = q.plan.follow;
  const MC_Axis_para &P = NC_Para(n);
  MQ_Follow_Init(&q);
  F.down_protect = P.bData[FollowDownProtect] != 0;
  F.width = P.dData[FollowInWidth];
  F.kp = P.dData[FollowKp];
  F.maxH = P.bData[HeightType] ? 40.0 : P.dData[Calibrationheight];
  F.lpfreq = P.dData[LPFreq];
  F.h0_tdki = NC_TruncI32(P.dData[TdKiH0]);
  F.cf = P.dData[DelayPeriod_cf];
  F.fh = P.dData[HCompPeriod];
  F.weight = P.dData[FollowWeight];
  q.plan.downDis = P.dData[FrogDownDis];
  q.downtime = P.dData[FollowTimeOut];
  q.movetype = 1;
  F.followtype = 1;
  F.node_num = 1;
  F.vel = v;
  F.acc = a;
  F.dcc = d;
  F.kp_down = 10.0;
  F.H_s[0] = setH;
  F.setH = setH;
  F.downVel = P.dData[FollowDownVel] > 0 ? P.dData[FollowDownVel] : v;
}

bool NC_Follow_Stop(int n) {
  MQ_Follow &q = NC_Priv(n).stFollow;
  q.stop = true;
  if (q.done) q.stop = false;
  return q.done;
}

void NC_Follow_Reset(int n) {
  MQ_Follow &q = NC_Priv(n).stFollow;
  MQ_Follow_Init(&q);
  q.v_out = 0.0;
}

void NC_Follow_Leave(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  const MQ_Follow &q = p.stFollow;
  if (q.active || q.execute) {
    NC_Follow_Stop(n);
    p.iCurMode = Mode_FollowOut;
  } else {
    p.iCurMode = Mode_IDLE;
  }
}

int NC_HandleBuf_Follow_Init(int n, int idx, int *mode) {
  const Axis_Buf_t &E = NC_Axis(n).BufQueue.CmdBuf[idx];
  const int type = E.Type;
  if (FollowCode(type)) {
    const MoveFollowIn_ctrl &m = E.BufData.MoveFollowIn;
    if (!AllFinite({m.setH1, m.setH2, m.curH, m.Dis, m.t_Hs, m.Vel, m.Acc, m.Dcc})) return MC_ERROR_PARAMETER_NOT_CORRECT;
    const int err = StartFollow(n, type, m);
    if (err != 0) return err;
    *mode = type == AxisCmd_FollowIn ? Mode_FollowIn : Mode_Smooth;
  } else if (LeapfrogCode(type)) {
    const MoveLeapFrog_ctrl &m = E.BufData.MoveLeapFrog;
    if (!AllFinite({m.setH1, m.setH2, m.curH, m.Dis, m.t_Hs, m.LeapH, m.LiftH, m.RemainT, m.RemainDis, m.Vel, m.Acc, m.Dcc}))
      return MC_ERROR_PARAMETER_NOT_CORRECT;
    const int err = StartFollow(n, type, m);
    if (err != 0) return err;
    MQ_Follow &q = NC_Priv(n).stFollow;
    q.plan.leapH = m.LeapH;
    q.plan.liftH = m.LiftH;
    q.plan.leapT = m.RemainT;
    q.movetype = 0;
    *mode = type == AxisCmd_LeapFrog ? Mode_LeapFrog : Mode_FrogSmooth;
  }
  NC_HandleBuf_Follow_Cycle(n, idx);
  return 0;
}

void NC_HandleBuf_Follow_Cycle(int n, int idx) {
  NC_private_axis_t &p = NC_Priv(n);
  MQ_Follow &q = p.stFollow;
  Plan_Follow &F = q.plan.follow;
  Axis_Buf_t &E = NC_Axis(n).BufQueue.CmdBuf[idx];
  const int type = E.Type;
  q.execute = true;
  // Codes 20 and 21 follow their first height, the node codes 22 and 23 their second.
  const bool single = type == AxisCmd_FollowIn || type == AxisCmd_LeapFrog;
  const bool own_height = NC_Para(n).bData[HeightType] != 0;
  if (FollowCode(type)) {
    TakeFollowValues(q, E.BufData.MoveFollowIn, single, own_height);
  } else if (LeapfrogCode(type)) {
    MoveLeapFrog_ctrl &m = E.BufData.MoveLeapFrog;
    TakeFollowValues(q, m, single, own_height);
    q.h_trip = Follow_Gethtrip(n);
    Take(q.remainT, m.RemainT);
    Take(q.remainDis, m.RemainDis);
    if (MQ_GetHsIsDone(&q)) nc_ring::store_flag(m.Hs_Done, true);
  }
  if (own_height) {
    F.curH = p.fCurActH;  // the kernel's own height measurement
    NC_Follow_WatchReading(n);
  }
  F.pos_cmd = p.fCurSetPos;
  F.pos_fb = p.fCurActPos;
  const MC_MotionSpecial *s = NC_Axis(n).Special;
  F.anvs_enable = s[SpecialCmd_Anvs].Anvs.Enable != 0;
  F.anvs_level = Level(s[SpecialCmd_Anvs].Anvs.Level);
  Take(F.anvs_vel, s[SpecialCmd_Anvs].Anvs.MoveVel);
  F.anrs_enable = s[SpecialCmd_Anrs].Anrs.Enable != 0;
  F.anrs_level = Level(s[SpecialCmd_Anrs].Anrs.Level);
  F.edge_enable = s[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable != 0;
}

void NC_Follow_WatchReading(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  MQ_Follow &q = p.stFollow;
  const Plan_Follow &F = q.plan.follow;
  const int32_t cap = Pin_GetHeightCap(n);
  // Watched while the controller drives the axis on the height (not while a leapfrog lifts or
  // waits), and only within the sensor's reliable range: beyond it (where the controller drops
  // its adaptive gain too) the reading stands legitimately while the head approaches.
  const bool driving = q.step_follow == 20 || (q.step_follow == 10 && q.plan.iLeapfrogFlag == 30);
  if (!q.watch || cap != q.cap || !driving || !(F.curH < F.maxH - 2.0)) {
    q.watch = true;
    q.cap = cap;
    q.cap_pos = p.fCurActPos;
    return;
  }
  // The head has come towards the sheet by more than the share of the height, and the reading
  // has not moved: the controller would take the head's own motion for the sheet's.
  if (!(q.cap_pos - p.fCurActPos <= kFrozenMove * PM_Max(F.setH, F.curH)))
    MQ_Follow_Fail(&q, MC_ERROR_CURHEIGHT_NOT_CORRECT);
}

double NC_Follow_ParaClamp(int id, double value) {
  constexpr double kNoLimit = 1e20;
  switch (id) {
    case FollowInWidth:
    case FollowKp:
    case FollowTimeOut:
    case FrogDownDis:
    case LPFreq:
    case TdKiH0: return PM_Limit(0.0, value, kNoLimit);
    case HCompPeriod:
    case DelayPeriod_cf: return PM_Limit(0.0, value, 100.0);
    case FollowWeight: return PM_Limit(0.0, value, 1.0);
    default: return value;
  }
}

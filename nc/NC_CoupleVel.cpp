// Coupling errors and coupled velocity: coupled axes stop together (errors pass from a slave
// to its masters and back), a master's reset resets the chain of slaves registered with it,
// and a slave that leaves its coupling while moving keeps its velocity as a planner move.
#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/Plan_LookAhead.h"

namespace {

int Clamp20(int k) { return k < 0 ? 0 : (k > NC_COUPLE_MAX ? NC_COUPLE_MAX : k); }

bool Coupled(int mode) { return mode == Mode_GearIn || mode == Mode_GearInMulti || mode == Mode_CamIn; }

// Registers slave n with master m once; a full list takes no more.
void Register(int m, int n) {
  NC_Couple_t &mc = NC_Priv(m).stCouple;
  const int k = Clamp20(mc.idx);
  for (int i = 0; i < k; ++i)
    if (mc.SlavesID[i] == n) return;
  if (k >= NC_COUPLE_MAX) return;
  mc.SlavesID[k] = n;
  mc.idx = k + 1;
}

// Slave s, registered with x, still hangs on x's chain: it has exchanged an error (its
// exchange is not idle) and it is either out of any coupling or still coupled to x. A slave
// whose exchange is idle, or that is coupled to other masters now, has been reset since it
// registered: x's reset neither waits for it nor touches it.
bool InChain(int s, int x) {
  const NC_private_axis_t &p = NC_Priv(s);
  const NC_Couple_t &c = p.stCouple;
  if (c.iCoupleSwitchFlag == 0) return false;
  if (!Coupled(p.iCurMode)) return true;
  for (int i = 0, k = Clamp20(c.num); i < k; ++i)
    if (c.Master[i] == x) return true;
  return false;
}

// The axes below n in its slave tree, each once and n not among them; returns how many.
int SlaveTree(int n, int *out) {
  bool seen[NC_AXIS_SLOT_NUM] = {};
  seen[n] = true;
  int count = 0;
  auto add_slaves = [&](int x) {
    const NC_Couple_t &c = NC_Priv(x).stCouple;
    for (int i = 0, k = Clamp20(c.idx); i < k; ++i) {
      const int s = c.SlavesID[i];
      if (!NC_AxisConfigured(s) || seen[s] || !InChain(s, x)) continue;
      seen[s] = true;
      out[count++] = s;
    }
  };
  add_slaves(n);
  for (int head = 0; head < count; ++head) add_slaves(out[head]);
  return count;
}

void ClearRegistrations(NC_Couple_t &c) {
  for (int &s : c.SlavesID) s = -1;
  c.idx = 0;
}

}  // namespace

int NC_GearErrorTransform(int e) {
  if (e == MC_ERROR_GROUP_AXIS_NO_POWER || e == MC_ERROR_AXIS_NO_POWER) return MC_ERROR_GROUP_AXIS_NO_POWER;
  if (e == MC_ERROR_POSITIVE_NO_ENABLE || e == MC_ERROR_GROUP_POSITIVE_NO_ENABLE)
    return MC_ERROR_GROUP_POSITIVE_NO_ENABLE;
  if (e == MC_ERROR_NEGATIVE_NO_ENABLE || e == MC_ERROR_GROUP_NEGATIVE_NO_ENABLE)
    return MC_ERROR_GROUP_NEGATIVE_NO_ENABLE;
  if (e == MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM || e == MC_ERROR_SOFTLIMIT_MAXIMUM) return MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM;
  if (e == MC_ERROR_GROUP_SOFTLIMIT_MINIMUM || e == MC_ERROR_SOFTLIMIT_MINIMUM) return MC_ERROR_GROUP_SOFTLIMIT_MINIMUM;
  return MC_ERROR_GROUP_AXIS_IN_ERRORSTOP;
}

void NC_CoupleError_Cycle(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  const int num = Clamp20(c.num);
  switch (c.iCoupleSwitchFlag) {
    case 0: {
      const int own = p.iErrorCode != 0 ? p.iErrorCode : p.iErrorBuf;
      if (own != 0) {
        c.AxisError = own;
      } else {
        int failed = -1;
        for (int i = 0; i < num && failed < 0; ++i)
          if (NC_AxisConfigured(c.Master[i]) && NC_Priv(c.Master[i]).iErrorCode != 0) failed = c.Master[i];
        if (failed < 0) return;
        c.AxisError = NC_GearErrorTransform(NC_Priv(failed).stCouple.AxisError);
        p.iErrorCode = c.AxisError;
      }
      // Every master without an error of its own hears of it, so the whole group stops, and
      // the slave registers with each master, whose reset then resets it.
      for (int i = 0; i < num; ++i) {
        const int m = c.Master[i];
        if (!NC_AxisConfigured(m)) continue;
        if (own != 0 || NC_Priv(m).iErrorCode == 0) NC_Priv(m).stCouple.AxisError = NC_GearErrorTransform(c.AxisError);
        Register(m, n);
      }
      c.iCoupleSwitchFlag = 10;
      break;
    }
    case 10:
      if (c.Reset) {
        if (NC_GetDriveIsFault(n)) {
          p.bDriveReset = true;
          c.iCoupleSwitchFlag = 20;
        } else {
          c.iCoupleSwitchFlag = 30;
        }
      }
      break;
    case 20:
      if (!p.bDriveReset) c.iCoupleSwitchFlag = 30;
      break;
    case 30:
      c.Reset = false;
      c.iCoupleSwitchFlag = -1;
      break;
    default:
      break;
  }
}

void NC_ResetGearError_SetFlag(int n) {
  int tree[NC_AXIS_SLOT_NUM];
  for (int i = 0, k = SlaveTree(n, tree); i < k; ++i) NC_Priv(tree[i]).stCouple.Reset = true;
}

bool NC_ResetGearError_CheckFlag(int n) {
  int tree[NC_AXIS_SLOT_NUM];
  bool all = true;
  for (int i = 0, k = SlaveTree(n, tree); i < k; ++i) {
    NC_private_axis_t &s = NC_Priv(tree[i]);
    // A slave no longer coupled runs no error exchange that would take the request back.
    if (!Coupled(s.iCurMode)) s.stCouple.Reset = false;
    if (s.stCouple.Reset) all = false;
  }
  return all;
}

void NC_ResetGearError(int n) {
  int tree[NC_AXIS_SLOT_NUM];
  const int k = SlaveTree(n, tree);
  for (int i = 0; i < k; ++i) {
    NC_private_axis_t &s = NC_Priv(tree[i]);
    s.stCouple.AxisError = 0;
    s.stCouple.iCoupleSwitchFlag = 0;
    s.iErrorCode = 0;
    s.iErrorBuf = 0;
    s.fCurSetPos = s.fCurActPos;
    ClearRegistrations(s.stCouple);
  }
  ClearRegistrations(NC_Priv(n).stCouple);
}

bool NC_CoupleError_Reset(int n) {
  NC_Couple_t &c = NC_Priv(n).stCouple;
  switch (c.iErrorSwitchFlag) {
    case 0:
      if (c.idx <= 0) {
        // No chain below: the axis's own coupling error goes with its reset (it would
        // otherwise latch again at once), and its exchange watches afresh: where it registered
        // before, it no longer hangs on that master's chain.
        c.AxisError = 0;
        c.iCoupleSwitchFlag = 0;
        return true;
      }
      NC_ResetGearError_SetFlag(n);
      c.iErrorSwitchFlag = 1;
      return false;
    case 1:
      if (!NC_ResetGearError_CheckFlag(n)) return false;
      NC_ResetGearError(n);
      c.AxisError = 0;
      c.iCoupleSwitchFlag = 0;
      c.iErrorSwitchFlag = 0;
      return true;
    default:
      c.iErrorSwitchFlag = 0;
      return false;
  }
}

void NC_CoupleVel_Brake(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  const double v = c.fCalVel;
  c.fCalVel = c.fCalVel_1 = 0.0;
  p.iCurMode = Mode_IDLE;
  double d, j;
  NC_StopLimits(n, 0.0, 0.0, &d, &j);
  if (!p.bPower || !(std::fabs(v) > 1e-6) || !Plan_AccUsable(d)) return;
  // From the coupled velocity to rest over a little more than the distance that takes: the planner
  // brakes at once (over less it would first brake past the end and come back).
  MQ_CmdData cmd{};
  cmd.type = MQ_Move_CurVel;
  cmd.v0 = v;
  cmd.v = std::fabs(v);
  cmd.a = cmd.d = d;
  cmd.j = j;
  const double stop = std::fabs(Plan_GetVe_With_Vel(S_CURVE, std::fabs(v), 0.0, d, d, j));
  cmd.s = (v > 0 ? 1.0 : -1.0) * (stop * (1.0 + 1e-6) + 1e-6);
  MQ_Move_Insert(&p.stPlan, &cmd);
  p.fTargetPos = NC_GetAxisSetPos(n) + cmd.s;
  c.iCoupleVelSwitchFlag = 10;
  p.iCurMode = Mode_CoupleVel;
}

void NC_CoupleVel_Module(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  const MC_Axis_para &para = NC_Para(n);
  switch (c.iCoupleVelSwitchFlag) {
    case 0: {
      // The planner takes over at the coupled velocity, sign and all, and runs on toward
      // the software limit in that direction.
      MQ_CmdData cmd{};
      cmd.type = MQ_Move_CurVel;
      cmd.v0 = c.fCalVel;
      cmd.s = (c.fCalVel > 0 ? NC_GetMaxLimitPos(n) : NC_GetMinLimitPos(n)) - NC_GetAxisSetPos(n);
      cmd.v = std::fabs(c.fCalVel);
      cmd.a = para.dData[AxisAcc];
      cmd.d = para.dData[AxisDcc];
      cmd.j = para.dData[AxisJerk];
      c.fCalVel = 0.0;
      // Without limits to plan with nothing carries the velocity on: the axis stops where it
      // leaves the coupling (nothing limits its deceleration either).
      if (!NC_PlanLimitsUsable(cmd.v, cmd.a, cmd.d, cmd.j, true)) {
        p.iCurMode = Mode_IDLE;
        break;
      }
      MQ_Move_Insert(&p.stPlan, &cmd);
      // Where the move ends, as for a velocity move: a superimposed move is judged from there.
      p.fTargetPos = NC_GetAxisSetPos(n) + cmd.s;
      c.iCoupleVelSwitchFlag = 10;
      break;
    }
    case 10:
      if (p.stPlan.done || p.iErrorBuf != 0) p.iCurMode = Mode_IDLE;
      break;
    default:
      break;
  }
}

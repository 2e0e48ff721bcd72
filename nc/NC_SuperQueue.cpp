// Superimposed moves: a relative motion on the axis's second planner, on top of whatever
// the axis does. A newer command replaces the running one.
#include <cmath>

#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"

namespace {

constexpr int N = SUPERIMPOSED_QUEUE_NUM;

void SuperCmd_Done(int a, Superimposed_ctrl &e, int error_id) {
  NC_private_axis_t &p = NC_Priv(a);
  if (error_id == 0)
    nc_ring::finish_done(e);
  else
    nc_ring::finish_error(e, error_id);
  nc_ring::pop(NC_Axis(a).SuperQueue);
  p.bSuperimposeding = false;
  p.iSuperSwitchFlag = 0;
  p.iSuperStartSlot = -1;
}

bool Finite(double x) { return std::isfinite(x); }

}  // namespace

void NC_HandleSuperQueue(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  MC_Superimposed_BufQueue &q = NC_Axis(a).SuperQueue;
  if (!nc_ring::read_index_ok(q)) NC_RepairRing(a, q);
  const int32_t rd = nc_ring::load_relaxed(q.RdIdx);
  const int32_t wd = nc_ring::load_acquire(q.WdIdx);
  if (!nc_ring::in_range<N>(rd) || !nc_ring::in_range<N>(wd) || rd == wd) return;

  const int newest = (wd - 1 + N) % N;
  for (int i = rd; i != newest; i = (i + 1) % N) nc_ring::finish_error(q.CmdBuf[i], MC_ERROR_COMMANDABORT);
  if (newest != rd) nc_ring::store_release(q.RdIdx, newest);
  Superimposed_ctrl &e = q.CmdBuf[newest];
  if (p.iSuperStartSlot != newest || p.iSuperStartIdx != e.iBufidx) {
    p.iSuperStartSlot = newest;
    p.iSuperStartIdx = e.iBufidx;
    nc_ring::mark_active(e);
    p.bSuperimposeding = true;
    p.iSuperSwitchFlag = 10;
  }

  switch (p.iSuperSwitchFlag) {
    case 10: {
      // A coupling left in this cycle hands its velocity, and the target it runs to, to the
      // planner only in its own module: the entry starts in the next cycle.
      if (p.iCurMode == Mode_CoupleVel && p.stCouple.iCoupleVelSwitchFlag == 0) break;
      // Admitted by the axis state like every other command, except that it rides on a
      // synchronised motion too (a stop, say, owns the axis until it is at rest).
      const int refusal =
          p.iAxisState == MC_Axis_SynchronizedMotion ? 0 : NC_CheckCmdState(p.iAxisState, e.Type);
      if (refusal != 0) {
        SuperCmd_Done(a, e, refusal);
        return;
      }
      // Only the values the command uses: a halt is not refused over a distance it ignores.
      const bool move = e.Type == AxisCmd_MoveSuperimposed;
      if (!Finite(e.Deceleration) || !Finite(e.Jerk) ||
          (move && (!Finite(e.Distance) || !Finite(e.VelocityDiff) || !Finite(e.Acceleration)))) {
        SuperCmd_Done(a, e, MC_ERROR_PARAMETER_NOT_CORRECT);
        return;
      }
      MQ_CmdData cmd{};
      double dcc = PM_Min_Nonzero(std::fabs(e.Deceleration), para.dData[AxisDcc]);
      double jerk = PM_Min_Nonzero(std::fabs(e.Jerk), para.dData[AxisJerk]);
      // A halt brakes in any case: with the axis's own values where the command's give none.
      if (!move) NC_StopLimits(a, e.Deceleration, e.Jerk, &dcc, &jerk);
      if (move) {
        double target;
        const int st = p.iAxisState;
        if (st == MC_Axis_StandStill || st == MC_Axis_SynchronizedMotion)
          target = p.fCurSetPos + e.Distance + p.fDelta;
        else if (st == MC_Axis_DiscreteMotion || st == MC_Axis_ContinousMotion)
          target = p.fTargetPos + e.Distance;
        else
          target = p.fCurSetPos + p.fDelta;
        if (int r = NC_TargetPositionCheck(a, target)) {
          SuperCmd_Done(a, e, r);
          return;
        }
        cmd.type = MQ_Move_Normal;
        cmd.s = e.Distance;
        cmd.v = NC_VelLimit(a, e.VelocityDiff);
        cmd.a = PM_Min_Nonzero(std::fabs(e.Acceleration), para.dData[AxisAcc]);
        cmd.d = dcc;
        cmd.j = jerk;
        if (!NC_PlanLimitsUsable(cmd.v, cmd.a, cmd.d, cmd.j)) {
          SuperCmd_Done(a, e, MC_ERROR_AXIS_CONFIG_ERROR);
          return;
        }
      } else {
        cmd.type = MQ_Move_Stop;
        cmd.a = dcc;
        cmd.d = dcc;
        cmd.j = jerk;
      }
      MQ_Move_Insert(&p.stSuperPlan, &cmd);
      p.iSuperSwitchFlag = 20;
      break;
    }
    case 20:
      if (p.stSuperPlan.done) {
        SuperCmd_Done(a, e, 0);
      } else if (p.iErrorBuf != 0) {
        p.iErrorBuf_1 = p.iErrorBuf;
        p.iSuperSwitchFlag = 100;
      }
      break;
    case 100:
      SuperCmd_Done(a, e, p.iErrorBuf_1);
      break;
    default:
      break;
  }
}

// Electronic gearing: the slave gears in (at once, or after a catch-up profile), answers its
// command, and while in gear its coupled velocity is the sum of its masters' set velocities
// of the same cycle, each times its ratio.
#include <cmath>

#include "nc/NC_Kernel.h"

namespace {

constexpr int kRunning = 0;  // catch-up still running
constexpr int kInGear = 1;   // catch-up run out (or none needed)

int MasterCount(const NC_Couple_t &c) { return c.num < 0 ? 0 : (c.num > NC_COUPLE_MAX ? NC_COUPLE_MAX : c.num); }

// Gearing in: kRunning, kInGear, or the error that failed it (as a negative number).
int GearIn(int n) {
  NC_Couple_t &c = NC_Priv(n).stCouple;
  switch (c.iSlaveType) {
    case MC_GearType_Linear:
    case MC_GearType_Dynamic: return kInGear;
    case MC_GearType_FlySaw_Vel:
    case MC_GearType_FlySaw_Pos: {
      if (c.iGearingSwitchFlag == 0) {
        const NC_FlySaw plan =
            c.iSlaveType == MC_GearType_FlySaw_Pos ? NC_GearPos_TypeChoose(n, 0) : NC_GearVel_TypeChoose(n);
        c.FlySaw = plan;
        // No plan and no reason would never answer: it fails as a bad parameter.
        if (!plan.flag) return -(plan.ErrorID > 0 ? plan.ErrorID : MC_ERROR_PARAMETER_NOT_CORRECT);
        c.iGearingSwitchFlag = 10;
        NC_SetStartSync(n, true);
        return kRunning;
      }
      const int r = NC_GearPos_Motion(n);
      if (r == 0) return kRunning;
      NC_SetStartSync(n, false);
      return r == 1 ? kInGear : -r;
    }
    default: return -MC_ERROR_PARAMETER_NOT_CORRECT;
  }
}

// In gear: the masters' set velocities times their ratios; a dynamic gear follows the PLC's
// ratio within one acceleration step per cycle.
void InGear(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  double v = 0.0;
  for (int i = 0, num = MasterCount(c); i < num; ++i)
    if (NC_AxisConfigured(c.Master[i])) v += NC_Priv(c.Master[i]).fCurSetVel * c.fGearRatio[i];
  if (c.iSlaveType == MC_GearType_Dynamic) {
    const double step = g_NC.ServoPeriod * p.stMove.fAcc;
    // The ratio read now acts from the next cycle; one that is no number is not taken.
    const double ratio = NC_Axis(n).PlcToNc.dPlcSet[PTN_GearRatio1];
    if (std::isfinite(ratio)) c.fGearRatio[0] = ratio;
    if (v - c.fCalVel_1 > step)
      v = c.fCalVel_1 + step;
    else if (-step > v - c.fCalVel_1)
      v = c.fCalVel_1 - step;
  }
  c.fCalVel = v;
  c.fCalVel_1 = v;
}

}  // namespace

void NC_GearControl_Module(int n) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  switch (c.iGearRunSwitchFlag) {
    case 0:
      // A catch-up takes the slave over at the velocity its planners leave it with: the
      // coupling carries that share on, and the catch-up is planned from it.
      if (c.iSlaveType == MC_GearType_FlySaw_Vel || c.iSlaveType == MC_GearType_FlySaw_Pos)
        c.fCalVel += p.fPlanVelCmd;
      MQ_Move_Reset(&p.stPlan);
      // A superimposed move the coupling takes the planner from is answered, not left waiting.
      if (p.bSuperimposeding) NC_Reset_SuperQueue(n);
      MQ_Move_Reset(&p.stSuperPlan);
      c.iGearRunSwitchFlag = 1;
      c.iGearingSwitchFlag = 0;
      c.iCoupleSwitchFlag = 0;
      break;
    case 1: {
      const int r = GearIn(n);
      if (r == kInGear) {
        NC_CoupleCmdEngaged(n);
        c.iGearRunSwitchFlag = 2;
      } else if (r < 0) {
        // A catch-up that fails leaves the slave braking from the velocity it has.
        NC_CoupleVel_Brake(n);
        NC_CurCmdFeedBack(n, -r);
        c.iGearRunSwitchFlag = 20;
      }
      break;
    }
    case 2: InGear(n); break;
    default: break;
  }
  NC_CoupleError_Cycle(n);
}

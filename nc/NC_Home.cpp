// Homing of an axis: find the reference point by the homing mode, make it the internal
// zero, move by the command's distance and name the point reached.
#include <cmath>

#include "nc/NC_Kernel.h"

namespace {

constexpr double kFar = 1e20;

// False, and nothing planned, when the axis's limits cannot carry a move over s: the
// planner would stand still and report the move done, or never finish it.
bool Home_Plan(int a, double s, double v) {
  const MC_Axis_para &para = NC_Para(a);
  MQ_CmdData cmd{};
  cmd.type = MQ_Move_Normal;
  cmd.s = s;
  cmd.v = v;
  cmd.a = para.dData[AxisAcc];
  cmd.d = para.dData[AxisDcc];
  cmd.j = para.dData[AxisJerk];
  if (s != 0.0 && !NC_PlanLimitsUsable(cmd.v, cmd.a, cmd.d, cmd.j)) return false;
  MQ_Move_Insert(&NC_Priv(a).stPlan, &cmd);
  return true;
}

void Home_Stop(int a) { NC_AxisPlanStop(a, &NC_Priv(a).stPlan); }

void Fail(int a, int error) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_CurCmdFeedBack(a, error);
  p.iHomeFlag = 0;
  p.iCurMode = Mode_IDLE;
  p.bIgnorePowerStop = false;
  p.iHomeSwitchFlag = 0;
}

enum Search { Searching, Found, Failed };

// Search of the default and auto-find modes; the outcome of this cycle.
Search SearchCam(int a, bool cam, bool autofind) {
  NC_private_axis_t &p = NC_Priv(a);
  const MC_Axis_para &para = NC_Para(a);
  const ManagePower_ctrl &pw = NC_Axis(a).Special[SpecialCmd_Power].Power;
  const bool done = p.stPlan.done;
  const int err = p.iErrorBuf;
  const double back = para.dData[HomeBackDis] >= 1e-6 ? para.dData[HomeBackDis] : kFar;
  const double away = para.bData[HomeDirection] ? -1.0 : 1.0;
  const double home = para.bData[HomeDirection] ? kFar : -kFar;
  const double slow = para.dData[HomeSlowVelocity], fast = para.dData[HomeFastVelocity];
  auto error_check = [&]() -> bool {
    if (err == 0) return false;
    Fail(a, err);
    return true;
  };
  int &st = p.iHomingSwitchFlag;
  switch (st) {
    case 0: {
      // Auto-find takes the direction enables as its end switches only while it searches
      // towards an end and stops there. Leaving the cam is travel like any other: an enable
      // that drops in its direction stops and fails the homing through the axis's own check.
      p.bIgnorePowerStop = autofind && !cam;
      bool planned;
      if (cam) {
        planned = Home_Plan(a, away * back, slow);
        st = 10;
      } else if (!autofind) {
        planned = Home_Plan(a, home, fast);
        st = 20;
      } else if (!pw.EnablePositive) {
        planned = Home_Plan(a, -kFar, fast);
        st = 200;
      } else if (!pw.EnableNegative) {
        planned = Home_Plan(a, kFar, fast);
        st = 300;
      } else {
        planned = Home_Plan(a, home, fast);
        st = 400;
      }
      if (planned) return Searching;
      Fail(a, MC_ERROR_AXIS_CONFIG_ERROR);
      return Failed;
    }
    case 10:  // leaving the cam slowly
      if (error_check()) return Failed;
      if (done) {
        Fail(a, MC_ERROR_HOME_SIGNAL_ERROR);
        return Failed;
      }
      if (!cam) {
        Home_Stop(a);
        st = 11;
      }
      return Searching;
    case 11:
      if (done) return Found;
      return error_check() ? Failed : Searching;
    case 20:  // fast search for the cam
      if (!cam) return error_check() ? Failed : Searching;
      Home_Stop(a);
      st = 21;
      return Searching;
    case 21:
      if (!done) return error_check() ? Failed : Searching;
      if (!cam) {
        Fail(a, MC_ERROR_HOME_CANNOT_FIND_BCAM);
        return Failed;
      }
      st = 0;
      return Searching;
    case 200:
    case 300:
    case 400: {
      bool end = false;
      if (st == 200) end = !pw.EnableNegative;
      if (st == 300) end = !pw.EnablePositive;
      if (st == 400) end = para.bData[HomeDirection] ? !pw.EnablePositive : !pw.EnableNegative;
      if (cam || end) {
        Home_Stop(a);
        st += 1;
        return Searching;
      }
      return error_check() ? Failed : Searching;
    }
    case 201:
    case 301:
      if (!done) return error_check() ? Failed : Searching;
      if (!cam) {
        Fail(a, MC_ERROR_HOMING_NOT_FIND_ZERO);
        return Failed;
      }
      st = 0;
      return Searching;
    case 401:
      if (!done) return error_check() ? Failed : Searching;
      st = 0;
      return Searching;
    default:
      return Searching;
  }
}

}  // namespace

void NC_MoveHome_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const int idx = p.stMove.iCmdIdx;
  if (idx < 0 || idx >= AXIS_CMD_QUEUE_NUM) return;
  // The command as taken; only the cam signal is read from its slot, and only while the
  // slot still holds the command (the PLC keeps it current there).
  MoveHome_ctrl &cmd = p.stHomeCmd;
  if (const Axis_Cmd_t *slot = NC_CurCmdSlot(a)) cmd.bCalibrationCam = slot->CmdData.MoveHome.bCalibrationCam;
  const int mode = cmd.HomingMode;
  switch (p.iHomeSwitchFlag) {
    case 0:
      p.iHomeFlag = 2;
      p.iHomingSwitchFlag = 0;
      p.iHomeSwitchFlag = 1;
      break;
    case 1: {
      Search r = Searching;
      switch (mode) {
        case MC_UnHome:
        case MC_RefPulse:
        case MC_Direct:
        case MC_Block:
        case MC_ForceCalibration:
        case MC_ResetCalibration:
          r = Found;
          break;
        case MC_Absolute:
          if (p.iHomingSwitchFlag == 0) {
            if (Home_Plan(a, -p.fZeroMotorPosFb * NC_Para(a).dData[AxisOutPutScale] - p.fCurSetPos,
                          NC_Para(a).dData[HomeFastVelocity])) {
              p.iHomingSwitchFlag = 10;
            } else {
              Fail(a, MC_ERROR_AXIS_CONFIG_ERROR);
              r = Failed;
            }
          } else if (p.stPlan.done) {
            r = Found;
          } else if (p.iErrorBuf != 0) {
            Fail(a, p.iErrorBuf);
            r = Failed;
          }
          break;
        case MC_DefaultHoming:
          r = SearchCam(a, cmd.bCalibrationCam != 0, false);
          break;
        case MC_AutoFind:
          r = SearchCam(a, cmd.bCalibrationCam != 0, true);
          break;
        default:
          break;
      }
      if (r != Found) break;
      p.bIgnorePowerStop = false;
      // The reference is taken only from a good feedback on an axis without an error: a count
      // that is none would become the zero, and the drive would be sent there.
      if (mode != MC_UnHome && (p.bFeedbackFault || p.iErrorBuf != 0)) {
        Fail(a, p.bFeedbackFault ? MC_ERROR_OPERA_IN_ERROR : p.iErrorBuf);
        break;
      }
      if (mode == MC_UnHome) {
        NC_CurCmdFeedBack(a, 0);
        p.iHomeFlag = 0;
        p.iCurMode = Mode_IDLE;
        p.iHomeSwitchFlag = 0;
        break;
      }
      p.iMotorCycle = 0;
      p.fCurSetPos = 0.0;
      // The absolute search has brought the axis to the drive's own zero: that count stays
      // the reference. Every other mode takes the count where the axis rests.
      p.fZeroMotorPosFb = mode == MC_Absolute ? 0.0 : static_cast<double>(Pin_GetMotorPosFb(a)) - p.fMotorOffset;
      p.fCurActPos = NC_PosFbCycle(a);
      p.fCurActPos_1 = p.fCurActPos;
      VelComp_Reset(a);
      p.iHomeSwitchFlag = 2;
      break;
    }
    case 2:
      if (Home_Plan(a, cmd.Distance, NC_Para(a).dData[HomeFastVelocity]))
        p.iHomeSwitchFlag = 3;
      else
        Fail(a, MC_ERROR_AXIS_CONFIG_ERROR);
      break;
    case 3:
      if (p.iErrorBuf != 0) {
        Fail(a, p.iErrorBuf);
      } else if (p.stPlan.done) {
        p.iHomeFlag = 1;
        p.fDelta = cmd.Position - p.fCurSetPos;
        NC_CurCmdFeedBack(a, 0);
        p.iCurMode = Mode_IDLE;
        p.iHomeSwitchFlag = 0;
      }
      break;
    default:
      break;
  }
}

int NC_UpdateHomeState(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const int encoder = NC_Para(a).bData[EncoderType] ? 1 : 0;
  if (p.iHomeFlag != 2) {
    if (!encoder && p.iLastEncoderType != 0) p.iHomeFlag = 0;
    if (encoder) p.iHomeFlag = 1;
  }
  p.iLastEncoderType = encoder;
  return p.iHomeFlag;
}

// Electronic cam: the slave's position as a function of its master's, piecewise by the
// segments of a cam table. Activation (optionally after positioning the slave on the table's
// start value and waiting for the master's period boundary), then every cycle the master
// phase, the table value and the coupled velocity that puts the slave there.
#include <cmath>

#include "nc/NC_CamLaw.h"
#include "nc/NC_Kernel.h"

namespace {

int Points(const MC_CamPoints &t) { return t.PointNum < 0 ? 0 : (t.PointNum > CAM_POINT_MAX ? CAM_POINT_MAX : t.PointNum); }

// Segment i of the table exists and x lies on it.
bool OnSegment(int i, double x, const MC_CamPoints &t) {
  return i >= 0 && i + 1 < Points(t) && x >= t.PointX[i] && x <= t.PointX[i + 1];
}

// Ends the cam command with an error and leaves the mode.
void Fail(int n, int error_id) {
  NC_private_axis_t &p = NC_Priv(n);
  p.iCurMode = Mode_IDLE;
  p.stCouple.fCalVel = 0.0;
  p.stCouple.iCamActiveSwitchFlag = 0;
  p.stCouple.iCamRunSwitchFlag = 10;
  NC_CurCmdFeedBack(n, error_id);
}

// Positioning move of the slave onto the table's start value (PLC coordinates). False when
// the axis has no limits to plan it with.
bool StartPositioning(int n, const MC_CamPoints &t) {
  NC_private_axis_t &p = NC_Priv(n);
  const MC_Axis_para &para = NC_Para(n);
  MQ_CmdData cmd{};
  cmd.type = MQ_Move_Normal;
  cmd.s = t.PointY - NC_GetAxisSetPos(n);
  cmd.v = NC_VelLimit(n, 0.0);
  cmd.a = para.dData[AxisAcc];
  cmd.d = para.dData[AxisDcc];
  cmd.j = para.dData[AxisJerk];
  // Without velocity, acceleration and deceleration the planner would report the move done
  // where it started. A jerk of 0 is no jerk limit.
  if (!NC_PlanLimitsUsable(cmd.v, cmd.a, cmd.d, cmd.j, true)) return false;
  MQ_Move_Insert(&p.stPlan, &cmd);
  return true;
}

// The master is about to cross its period boundary within the next cycle.
bool AtPeriodBoundary(int master, double period) {
  const double rem = PM_fmod(NC_GetAxisSetPos(master), period);
  const double step = g_NC.ServoPeriod * NC_Priv(master).fCurSetVel;
  if (NC_Priv(master).fCurSetVel >= 0.0) return step > period - std::fabs(rem);
  return std::fabs(step) > std::fabs(rem);
}

// Activation sub-states; true when the cam starts in this cycle.
bool Activate(int n, const MC_CamPoints &t) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  const MoveCamIn_ctrl &cmd = c.CamIn;
  if (cmd.ActivationMode == MC_Camactivation_Instantaneous) return true;
  const bool slave_rel = cmd.StartMode == MC_StartMode_Relative || cmd.StartMode == MC_StartMode_MasterAbs_SlavesRel;
  const bool master_rel = cmd.StartMode == MC_StartMode_Relative || cmd.StartMode == MC_StartMode_MasterRel_SlavesAbs;
  switch (c.iCamActiveSwitchFlag) {
    case 0:
      if (slave_rel) {
        c.iCamActiveSwitchFlag = 2;
      } else if (StartPositioning(n, t)) {
        c.iCamActiveSwitchFlag = 1;
      } else {
        Fail(n, MC_ERROR_AXIS_CONFIG_ERROR);
      }
      return false;
    case 1:
      if (p.stPlan.done)
        c.iCamActiveSwitchFlag = 2;
      else if (p.iErrorBuf > 0)
        Fail(n, p.iErrorBuf);
      return false;
    case 2:
      if (master_rel || AtPeriodBoundary(c.Master[0], t.PointX[Points(t) - 1] - t.PointX[0]))
        c.iCamActiveSwitchFlag = 3;
      return false;
    case 3:
      c.iCamActiveSwitchFlag = 0;
      return true;
    default:
      c.iCamActiveSwitchFlag = 0;
      return false;
  }
}

void Start(int n) {
  NC_Couple_t &c = NC_Priv(n).stCouple;
  const double master = NC_GetAxisSetPos(c.Master[0]);
  const double slave = NC_GetAxisSetPos(n);
  switch (c.CamIn.StartMode) {
    case MC_StartMode_Absolute: c.fCamMaster = 0.0, c.fCamSlave = 0.0; break;
    case MC_StartMode_Relative: c.fCamMaster = master, c.fCamSlave = slave; break;
    case MC_StartMode_MasterAbs_SlavesRel: c.fCamMaster = 0.0, c.fCamSlave = slave; break;
    case MC_StartMode_MasterRel_SlavesAbs: c.fCamMaster = master, c.fCamSlave = 0.0; break;
    default: break;
  }
  c.fCamSuper = 0.0;
  NC_CoupleCmdEngaged(n);
  c.iCamRunSwitchFlag = 1;
}

void Run(int n, const MC_CamPoints &t) {
  NC_private_axis_t &p = NC_Priv(n);
  NC_Couple_t &c = p.stCouple;
  const MoveCamIn_ctrl &cmd = c.CamIn;
  const int k = Points(t);
  if (k >= 2) {
    const double period = t.PointX[k - 1] - t.PointX[0];
    const double master = NC_GetAxisSetPos(c.Master[0]);
    const double d = std::fabs(master - c.fCamMaster);
    const double xm = master >= c.fCamMaster ? PM_fmod(d, period) : period - PM_fmod(d, period);
    const double x = (xm + cmd.MasterOffset) / cmd.MasterScaling;
    double pos = NC_CamValue(t, x) * cmd.SlaveScaling + cmd.SlaveOffset;
    if (cmd.StartMode == MC_StartMode_Relative || cmd.StartMode == MC_StartMode_MasterAbs_SlavesRel)
      pos += c.fCamSlave;
    // A superimposed move rides on the cam: the table position is held with what it has added
    // (its velocity of the last cycle, which the set position now holds), not pulled back.
    c.fCamSuper += p.stSuperPlan.v_out * g_NC.ServoPeriod;
    c.fCalVel = (NC_Tran_to_IntCoord(n, pos) + c.fCamSuper - p.fCurSetPos) / g_NC.ServoPeriod;
  }
  NC_CoupleError_Cycle(n);
}

}  // namespace

double NC_PolynomN(int i, int N, double x, const MC_CamPoints &t) {
  if (!OnSegment(i, x, t) || N < 0 || N >= CAM_COEF_NUM) return 0.0;
  return nc_cam::Polynom(N, t.Solve[i], x);
}

double NC_Besthorn(int i, double x, const MC_CamPoints &t) {
  return OnSegment(i, x, t) ? nc_cam::Besthorn(t.Solve[i], x) : 0.0;
}

double NC_Sinusline(int i, double x, const MC_CamPoints &t) {
  return OnSegment(i, x, t) ? nc_cam::Sinusline(t.Solve[i], x) : 0.0;
}

double NC_Modsin(int i, double x, const MC_CamPoints &t) {
  return OnSegment(i, x, t) ? nc_cam::Modsin(t.Solve[i], t.PointX[i], t.PointX[i + 1], x) : 0.0;
}

double NC_Modsin_V(int i, double x, const MC_CamPoints &t) {
  return OnSegment(i, x, t) ? nc_cam::Modsin_V(t.Solve[i], t.PointX[i], x) : 0.0;
}

int NC_binary(const MC_CamPoints &t, double x) {
  int low = 0, high = Points(t) - 1;
  if (high < 0) return 0;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (t.PointX[mid] >= x)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

double NC_CamValue(const MC_CamPoints &t, double x) {
  const int k = Points(t);
  if (k < 2) return 0.0;
  // Outside the table the slave keeps the value of the nearest end rather than dropping to
  // the offset.
  if (!(x >= t.PointX[0])) x = t.PointX[0];
  if (x > t.PointX[k - 1]) x = t.PointX[k - 1];
  int i = NC_binary(t, x) - 1;
  if (i < 0) i = 0;
  return OnSegment(i, x, t) ? nc_cam::SegmentValue(t.type[i], t.Solve[i], t.PointX[i], t.PointX[i + 1], x) : 0.0;
}

bool NC_CamTableValid(const MC_CamPoints &t) {
  if (t.PointNum < 2 || t.PointNum > CAM_POINT_MAX || !std::isfinite(t.PointY)) return false;
  for (int k = 0; k < t.PointNum; ++k) {
    if (!std::isfinite(t.PointX[k])) return false;
    if (k > 0 && !(t.PointX[k] > t.PointX[k - 1])) return false;
  }
  for (int i = 0; i + 1 < t.PointNum; ++i) {
    if (t.type[i] < MC_CamLineType_Polynom1 || t.type[i] > MC_CamLineType_Modsin_V) return false;
    for (double c : t.Solve[i])
      if (!std::isfinite(c)) return false;
    // The sine laws divide by their rates.
    if (t.type[i] == MC_CamLineType_Modsin && t.Solve[i][0] == 0.0) return false;
    if (t.type[i] == MC_CamLineType_Modsin_V && (t.Solve[i][1] == 0.0 || t.Solve[i][2] == 0.0)) return false;
  }
  return true;
}

void NC_CamControl_Module(int n) {
  NC_Couple_t &c = NC_Priv(n).stCouple;
  const MC_CamPoints &t = NC_Priv(n).stCamTable;
  switch (c.iCamRunSwitchFlag) {
    case 0:
      if (Activate(n, t)) Start(n);
      break;
    case 1: Run(n, t); break;
    default: break;
  }
}

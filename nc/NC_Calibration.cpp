// Height calibration and real-time calibration of the body reading.
#include "nc/NC_Calibration.h"

#include <cmath>
#include <cstdint>

#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"

bool Cali_Plan(int a, double s, double v, double j) {
  const MC_Axis_para &para = NC_Para(a);
  MQ_CmdData cmd{};
  cmd.type = MQ_Move_Normal;
  cmd.s = s;
  cmd.v = v;
  cmd.a = para.dData[AxisAcc];
  cmd.d = para.dData[AxisDcc];
  cmd.j = j;
  auto usable = [](double x) { return x > 0.0 && std::isfinite(x); };
  if (!std::isfinite(s) || !usable(cmd.v) || !usable(cmd.a) || !usable(cmd.d) || !usable(cmd.j)) return false;
  MQ_Move_Insert(&NC_Priv(a).stPlan, &cmd);
  return true;
}

void NC_Calibreation_Module(int) {}

namespace {

// Outcome of one step of the real-time calibration.
struct RTCalStep {
  int result;      // 0 running, 1 finished, else the error id
  bool succeeded;  // the reading at the top may be taken as the new body reading
  bool axis_error; // result is the axis's own error code
};

// |r - C_1| without overflow: readings span the whole 32-bit range.
double BodyDiff(int32_t r, int32_t c1) {
  const int64_t d = static_cast<int64_t>(r) - static_cast<int64_t>(c1);
  return static_cast<double>(d < 0 ? -d : d);
}

RTCalStep RTCal_MoveProcess(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_Calibration_t &c = p.stCalibration;
  const MC_Axis_para &para = NC_Para(a);
  switch (c.iMoveSwitchFlag) {
    case 0: {
      const double top = PM_Limit(NC_GetMinLimitPos(a), para.dData[CalOverUpCoord], NC_GetMaxLimitPos(a));
      const double dist = top - NC_GetAxisSetPos(a);
      if (!(dist > 1e-6)) return {1, false, false};
      if (!Cali_Plan(a, dist, para.dData[AxisDefaultVel], para.dData[AxisJerk]))
        return {MC_ERROR_AXIS_CONFIG_ERROR, false, false};
      c.iMoveSwitchFlag = 10;
      c.steppos = p.fCurActPos;
      return {0, false, false};
    }
    case 10: {
      if (!p.stPlan.done) {
        if (p.iErrorBuf != 0) return {p.iErrorBuf, false, true};
        return {0, false, false};
      }
      if (p.fCurActPos - c.steppos < para.dData[RTCaliEffectDis]) return {1, false, false};
      const AuxCalibration_t &cali = g_NC.aux->Axis[a].stCali;
      const double d = BodyDiff(Pin_GetHeightCap(a), nc_ring::load_relaxed(cali.C_1));
      const double warn = para.dData[RTCaliBodyCapWarn];
      if (para.bData[HeightType] && nc_ring::load_flag(cali.bCaliComplete) && d > warn)
        return {MC_ERROR_RTCALI_BODY_DCAP_TOO_LARGE, false, false};
      if (!(d < warn)) return {1, false, false};
      return {1, nc_ring::read_once(cali.Travel) >= para.dData[RTCaliEffectH], false};
    }
    default: return {0, false, false};
  }
}

}  // namespace

void NC_RTCalibreation_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const RTCalStep s = RTCal_MoveProcess(a);
  if (s.result == 0) return;
  Axis_Cmd_t *e = NC_CurCmdEntry(a);
  const bool force = e != nullptr && nc_ring::load_flag(e->CmdData.RTCalibrate.Force);
  if (p.iErrorBuf == 0 && !s.axis_error && (s.succeeded || force)) {
    if (e != nullptr) nc_ring::store_flag(e->CmdData.RTCalibrate.Succeeded, true);
    const int32_t r = Pin_GetHeightCap(a);
    Aux_Axis_data_t &aux = g_NC.aux->Axis[a];
    // The reading first, then the flag that announces it.
    nc_ring::store_relaxed(aux.stCali.C_body, r);
    nc_ring::store_relaxed(aux.stSavePara.C_body_sp, r);
    nc_ring::store_flag(aux.stSavePara.isSave, true);
    NC_CurCmdFeedBack(a, MC_ERROR_NO_ERROR);
  } else if (s.result == 1 && p.iErrorBuf == 0) {
    NC_CurCmdFeedBack(a, MC_ERROR_NO_ERROR);
  } else {
    // An axis error that arrives as the lift ends still fails the command.
    NC_CurCmdFeedBack(a, s.result == 1 ? p.iErrorBuf : s.result);
  }
  p.iCurMode = Mode_IDLE;
}

// Height calibration, its rating, and the real-time calibration of the body reading.
#include "nc/NC_Calibration.h"

#include <cmath>
#include <cstdint>

#include "nc/NC_Height.h"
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
  if (!std::isfinite(s) || !NC_PlanLimitsUsable(cmd.v, cmd.a, cmd.d, cmd.j)) return false;
  MQ_Move_Insert(&NC_Priv(a).stPlan, &cmd);
  return true;
}

namespace {

// Outcome of one step of a calibration.
struct CalStep {
  int result;       // 0 running, 1 finished, else the error id
  bool axis_error;  // result is the axis's own error code (it fails the command whatever its value)
};

constexpr CalStep kRunning{0, false};
constexpr int kBatch = AUX_CAP_NUM;  // readings per batch, one per cycle
constexpr int kSettleCycles = 300;   // cycles at rest after the touch before the reach check
constexpr double kTopMargin = 3.0;   // least room between the touch and the calibration's top
// The downward search's watch of the reading: a reading that stays bit-identical while the search
// has commanded the head this far down is one the sensor or its fieldbus no longer refreshes (a
// live one changes all the way down to the sheet), and the search would run on into the sheet.
// Watched while the axis's mapping places the reading within the sensor's reliable range (2 below
// the top of the reference curve, as following watches its reading): beyond it a reading may stand.
constexpr double kSearchFrozenMove = 0.5;
constexpr double kReliableHeight = 40.0 - 2.0;

bool Usable(double x) { return NC_LimitUsable(x); }

// The calibration's top: its upper coordinate within the soft limits.
double Cal_Top(int a) {
  return PM_Limit(NC_GetMinLimitPos(a), NC_Para(a).dData[CalOverUpCoord], NC_GetMaxLimitPos(a));
}

// Calibration heights in use: the configured count within 0 .. 30.
int Cal_HeightNum(const CalibrationPara &h) {
  const int n = nc_ring::read_once(h.num);
  return n < 0 ? 0 : (n > CALIBRATION_H_MAX ? CALIBRATION_H_MAX : n);
}

void Cali_Stop(int a) {
  NC_AxisPlanStop(a, &NC_Priv(a).stPlan);
}

// Check heights (midpoints of neighbouring measured heights up to 5.0) and the stability
// height (the measured height nearest 1.0).
void Cal_Quality_Init(NC_Calibration_t &c, const CalibrationPara &h) {
  c.accuracy_num = 0;
  c.accuracy_count = 0;
  c.accuracy = 0.0;
  for (int j = 1; j < c.iIndexNum && h.H[j] <= 5.0; ++j) c.accuracy_h[c.accuracy_num++] = (h.H[j - 1] + h.H[j]) / 2;
  c.stability = 0.0;
  c.cap_max = 0;
  c.cap_min = 100000000;
  c.stability_index = 0;
  double best = 1e20;
  for (int j = 0; j < c.iIndexNum; ++j) {
    const double d = std::fabs(h.H[j] - 1.0);
    if (d < best) {
      best = d;
      c.stability_index = j;
    }
  }
}

void Cal_Quality_Accuracy_Cycle(NC_Calibration_t &c, double height, int r) {
  const int k = c.accuracy_count;
  if (k < c.accuracy_num && height >= c.accuracy_h[k]) {
    c.accuracy_cap[k] = r;
    c.accuracy_count = k + 1;
  }
}

void Cal_Quality_Stability_Cycle(NC_Calibration_t &c, int r) {
  if (c.iIndex != c.stability_index) return;
  if (r > c.cap_max) c.cap_max = r;
  if (r < c.cap_min) c.cap_min = r;
}

// Rates the fit just published: the mean height error at the check heights (0.0 without
// any) and the spread of the readings at the stability height.
void Cal_Quality_Res(NC_Calibration_t &c, const AuxCalibration_t &fit, const CalibrationPara &h) {
  double sum = 0.0;
  for (int i = 0; i < c.accuracy_num; ++i) sum += std::fabs(Cal_GetH(&fit, c.accuracy_cap[i]) - c.accuracy_h[i]);
  c.accuracy = c.accuracy_num > 0 ? sum / c.accuracy_num : 0.0;
  const double hs = h.H[c.stability_index];
  c.stability = (std::fabs(Cal_GetH(&fit, c.cap_max) - hs) + std::fabs(Cal_GetH(&fit, c.cap_min) - hs)) * 0.5;
}

// One cycle of the downward search: true when the reading shows the touch, either as a drop
// of more than CalCapStep in one cycle or as a moving sum of changes (over 51 cycles) below
// -CalCapSumStep that has found no new low for more than 20 cycles.
bool Cal_GetCapStep(int a, NC_Calibration_t &c, int r) {
  const MC_Axis_para &para = NC_Para(a);
  const int64_t dc = static_cast<int64_t>(r) - static_cast<int64_t>(c.cap_1);
  c.buf.input = static_cast<double>(dc);
  delayctrl_average(&c.buf);
  bool slow = false;
  if (PM_Min(c.buf.sum, c.dc_max) == c.dc_max) {
    ++c.t_sum;
    slow = c.t_sum > 20 && c.dc_max < -para.dData[CalCapSumStep];
  } else {
    c.dc_max = c.buf.sum;
    c.t_sum = 0;
  }
  c.cap_1 = r;
  return static_cast<double>(dc) < -para.dData[CalCapStep] || slow;
}

// Takes reading r into the batch; true once the batch is full.
bool Cal_TakeReading(NC_Calibration_t &c, AuxCalibration_t &aux, int r) {
  aux.Cap[c.iPointNum] = r;
  return ++c.iPointNum >= kBatch;
}

CalStep Cal_MoveProcess(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_Calibration_t &c = p.stCalibration;
  const MC_Axis_para &para = NC_Para(a);
  const CalibrationPara &heights = para.stCali;
  AuxCalibration_t &aux = g_NC.aux->Axis[a].stCali;
  const int r = Pin_GetHeightCap(a);
  // An axis in error fails the calibration in any step: the readings of an axis the drive no
  // longer holds describe no calibration height.
  if (p.iErrorBuf != 0) return {p.iErrorBuf, true};
  switch (c.iMoveSwitchFlag) {
    case 0:
      // Requests an earlier run left unanswered (it was aborted) are withdrawn first: their
      // batches would be taken into this calibration.
      nc_ring::store_flag(aux.bRecordRequest, false);
      nc_ring::store_flag(aux.bFitRequest, false);
      nc_ring::store_flag(aux.bSynComplete, false);
      nc_ring::store_flag(aux.bSynRequest, true);
      c.iMoveSwitchFlag = 1;
      return kRunning;
    case 1:
      if (nc_ring::load_flag(aux.bSynComplete)) c.iMoveSwitchFlag = 2;
      return kRunning;
    case 2: {
      // The search runs down to the negative soft limit: without one it would have no end.
      // Every move of the calibration must be one the planner can finish.
      const double min = NC_GetMinLimitPos(a);
      if (!(min > -1e20) || !std::isfinite(para.dData[CalOverUpCoord]) || !Usable(para.dData[LeaveBoardVel]) ||
          !Usable(para.dData[AxisDefaultVel]))
        return {MC_ERROR_AXIS_CONFIG_ERROR, false};
      if (!Cali_Plan(a, min - NC_GetAxisSetPos(a), para.dData[FindBoardVel], para.dData[AxisJerk]))
        return {MC_ERROR_AXIS_CONFIG_ERROR, false};
      c.t_sum = 0;
      c.dc_max = 0.0;
      c.buf.backlen = 50;
      delayctrl_init(&c.buf, 0.0);
      c.cap_1 = r;
      c.search_cap = r;
      c.search_pos = p.fCurSetPos;
      c.iMoveSwitchFlag = 3;
      return kRunning;
    }
    case 3:
      if (p.stPlan.done) return {MC_ERROR_NO_FIND_CAP_STEP, false};
      if (!Cal_GetCapStep(a, c, r)) {
        if (r != c.search_cap || !(p.fCurActH < kReliableHeight)) {
          c.search_cap = r;
          c.search_pos = p.fCurSetPos;
        } else if (!(c.search_pos - p.fCurSetPos <= kSearchFrozenMove)) {
          // A frozen reading shows no touch: the search stops before it runs into the sheet.
          Cali_Stop(a);
          c.iMoveSwitchFlag = 5;
        }
        return kRunning;
      }
      Cali_Stop(a);
      nc_ring::store_relaxed(aux.C_step, r);
      c.delay = 0;
      c.iIndex = 0;
      c.steppos = p.fCurActPos;
      c.iMoveSwitchFlag = 4;
      return kRunning;
    case 5:
      // The search stopped on a frozen reading: failed once the axis is at rest.
      return p.stPlan.done ? CalStep{MC_ERROR_CURHEIGHT_NOT_CORRECT, false} : kRunning;
    case 4: {
      if (!p.stPlan.done || ++c.delay < kSettleCycles) return kRunning;
      const double reach = Cal_Top(a) - kTopMargin - NC_Tran_to_ExtCoord(a, p.fCurActPos);
      if (!(reach >= 0.0)) return {MC_ERROR_CAL_UP_COORD_TOO_LOW, false};
      const int num = Cal_HeightNum(heights);
      int count = 0;
      for (int j = 0; j < num; ++j)
        if (heights.H[j] <= reach) ++count;
      if (count <= 9) return {MC_ERROR_CAL_TRAVEL_TOO_SMALL, false};
      c.iIndexNum = count;
      Cal_Quality_Init(c, heights);
      c.iMoveSwitchFlag = 12;
      return kRunning;
    }
    case 12: {
      const double j = PM_Min(para.dData[AxisJerk], 5000.0);
      if (!Cali_Plan(a, c.steppos + heights.H[c.iIndex] - p.fCurActPos, para.dData[LeaveBoardVel], j))
        return {MC_ERROR_AXIS_CONFIG_ERROR, false};
      c.iMoveSwitchFlag = 13;
      return kRunning;
    }
    case 13:
      Cal_Quality_Accuracy_Cycle(c, p.fCurActPos - c.steppos, r);
      if (p.stPlan.done) {
        nc_ring::store_flag(aux.bRecordComplete, false);
        c.iPointNum = 0;
        c.iMoveSwitchFlag = 14;
      }
      return kRunning;
    case 14:
      Cal_Quality_Stability_Cycle(c, r);
      if (Cal_TakeReading(c, aux, r)) {
        // The batch and its height first, then the flag that announces them.
        aux.dH = p.fCurActPos - c.steppos;
        nc_ring::store_flag(aux.bRecordRequest, true);
        c.iMoveSwitchFlag = 15;
      }
      return kRunning;
    case 15:
      if (!nc_ring::load_flag(aux.bRecordComplete)) return kRunning;
      if (++c.iIndex == c.iIndexNum) {
        nc_ring::store_flag(aux.bFitComplete, false);
        nc_ring::store_flag(aux.bFitRequest, true);
        c.iMoveSwitchFlag = 16;
      } else {
        c.iMoveSwitchFlag = 12;
      }
      nc_ring::store_flag(aux.bRecordComplete, false);
      return kRunning;
    case 16:
      if (nc_ring::load_flag(aux.bFitError)) return {MC_ERROR_CAL_FIT_ERROR, false};
      if (!nc_ring::load_flag(aux.bFitComplete)) return kRunning;
      if (!Cali_Plan(a, Cal_Top(a) - NC_GetAxisSetPos(a), para.dData[AxisDefaultVel], para.dData[AxisJerk]))
        return {MC_ERROR_AXIS_CONFIG_ERROR, false};
      nc_ring::store_flag(aux.bRecordComplete, false);
      c.iMoveSwitchFlag = 17;
      return kRunning;
    case 17:
      if (p.stPlan.done) {
        c.iPointNum = 0;
        c.iMoveSwitchFlag = 18;
      }
      return kRunning;
    case 18:
      if (Cal_TakeReading(c, aux, r)) {
        aux.dS = p.fCurActPos - c.steppos;
        nc_ring::store_flag(aux.bRecordRequest, true);
        c.iMoveSwitchFlag = 19;
      }
      return kRunning;
    case 19:
      if (!nc_ring::load_flag(aux.bRecordComplete)) return kRunning;
      Cal_Quality_Res(c, aux, heights);
      return {1, false};
    default: return kRunning;
  }
}

}  // namespace

void NC_Calibreation_Module(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  const CalStep s = Cal_MoveProcess(a);
  if (s.result == 0) return;
  if (s.result == 1 && !s.axis_error) {
    if (Axis_Cmd_t *e = NC_CurCmdEntry(a)) {
      const NC_Calibration_t &c = p.stCalibration;
      const AuxCalibration_t &aux = g_NC.aux->Axis[a].stCali;
      MoveHeightCalibrate_ctrl &out = e->CmdData.HeightCalibrate;
      out.Accuracy = c.accuracy;
      out.Stability = c.stability;
      out.HitPanelCap = nc_ring::read_once(aux.C_0);
      out.BodyCap = nc_ring::read_once(aux.C_1);
    }
    NC_CurCmdFeedBack(a, MC_ERROR_NO_ERROR);
  } else {
    NC_CurCmdFeedBack(a, s.result);
  }
  p.iCurMode = Mode_IDLE;
}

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
      const double dist = Cal_Top(a) - NC_GetAxisSetPos(a);
      if (!(dist > 1e-6)) return {1, false, false};
      // Upward motion the PLC does not enable (a limit switch) is refused before the head moves, as
      // a move to a target is: no cycle of motion that the power rule then breaks off.
      if (const int r = NC_TargetPositionCheck(a, Cal_Top(a))) return {r, false, false};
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
  // Force overrides what the checks at the top found (no lift needed, too short a lift, too
  // large a difference), never a calibration that could not run: a configuration it cannot
  // move with, or an axis error.
  const bool checked = !s.axis_error && (s.result == 1 || s.result == MC_ERROR_RTCALI_BODY_DCAP_TOO_LARGE);
  if (p.iErrorBuf == 0 && checked && (s.succeeded || force)) {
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

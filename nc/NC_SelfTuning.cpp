// Self-tuning of a height axis: follow down to 1.0, two test strokes of 10.0 up and down
// with their data sets for the auxiliary program, back to the start.
#include "nc/NC_SelfTuning.h"

#include <cmath>

#include "nc/NC_Calibration.h"
#include "nc/NC_Kernel.h"
#include "nc/NC_Ring.h"

namespace {

// Outcome of one step.
struct TuneStep {
  int result;       // 0 running, 1 finished, else the error id
  bool axis_error;  // result is an axis error code or the application's id: fails whatever its value
};

constexpr TuneStep kRunning{0, false};

// A sub-step that has finished without error: the process goes on.
bool Proceed(const TuneStep &s) { return s.result == 1 && !s.axis_error; }
constexpr double kFollowHeight = 1.0;  // height the head follows down to
constexpr double kStroke = 10.0;       // length of a test stroke
constexpr double kSettle = 0.1;        // seconds at rest before the next step
constexpr int kUpSamples = 25;         // most samples of the upward stroke
constexpr double kSpacing = 0.2;       // least change of the followed signal between samples

bool Usable(double x) { return NC_LimitUsable(x); }

// The current height: the kernel's own measurement, or the one the PLC writes into the
// command while it runs. No number (or no command) reads as no height.
double getCurh(int a) {
  if (NC_Para(a).bData[HeightType]) return NC_Priv(a).fCurActH;
  const Axis_Cmd_t *e = NC_CurCmdSlot(a);
  return e != nullptr ? nc_ring::read_once(e->CmdData.MoveSelfTuning.CurHeight) : NAN;
}

// The follow controller's inputs of this cycle; false when the height is no number. Following
// does not go on on the last height then: the self-tuning ends with an error and following
// stops. The kernel's own reading is watched as a follow entry's is.
bool Tune_FollowInputs(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  Plan_Follow &F = p.stFollow.plan.follow;
  const double h = getCurh(a);
  if (!std::isfinite(h)) return false;
  F.curH = h;
  F.pos_cmd = p.fCurSetPos;
  F.pos_fb = p.fCurActPos;
  F.dis = 0.0;
  F.downstop = false;
  if (NC_Para(a).bData[HeightType]) NC_Follow_WatchReading(a);
  return true;
}

constexpr TuneStep kNoHeight{MC_ERROR_CURHEIGHT_NOT_CORRECT, false};

bool Tune_Plan(int a, double s, double v) { return Cali_Plan(a, s, v, NC_Para(a).dData[AxisJerk]); }

void Tune_CollectData_Init(NC_SelfTuning_t &t, double pos_min, double pos_max) {
  t.iCollectState = 0;
  t.pos_min = pos_min;
  t.pos_max = pos_max;
}

// The counts of a data set are the kernel's own: the segment gets copies for the application to
// read, written again with each request, and whatever stands there indexes nothing here.
void Tune_Publish(const NC_SelfTuning_t &t, AuxSelfTuning_t &d) {
  d.count = t.count;
  d.mid = t.mid;
}

// Records a sample when the followed signal lies within the window and has moved at least
// the spacing (in the stroke's direction) since the last one.
void Tune_Record(NC_SelfTuning_t &t, AuxSelfTuning_t &d, double s1, double s2, int most, double dir,
                 double switch_at) {
  const double x = t.iCollectType == 0 ? s1 : s2;
  const double dx = t.iCollectType == 0 ? s1 - t.data1_s : s2 - t.data2_s;
  ++t.t_count;
  const int k = t.count;
  if (k > most || dx < t.pos_min || dx > t.pos_max || !(dir * (x - t.data_1) >= kSpacing)) return;
  d.TuneData1[k] = s1;
  d.TuneData2[k] = s2;
  d.t[k] = t.t_count;
  t.count = k + 1;
  Tune_Publish(t, d);
  if (t.iCollectType == 0 && dir * (dx - switch_at) > 0.0) {
    t.iCollectType = 1;
    t.data_1 = s2;
  } else {
    t.data_1 = t.iCollectType == 0 ? s1 : s2;
  }
}

// One cycle of a data set: the upward stroke, the downward one, each ending at rest.
// 1 once the data set is complete.
TuneStep Tune_CollectData_Cycle(int a, double s1, double s2) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_SelfTuning_t &t = p.stSelfTuning;
  AuxSelfTuning_t &d = g_NC.aux->Axis[a].stTuning;
  const double vel = NC_Para(a).dData[SelfTuningVel];
  switch (t.iCollectState) {
    case 0:
      if (!Tune_Plan(a, kStroke, vel)) return {MC_ERROR_AXIS_CONFIG_ERROR, false};
      t.count = 0;
      t.mid = 0;
      Tune_Publish(t, d);
      t.t_count = 0;
      t.delay = 0.0;
      t.iCollectType = 0;
      t.data_1 = s1;
      t.data1_s = s1;
      t.data2_s = s2;
      t.iCollectState = 10;
      return kRunning;
    case 10:
      Tune_Record(t, d, s1, s2, kUpSamples - 1, 1.0, t.pos_max - 0.5);
      if (!p.stPlan.done) return kRunning;
      t.delay += g_NC.ServoPeriod;
      if (t.delay >= kSettle) {
        if (!Tune_Plan(a, -kStroke, vel)) return {MC_ERROR_AXIS_CONFIG_ERROR, false};
        t.mid = t.count;
        Tune_Publish(t, d);
        t.iCollectType = 0;
        t.data_1 = p.fCurSetPos;
        t.delay = 0.0;
        t.iCollectState = 20;
      }
      return kRunning;
    case 20:
      Tune_Record(t, d, s1, s2, AUX_TUNE_NUM - 1, -1.0, 1.0);
      if (!p.stPlan.done) return kRunning;
      t.delay += g_NC.ServoPeriod;
      return {t.delay >= kSettle ? 1 : 0, false};
    default: return kRunning;
  }
}

// Waits for the application to take a data set; then its verdict.
TuneStep Tune_Answer(int a, const uint8_t &request) {
  if (nc_ring::load_flag(request)) return kRunning;
  const int err = nc_ring::load_acquire(g_NC.aux->Axis[a].stTuning.bCalErrorID);
  return err != 0 ? TuneStep{err, true} : TuneStep{1, false};
}

TuneStep Tune_Process(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_SelfTuning_t &t = p.stSelfTuning;
  const MC_Axis_para &para = NC_Para(a);
  AuxSelfTuning_t &d = g_NC.aux->Axis[a].stTuning;
  MQ_Follow &q = p.stFollow;
  // An axis in error fails the self-tuning in any step: its strokes no longer say anything.
  if (p.iErrorBuf != 0) return {p.iErrorBuf, true};
  switch (t.iSwitchFlag) {
    case 0: {
      // Following and every stroke must be ones the planners can finish. Following down takes
      // the axis's follow velocity (at most 100): without one it is refused as a follow
      // command is.
      const double v = PM_Min(100.0, p.stMove.fVel);
      if (!Usable(p.stMove.fVel) || !Usable(p.stMove.fAcc) || !Usable(p.stMove.fDcc) || !Usable(para.dData[SelfTuningVel]) ||
          !Usable(para.dData[AxisDefaultVel]) || !Usable(para.dData[AxisAcc]) || !Usable(para.dData[AxisDcc]) ||
          !Usable(para.dData[AxisJerk]))
        return {MC_ERROR_AXIS_CONFIG_ERROR, false};
      // A request an earlier run left unanswered (it was aborted) is withdrawn: its answer
      // would be taken for one of this run's data sets.
      nc_ring::store_flag(d.bCalFH_Request, false);
      nc_ring::store_flag(d.bCalCF_Request, false);
      NC_Follow_Init(a, kFollowHeight, v, p.stMove.fAcc, p.stMove.fDcc);
      q.plan.follow.followtype = 0;
      q.execute = true;
      t.pos = p.fCurSetPos;
      if (!Tune_FollowInputs(a)) return kNoHeight;
      t.iSwitchFlag = 10;
      return kRunning;
    }
    case 10:
      if (!Tune_FollowInputs(a)) return kNoHeight;
      // Abandoned at its time-out, or on a reading that no longer lives.
      if (q.error != 0) return {q.error, false};
      if (q.inplace) {
        q.stop = true;
        t.delay = 0.0;
        t.iSwitchFlag = 20;
      }
      return kRunning;
    case 20: {
      if (!q.done) {
        if (!Tune_FollowInputs(a)) return kNoHeight;
        return kRunning;
      }
      const double h = getCurh(a);
      if (!std::isfinite(h)) return kNoHeight;
      if (!(h >= 0.01)) return {MC_ERROR_SELFTUNING_HIT_PANEL, false};
      if (NC_GetAxisSetPos(a) + kStroke > NC_GetMaxLimitPos(a) - 0.5)
        return {MC_ERROR_SELFTUNING_TRAVEL_TOO_SMALL, false};
      t.delay += g_NC.ServoPeriod;
      if (t.delay >= kSettle) {
        Tune_CollectData_Init(t, 0.5, 3.5);
        t.iSwitchFlag = 30;
      }
      return kRunning;
    }
    case 30: {
      const TuneStep s = Tune_CollectData_Cycle(a, p.fCurActPos, getCurh(a));
      if (!Proceed(s)) return s;
      Tune_Publish(t, d);
      nc_ring::store_flag(d.bCalFH_Request, true);
      t.iSwitchFlag = 35;
      return kRunning;
    }
    case 35: {
      const TuneStep s = Tune_Answer(a, d.bCalFH_Request);
      if (!Proceed(s)) return s;
      t.pos_lag = p.fCurSetPos - p.fCurActPos;
      Tune_CollectData_Init(t, 3.5, 6.5);
      t.iSwitchFlag = 40;
      return kRunning;
    }
    case 40: {
      const TuneStep s = Tune_CollectData_Cycle(a, p.fCurSetPos, p.fCurActPos + t.pos_lag);
      if (!Proceed(s)) return s;
      Tune_Publish(t, d);
      nc_ring::store_flag(d.bCalCF_Request, true);
      t.iSwitchFlag = 45;
      return kRunning;
    }
    case 45: {
      const TuneStep s = Tune_Answer(a, d.bCalCF_Request);
      if (!Proceed(s)) return s;
      if (!Tune_Plan(a, t.pos - p.fCurSetPos, para.dData[AxisDefaultVel])) return {MC_ERROR_AXIS_CONFIG_ERROR, false};
      t.iSwitchFlag = 50;
      return kRunning;
    }
    case 50: return p.stPlan.done ? TuneStep{1, false} : kRunning;
    default: return kRunning;
  }
}

}  // namespace

void NC_SelfTuning_Module(int a) {
  const TuneStep s = Tune_Process(a);
  if (s.result == 0) return;
  if (s.result == 1 && !s.axis_error) {
    if (Axis_Cmd_t *e = NC_CurCmdEntry(a)) {
      const AuxSelfTuning_t &d = g_NC.aux->Axis[a].stTuning;
      e->CmdData.MoveSelfTuning.CF = nc_ring::read_once(d.cf_negative);
      e->CmdData.MoveSelfTuning.FH = nc_ring::read_once(d.fh);
    }
    NC_CurCmdFeedBack(a, MC_ERROR_NO_ERROR);
  } else {
    NC_CurCmdFeedBack(a, s.result);
  }
  // Following that is still braking (a time-out, an axis error) brings the axis to rest before
  // the next command starts.
  NC_Follow_Leave(a);
}

int NC_SelfTuning_Stop(int a) {
  NC_private_axis_t &p = NC_Priv(a);
  NC_SelfTuning_t &t = p.stSelfTuning;
  switch (t.iTuneStop) {
    case 0:
      if (p.stFollow.active) {
        t.iTuneStop = 5;
        return 0;
      }
      if (p.stPlan.active) {
        NC_AxisPlanStop(a, &p.stPlan);
        t.iTuneStop = 10;
        return 0;
      }
      return 1;
    case 5: return NC_Follow_Stop(a) ? 1 : 0;
    case 10: return p.stPlan.done ? 1 : 0;
    default: return 0;
  }
}

#include "plc/interface/MC_Calibration.h"

#include <cmath>

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Posting.h"

namespace {

// The results of a run, in the FunctionState members that hold them with the outcome:
// d -> dGenericVar1..3, i -> iGenericVar1..2, b -> boolPara.
struct Results {
  double d[3];
  int32_t i[2];
  bool b;
};

void Latch(FunctionState* fs, const Results& r) {
  fs->dGenericVar1 = r.d[0];
  fs->dGenericVar2 = r.d[1];
  fs->dGenericVar3 = r.d[2];
  fs->iGenericVar1 = r.i[0];
  fs->iGenericVar2 = r.i[1];
  fs->boolPara = r.b ? 1 : 0;
}

Results Latched(const FunctionState* fs) {
  return Results{
      {fs->dGenericVar1, fs->dGenericVar2, fs->dGenericVar3}, {fs->iGenericVar1, fs->iGenericVar2}, fs->boolPara != 0};
}

// Truncation toward zero that is defined for every double.
int32_t TruncToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483648.0) return INT32_MAX;
  if (x <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

struct Run {
  mc::Kind kind;
  int32_t admission_state;
  bool zero_on_abort;  // an aborted run shows its results 0
};

// One call of a run. `refresh(entry)` writes into the entry while the kernel has not finished it,
// `read(entry)` takes its results. Returns whether the result outputs change in this call, with the
// values in `shown`: read from the entry while the run goes on, latched with the outcome, 0 when
// Execute falls. A refused edge leaves them.
template <class RefreshFn, class ReadFn>
bool RunCall(AXIS_REF* Axis, bool Execute, FunctionState* fs, uint8_t& state, IEC_BOOL& last, const Run& run,
             const mc::Outputs& o, const Axis_Cmd_t& entry, RefreshFn refresh, ReadFn read, Results* shown) {
  const uint8_t before = state;
  Results now{};
  mc::run_command(
      Axis, Execute, fs, state, last, run.kind, o,
      [&](MC_Axis_data_t&) { return mc::post_immediate(Axis->NCADDR, run.admission_state, entry); },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        Axis_Cmd_t* e = mc::followed_command(slot, fs, r);
        if (e == nullptr) return true;
        const bool finished = r.done || r.error;
        if (!finished) refresh(*e);
        now = read(*e);
        return finished;
      });
  if (before == STATE_RUN && state == STATE_RUN) {
    *shown = now;
  } else if (before == STATE_RUN && state == STATE_WAIT) {
    if (run.zero_on_abort && fs->CommandAborted) now = Results{};
    Latch(fs, now);
    *shown = now;
  } else if (before == STATE_WAIT && state == STATE_WAIT) {
    *shown = Latched(fs);
  } else if (!Execute && before <= STATE_WAIT) {
    *shown = Results{};
  } else {
    return false;
  }
  return true;
}

void NoRefresh(Axis_Cmd_t&) {}

}  // namespace

void MC_HeightCalibrate(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t Type, IEC_BOOL* Done,
                        IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID, double* Accuracy,
                        double* Stability, int32_t* HitPanelCap, int32_t* BodyCap) {
  FunctionState* fs = FuncState;
  Axis_Cmd_t e{};
  e.Type = AxisCmd_Calibration;
  e.CmdData.HeightCalibrate.type = Type;
  const Run run{mc::Kind{true, true, true}, GetAxisState(Axis->NCADDR), true};
  Results shown{};
  const bool changed = RunCall(
      Axis, Execute, fs, fs->iHeightCaliState, fs->lastHeiCal, run,
      mc::Outputs{Done, Busy, nullptr, CommandAborted, Error, ErrorID}, e, NoRefresh,
      [](const Axis_Cmd_t& c) {
        const MoveHeightCalibrate_ctrl& h = c.CmdData.HeightCalibrate;
        return Results{{h.Accuracy, h.Stability, 0.0}, {TruncToInt32(h.HitPanelCap), TruncToInt32(h.BodyCap)}, false};
      },
      &shown);
  if (!changed) return;
  *Accuracy = shown.d[0];
  *Stability = shown.d[1];
  *HitPanelCap = shown.i[0];
  *BodyCap = shown.i[1];
}

void MC_RealtimeCalibrate(AXIS_REF* Axis, bool Execute, bool Enable, FunctionState* FuncState, bool Force,
                          IEC_BOOL* Done, IEC_BOOL* CalibrateSucceeded, IEC_BOOL* Busy, IEC_BOOL* CommandAborted,
                          IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  MC_Axis_data_t* slot = NcAxisSlot(Axis->NCADDR);
  if (slot != nullptr) nc_ring::store_flag(slot->Special[SpecialCmd_RTCali].RTCali, Enable);
  Axis_Cmd_t e{};
  e.Type = AxisCmd_RTCalibration;
  e.CmdData.RTCalibrate.Force = Force ? 1 : 0;
  const Run run{mc::Kind{true, true, true}, GetAxisState(Axis->NCADDR), false};
  const mc::Outputs o{Done, Busy, nullptr, CommandAborted, Error, ErrorID};
  Results shown{};
  const bool changed = RunCall(
      Axis, Execute, fs, fs->iHeightCaliState, fs->lastHeiCal, run, o, e, NoRefresh,
      [](const Axis_Cmd_t& c) {
        return Results{{}, {}, nc_ring::load_flag(c.CmdData.RTCalibrate.Succeeded)};
      },
      &shown);
  if (changed) mc::set(CalibrateSucceeded, shown.b);
  // The switch of an axis that cannot be reached is not written: said while Enable is TRUE.
  if (slot == nullptr && Enable && !Execute && fs->iHeightCaliState == STATE_INIT)
    mc::refuse(o, MC_ERROR_AXIS_CONFIG_ERROR);
}

void MC_MoveSelfTuning(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double CurHeight, IEC_BOOL* Done,
                       IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID,
                       double* CF, double* FH, double* Acceleration) {
  FunctionState* fs = FuncState;
  Axis_Cmd_t e{};
  e.Type = AxisCmd_SelfTuning;
  e.CmdData.MoveSelfTuning.CurHeight = CurHeight;
  const Run run{mc::Kind{true, false}, Axis->NCTOPLC.AXISSTATE, false};
  Results shown{};
  const bool changed = RunCall(
      Axis, Execute, fs, fs->iTuningState, fs->lastTuning, run,
      mc::Outputs{Done, Busy, Active, CommandAborted, Error, ErrorID}, e,
      [&](Axis_Cmd_t& c) { c.CmdData.MoveSelfTuning.CurHeight = CurHeight; },
      [](const Axis_Cmd_t& c) {
        const MoveSelfTuning_ctrl& t = c.CmdData.MoveSelfTuning;
        return Results{{t.CF, t.FH, t.Acc}, {}, false};
      },
      &shown);
  if (!changed) return;
  *CF = shown.d[0];
  *FH = shown.d[1];
  *Acceleration = shown.d[2];
}

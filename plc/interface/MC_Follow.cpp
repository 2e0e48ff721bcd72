/*
 * Runs the height-following moves of an axis, the follow-out, and an additive velocity or
 * distance. The follow-in and leapfrog blocks pack their inputs into one record, from which a
 * shared driver checks and posts a buffer entry and then rewrites its live values at each later
 * call while the entry runs. They therefore have to be called cyclically for new heights to reach
 * the kernel. Follow-out uses the same posting machine but ends on Done, while the additive keeps
 * no state and writes its slot directly.
 */
#include "plc/interface/MC_Follow.h"

#include <cmath>

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Posting.h"

namespace {

using mc::to_float32;

// The inputs of one follow-in or leapfrog call.
struct Follow {
  bool leapfrog;
  bool down_stop;
  // The smooth blocks pass the pierce height as setH1, the cut height as setH2 and the pierce time
  // as t_Hs. The plain blocks pass one height as both and 0 as the time.
  double setH1, setH2, curH, dis, t_Hs;
  double leapH, liftH, remainT, remainDis;  // leapfrog only
  double vel, acc, dcc, jerk;
};

// Runs at posting and again at each call while the entry is live, so only values that may change
// during the move belong here. It is a template because the follow-in and leapfrog records are
// different types with the same field names.
template <class M>
void WriteLive(M& m, const Follow& f) {
  m.DownStop = f.down_stop ? 1 : 0;
  m.setH1 = to_float32(f.setH1);
  m.setH2 = to_float32(f.setH2);
  m.curH = to_float32(f.curH);
  m.Dis = to_float32(f.dis);
}

// The fields posted once.
template <class M>
void WritePosted(M& m, const Follow& f) {
  WriteLive(m, f);
  m.t_Hs = to_float32(f.t_Hs);
  m.Vel = to_float32(f.vel);
  m.Acc = to_float32(f.acc);
  m.Dcc = to_float32(f.dcc);
  m.Jerk = to_float32(f.jerk);
}

// Every value the entry carries fits the kernel's single-precision fields.
bool FitsEntry(const Follow& f) {
  // Checked before posting because to_float32 would turn a value such as 1e39, beyond the float
  // range of about 3.4e38, into an infinity.
  const double posted[] = {f.setH1, f.setH2, f.curH, f.dis, f.t_Hs, f.vel, f.acc, f.dcc, f.jerk};
  for (double x : posted)
    if (!mc::fits_float32(x)) return false;
  // A follow-in entry carries none of the four leapfrog values, so they are not checked for it.
  if (!f.leapfrog) return true;
  const double leap[] = {f.leapH, f.liftH, f.remainT, f.remainDis};
  for (double x : leap)
    if (!mc::fits_float32(x)) return false;
  return true;
}

// The heights the head follows lie above the sheet, as the kernel takes them (in single
// precision): a set, pierce or cut height at or below 0 would drive the head into the sheet.
bool HeightsAboveSheet(const Follow& f) { return to_float32(f.setH1) > 0.0f && to_float32(f.setH2) > 0.0f; }

Axis_Buf_t FollowEntry(const Follow& f) {
  Axis_Buf_t e{};
  // The BufferMode input of the public blocks is ignored; the entry is aborting whatever they are
  // given.
  e.BufferMode = MC_Aborting;
  if (f.leapfrog) {
    // The heights are compared as doubles, before narrowing: 5.0 and 5.0 give the plain leapfrog,
    // 5.0 and 1.0 the smooth one. The follow-in branch chooses its type in the same way.
    e.Type = f.setH1 == f.setH2 ? AxisCmd_LeapFrog : AxisCmd_FrogSmooth;
    MoveLeapFrog_ctrl& m = e.BufData.MoveLeapFrog;
    WritePosted(m, f);
    m.LeapH = to_float32(f.leapH);
    m.LiftH = to_float32(f.liftH);
    m.RemainT = to_float32(f.remainT);
    m.RemainDis = to_float32(f.remainDis);
  } else {
    e.Type = f.setH1 == f.setH2 ? AxisCmd_FollowIn : AxisCmd_Smooth;
    WritePosted(e.BufData.MoveFollowIn, f);
  }
  return e;
}

// Both drivers: the posting machine on iFollowInState, left only through the entry's Error. The
// kernel's Done (following established) keeps the entry current, so the block stays Busy and
// Active and goes on refreshing it. A new request (a rising Execute) while the entry is live
// restarts the block: a new entry replaces the live one, and the outputs show the new entry's
// outcome, never the Done the replaced one had reached.
void FollowDriver(AXIS_REF* Axis, bool Execute, FunctionState* fs, const Follow& f, IEC_BOOL* Hs_Done,
                  IEC_BOOL* H1_Done, const mc::Outputs& o) {
  // Has to come before run_command: in STATE_RUN that would only poll the old entry and then store
  // Execute as the last input, so the edge would be lost. With the state set to STATE_INIT and the
  // last input still FALSE, the same call posts the new entry. The outcome is cleared here because
  // a successful post does not touch Done or Error.
  if (Execute && !fs->lastFollowIn && fs->iFollowInState == STATE_RUN) {
    fs->iFollowInState = STATE_INIT;
    mc::clear_outcome(o);
  }
  // Set only by the poll below, so the height flags show FALSE while idle, in the posting call and
  // once the entry has ended.
  bool live = false;
  bool hs = false, h1 = false;
  // With both Kind flags false, an entry the kernel aborted shows as Error with its code, as these
  // blocks have no CommandAborted output, and Busy rises in the call after the posting one.
  mc::run_command(
      Axis, Execute, fs, fs->iFollowInState, fs->lastFollowIn, mc::Kind{false, false}, o,
      [&](MC_Axis_data_t&) {
        const Axis_Buf_t e = FollowEntry(f);
        // Admitted on the reference's status mirror (MC_Power, MC_Reset2 and MC_AxisStatus refresh it).
        const int32_t code = CheckAxisCmd(Axis->NCTOPLC.AXISSTATE, e.Type);
        if (code != 0) return mc::Start{-1, code};
        // Written as a negated comparison so that NaN is refused along with 0 and negative times.
        if (f.leapfrog && !(f.remainT > 0.0)) return mc::Start{-1, MC_ERROR_LEAPFROG_TIME_ERROR};
        // The height test works on the narrowed values, so a tiny positive height that becomes 0
        // in single precision is refused too.
        if (!FitsEntry(f) || !HeightsAboveSheet(f)) return mc::Start{-1, MC_ERROR_PARAMETER_NOT_CORRECT};
        // The second height may equal the first or lie below it: pierce 5 and cut 1 pass, pierce 1
        // and cut 5 are refused.
        if (f.setH2 > f.setH1) return mc::Start{-1, MC_ERROR_SMOOTH_HEIGHT_ERROR};
        return mc::posted_or_full(InsertSingleBuf(Axis->NCADDR, e));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        Axis_Buf_t* e = mc::followed_entry(slot.BufQueue, fs->bufId, r);
        // Leaves before any write, since an ended entry's slot may already hold another command.
        // Done is deliberately not tested here.
        if (e == nullptr || r.error) return true;  // ended: the slot is the kernel's again
        if (f.leapfrog) {
          MoveLeapFrog_ctrl& m = e->BufData.MoveLeapFrog;
          // Velocity, acceleration, deceleration, jerk and t_Hs keep their posted values. The
          // checks made at posting are not repeated for the values refreshed here.
          WriteLive(m, f);
          m.RemainT = to_float32(f.remainT);
          m.RemainDis = to_float32(f.remainDis);
          hs = nc_ring::load_flag(m.Hs_Done);
          h1 = nc_ring::load_flag(m.H1_Done);
        } else {
          MoveFollowIn_ctrl& m = e->BufData.MoveFollowIn;
          WriteLive(m, f);
          h1 = nc_ring::load_flag(m.H1_Done);
        }
        // Replaces whatever the report read: a live entry counts as active, also after the kernel
        // has set Done.
        r.active = true;
        live = true;
        // Keeps run_command in STATE_RUN, where it passes the entry's Done on to the output while
        // Busy stays TRUE.
        return false;
      });
  mc::set(Hs_Done, live && hs);
  mc::set(H1_Done, live && h1);
}

}  // namespace

void _FB_FollowInGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double setH1,
                         double setH2, double curH, double Dis, double t_Hs, double Vel, double Acc, double Dcc,
                         double Jerk, IEC_BOOL* H1_Done, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                         IEC_BOOL* Error, uint16_t* ErrorID) {
  // Initialised by position, so the order must match the members of Follow; the four zeros stand
  // in for the leapfrog values.
  const Follow f{false, DownStop, setH1, setH2, curH, Dis, t_Hs, 0.0, 0.0, 0.0, 0.0, Vel, Acc, Dcc, Jerk};
  FollowDriver(Axis, Execute, FuncState, f, nullptr, H1_Done, mc::Outputs{Done, Busy, Active, nullptr, Error, ErrorID});
}

void _FB_LeapFrogGereric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double t_Hs,
                         double setH1, double setH2, double curH, double Dis, double LeapH, double LiftH,
                         double RemainT, double RemainDis, double Vel, double Acc, double Dcc, double Jerk,
                         IEC_BOOL* Hs_Done, IEC_BOOL* H1_Done, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                         IEC_BOOL* Error, uint16_t* ErrorID) {
  // The parameter list has t_Hs before the heights, but the record takes it after dis.
  const Follow f{true, DownStop, setH1, setH2, curH, Dis, t_Hs, LeapH, LiftH, RemainT, RemainDis, Vel, Acc, Dcc, Jerk};
  FollowDriver(Axis, Execute, FuncState, f, Hs_Done, H1_Done, mc::Outputs{Done, Busy, Active, nullptr, Error, ErrorID});
}

void MC_MoveFollowIn(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double SetHeight, double CurHeight,
                     double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t /*BufferMode*/, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error,
                     uint16_t* ErrorID) {
  // The block has no output for the first-height flag, so it ends in this local; Done comes from
  // the entry's own Done.
  IEC_BOOL h1 = 0;
  _FB_FollowInGeneric(Axis, Execute, FuncState, false, SetHeight, SetHeight, CurHeight, Distance, 0.0, Velocity,
                      Acceleration, Deceleration, Jerk, &h1, Done, Busy, Active, Error, ErrorID);
}

void MC_MoveFollowIn2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double SetHeight,
                      double CurHeight, double Distance, double Velocity, double Acceleration, double Deceleration,
                      double Jerk, int32_t /*BufferMode*/, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                      IEC_BOOL* Error, uint16_t* ErrorID) {
  IEC_BOOL h1 = 0;
  _FB_FollowInGeneric(Axis, Execute, FuncState, DownStop, SetHeight, SetHeight, CurHeight, Distance, 0.0, Velocity,
                      Acceleration, Deceleration, Jerk, &h1, Done, Busy, Active, Error, ErrorID);
}

void MC_MoveFollowIn_Smooth(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double PierceTime,
                            double PierceHeight, double CutHeight, double CurHeight, double Distance, double Velocity,
                            double Acceleration, double Deceleration, double Jerk, int32_t /*BufferMode*/,
                            IEC_BOOL* PierceStart, IEC_BOOL* PierceEnd, IEC_BOOL* Busy, IEC_BOOL* Active,
                            IEC_BOOL* Error, uint16_t* ErrorID) {
  // PierceStart takes the place of H1_Done and PierceEnd that of Done, so PierceEnd shows the
  // entry's Done.
  _FB_FollowInGeneric(Axis, Execute, FuncState, DownStop, PierceHeight, CutHeight, CurHeight, Distance, PierceTime,
                      Velocity, Acceleration, Deceleration, Jerk, PierceStart, PierceEnd, Busy, Active, Error, ErrorID);
}

void MC_MoveLeapFrog(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double SetHeight,
                     double CurHeight, double Distance, double LeapHeight, double LiftHeight, double RemainTime,
                     double RemainDistance, double Velocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t /*BufferMode*/, IEC_BOOL* LeapDone, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* Error, uint16_t* ErrorID) {
  IEC_BOOL h1 = 0;
  _FB_LeapFrogGereric(Axis, Execute, FuncState, DownStop, 0.0, SetHeight, SetHeight, CurHeight, Distance, LeapHeight,
                      LiftHeight, RemainTime, RemainDistance, Velocity, Acceleration, Deceleration, Jerk, LeapDone, &h1,
                      Done, Busy, Active, Error, ErrorID);
}

void MC_MoveLeapFrog_Smooth(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double PierceTime,
                            double PierceHeight, double CutHeight, double CurHeight, double Distance, double LeapHeight,
                            double LiftHeight, double RemainTime, double RemainDistance, double Velocity,
                            double Acceleration, double Deceleration, double Jerk, int32_t /*BufferMode*/,
                            IEC_BOOL* LeapDone, IEC_BOOL* PierceStart, IEC_BOOL* PierceEnd, IEC_BOOL* Busy,
                            IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID) {
  // LeapDone shows the entry's Hs_Done flag; the two pierce outputs are wired as in the smooth
  // follow-in.
  _FB_LeapFrogGereric(Axis, Execute, FuncState, DownStop, PierceTime, PierceHeight, CutHeight, CurHeight, Distance,
                      LeapHeight, LiftHeight, RemainTime, RemainDistance, Velocity, Acceleration, Deceleration, Jerk,
                      LeapDone, PierceStart, PierceEnd, Busy, Active, Error, ErrorID);
}

void MC_MoveFollowOut(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
                      int32_t /*BufferMode*/, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                      uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  // The state byte is separate from the follow-in's, but bufId and posted in the record are common
  // to both, so a record should serve one running command at a time.
  mc::run_command(
      Axis, Execute, fs, fs->iFollowOutState, fs->lastFollowOut, mc::Kind{true, true, true},
      mc::Outputs{Done, Busy, nullptr, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        // Uses the live axis state, not the status mirror the follow-in relies on, so no prior
        // ReadStatus is needed.
        const int32_t code = CheckAxisCmd(GetAxisState(Axis->NCADDR), AxisCmd_FollowOut);
        if (code != 0) return mc::Start{-1, code};
        Axis_Buf_t e{};
        e.Type = AxisCmd_FollowOut;
        e.BufData.MoveFollowOut.Dcc = Deceleration;
        e.BufData.MoveFollowOut.Jerk = Jerk;
        // Always aborting: a follow-in in place stays the current entry, so a follow-out waiting
        // behind it would never start and the axis would follow on.
        e.BufferMode = MC_Aborting;
        return mc::posted_or_full(InsertSingleBuf(Axis->NCADDR, e));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        // The returned pointer can be dropped: for an index outside the ring the report already
        // carries an error, which ends the poll.
        mc::followed_entry(slot.BufQueue, fs->bufId, r);
        return r.done || r.error;
      });
}

// Works by level, not by edge: each call rewrites the slot, and a call with Enable FALSE switches
// it off.
void MC_ExternalAdditive(AXIS_REF* Axis, bool Enable, int32_t VelAdditiveMode, double Velocity, double Distance,
                         IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID) {
  MC_Axis_data_t* slot = NcAxisSlot(Axis->NCADDR);
  // The value the mode adds must be a number (the kernel would add nothing): otherwise refused with
  // 1 and the slot switched off.
  const double used = VelAdditiveMode == MC_Additive_Vel ? Velocity : VelAdditiveMode == MC_Additive_Pos ? Distance : 0.0;
  // A missing slot outranks a bad value. Only the value the mode uses counts: in velocity mode a
  // NaN Distance is accepted, and in a mode that is neither velocity nor position both are.
  const int32_t code = slot == nullptr ? MC_ERROR_AXIS_CONFIG_ERROR
                       : !std::isfinite(used) ? MC_ERROR_PARAMETER_NOT_CORRECT
                                              : MC_ERROR_NO_ERROR;
  if (slot != nullptr) {
    ManageVelAdditive_ctrl& a = slot->Special[SpecialCmd_VelAddi].VelAdditive;
    a.AdditiveMode = VelAdditiveMode;
    a.Velocity = Velocity;
    a.Distance = Distance;
    // Written last, so that the mode and values are in place before the switch goes on.
    nc_ring::store_flag(a.Enable, Enable && code == MC_ERROR_NO_ERROR);
  }
  const bool on = Enable && code == MC_ERROR_NO_ERROR;
  // Done, Busy and Active all mirror the switch just written; nothing is read back from the
  // kernel.
  mc::set(Done, on);
  mc::set(Busy, on);
  mc::set(Active, on);
  // A refusal shows only while Enable is TRUE; with Enable FALSE both Error and ErrorID are
  // cleared, even for an axis without a slot.
  mc::set(Error, Enable && !on);
  mc::set_id(ErrorID, Enable ? code : MC_ERROR_NO_ERROR);
}

/*
 * Posts axis reset and position preset as immediate commands, and runs a reset that first ends the
 * axis's motion. The two plain blocks fill an Axis_Cmd_t and share one helper. MC_Reset2 is a
 * phase machine spread over calls: idle, then stopping or leaving following if needed, then
 * resetting, then latched. It needs further calls to advance and drives MC_Reset with the same
 * FunctionState, so that state must not serve a separate MC_Reset meanwhile.
 */
#include "plc/interface/MC_Reset.h"

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Follow.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Posting.h"

namespace {

// Phases of MC_Reset2 (iResetDccState).
enum : uint8_t { kIdle = 0, kFollowOut = 1, kStopping = 2, kResetting = 3, kLatched = 4 };

// state and last refer to the calling block's own fields, so reset and position preset each keep
// their own progress and edge in one FunctionState.
void Immediate(AXIS_REF* Axis, bool Execute, FunctionState* fs, uint8_t& state, IEC_BOOL& last, const Axis_Cmd_t& entry,
               const mc::Outputs& o) {
  mc::run_command(
      Axis, Execute, fs, state, last, mc::Kind{false, false}, o,
      [&](MC_Axis_data_t&) { return mc::post_immediate(Axis->NCADDR, GetAxisState(Axis->NCADDR), entry); },
      [&](MC_Axis_data_t& slot, mc::Report& r) { return mc::poll_immediate(slot, fs, r); });
}

}  // namespace

void MC_Reset(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error,
              uint16_t* ErrorID) {
  Axis_Cmd_t e{};
  e.Type = AxisCmd_Reset;
  Immediate(Axis, Execute, FuncState, FuncState->iResetState, FuncState->lastReset, e,
            mc::Outputs{Done, Busy, nullptr, nullptr, Error, ErrorID});
}

void MC_SetPosition(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, bool Mode, IEC_BOOL* Done,
                    IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  Axis_Cmd_t e{};
  e.Type = AxisCmd_SetPosition;
  e.CmdData.SetPosition.Position = Position;
  e.CmdData.SetPosition.Mode = Mode ? 1 : 0;
  Immediate(Axis, Execute, FuncState, FuncState->iSetPositionState, FuncState->lastSetPos, e,
            mc::Outputs{Done, Busy, nullptr, nullptr, Error, ErrorID});
}

void MC_Reset2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk, IEC_BOOL* Done,
               IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  // A reference, so assigning phase stores it in the FunctionState for the next call.
  uint8_t& phase = fs->iResetDccState;
  // Every phase goes to the axis the edge chose, whatever the reference names meanwhile.
  if (phase == kIdle) fs->posted.axis = Axis->NCADDR;
  AXIS_REF reset_axis = mc::posted_ref(Axis, fs);
  IEC_BOOL aborted = 0;  // the inner blocks' CommandAborted, not an output of this block
  auto stop = [&](bool execute) {
    MC_Stop(&reset_axis, execute, fs, Deceleration, Jerk, Done, Busy, &aborted, Error, ErrorID);
  };
  auto follow_out = [&](bool execute) {
    MC_MoveFollowOut(&reset_axis, execute, fs, Deceleration, Jerk, MC_Aborting, Done, Busy, &aborted, Error, ErrorID);
  };
  auto reset = [&](bool execute) { MC_Reset(&reset_axis, execute, fs, Done, Busy, Error, ErrorID); };
  const mc::Outputs o{Done, Busy, nullptr, nullptr, Error, ErrorID};

  // Refreshes the mirror of the caller's reference, which the idle phase reads below to choose
  // between stop, follow-out and direct reset.
  ReadStatus(Axis);
  switch (phase) {
    case kIdle: {
      mc::set(Busy, false);
      if (!Execute) {
        mc::clear_outcome(o);
        break;
      }
      // Execute was already TRUE in the previous call, so this is no new edge. An earlier refusal
      // stays on the outputs until Execute falls.
      if (fs->lastResetDcc) break;
      if (mc::served_slot(Axis->NCADDR) == nullptr) {
        mc::refuse(o, MC_ERROR_AXIS_CONFIG_ERROR);
        break;
      }
      const int32_t st = Axis->NCTOPLC.AXISSTATE;
      const int32_t code = CheckAxisCmd(st, AxisCmd_Reset);
      if (code != 0) {
        mc::refuse(o, code);
      } else if (st == MC_Axis_Stopping || st == MC_Axis_Homing || st == MC_Axis_DiscreteMotion ||
                 st == MC_Axis_ContinousMotion) {
        // The stop already starts in the call that sees the edge; the next calls continue it from
        // kStopping.
        stop(true);
        phase = kStopping;
      } else if (st == MC_Axis_Following) {
        follow_out(true);
        phase = kFollowOut;
      } else {
        phase = kResetting;  // the reset is posted on the next call
      }
      break;
    }
    case kFollowOut:
    case kStopping: {
      // Whatever the phase's outcome, it is closed and the reset follows.
      const bool stopping = phase == kStopping;
      auto inner = [&](bool execute) { stopping ? stop(execute) : follow_out(execute); };
      inner(true);
      if (mc::shows(Done) || mc::shows(Error) || aborted) {
        // The call with FALSE closes the inner block before the reset takes over the same output
        // pointers. An error or abort of the stop doesn't end the sequence.
        inner(false);
        phase = kResetting;
      }
      break;
    }
    case kResetting:
      reset(true);
      if (!mc::shows(Done) && !mc::shows(Error)) break;
      // With Execute already FALSE nothing is latched, and the next call starts from idle.
      if (!Execute) {
        phase = kIdle;
      } else {
        // The outcome is saved before reset(false) clears the outputs, and kLatched shows it from
        // the next call on. Error takes precedence, so Done and Error are never latched together.
        fs->Error = mc::shows(Error);
        fs->Done = mc::shows(Done) && !fs->Error;
        fs->CommandAborted = 0;
        fs->ErrorID = ErrorID == nullptr ? 0 : *ErrorID;
        phase = kLatched;
      }
      reset(false);  // back to idle; every output FALSE and 0 in this call
      break;
    case kLatched:
      mc::set(Busy, false);
      if (Execute) {
        mc::set(Done, fs->Done);
        mc::set(Error, fs->Error);
        mc::set_id(ErrorID, fs->ErrorID);
      } else {
        mc::clear_outcome(o);
        phase = kIdle;
      }
      break;
    default:
      break;
  }
  // Every case leaves through break so that this line runs in each call. An early return above
  // would leave a stale flag and upset the detection of the next edge.
  fs->lastResetDcc = Execute;
}

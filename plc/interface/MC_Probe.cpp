#include "plc/interface/MC_Probe.h"

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Move.h"

namespace {

// States of the touch probe.
constexpr uint8_t kProbeIdle = 0;
constexpr uint8_t kProbeArmed = 1;
constexpr uint8_t kProbeFinished = 2;

// States of the probing move.
constexpr uint8_t kMoveProbeIdle = 0;
constexpr uint8_t kMoveProbeMoving = 1;
constexpr uint8_t kMoveProbeStopping = 2;
constexpr uint8_t kMoveProbeFinished = 3;

bool Shown(const IEC_BOOL* out) { return out != nullptr && *out != 0; }

// The actual position of axis slot `axis` as the kernel reports it now; false when there is no such slot.
bool ActualPosition(int32_t axis, double* pos) {
  const MC_Axis_data_t* slot = NcAxisSlot(axis);
  if (slot == nullptr) return false;
  *pos = slot->NcToPlc.dState[NTP_ActPos];
  return true;
}

void Latch(FunctionState* fs, bool done, bool error, uint16_t id, bool aborted) {
  fs->Done = done;
  fs->Error = error;
  fs->ErrorID = id;
  fs->CommandAborted = aborted;
}

// The latched outcome onto the outputs.
void ShowLatch(const FunctionState* fs, const mc::Outputs& o) {
  mc::set(o.Done, fs->Done);
  mc::set(o.Error, fs->Error);
  mc::set_id(o.ErrorID, fs->ErrorID);
  mc::set(o.CommandAborted, fs->CommandAborted);
}

}  // namespace

void MC_TouchProbe(AXIS_REF* Axis, MC_TRIGGER_REF* TriggerInput, bool Execute, FunctionState* FuncState,
                   bool WindowOnly, double FirstPosition, double LastPosition, IEC_BOOL* Done, IEC_BOOL* Busy,
                   IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID, double* RecordedPosition) {
  FunctionState* fs = FuncState;
  switch (fs->iTouchProbe) {
    case kProbeIdle:
      mc::set(Busy, false);
      if (!Execute) {
        mc::clear_outcome(mc::Outputs{Done, Busy, nullptr, CommandAborted, Error, ErrorID});
        *RecordedPosition = 0.0;
      } else if (!fs->lastTouchProbe) {
        // A window whose bounds are no numbers holds no position: refused like a reversed one.
        if (WindowOnly && !(FirstPosition <= LastPosition)) {
          mc::set(Error, true);
          mc::set_id(ErrorID, MC_ERROR_LOCATION_RANGE_ERROR);
        } else if (TriggerInput->ABORT) {
          mc::set(CommandAborted, true);
        } else if (mc::served_slot(Axis->NCADDR) == nullptr) {
          mc::set(Error, true);
          mc::set_id(ErrorID, MC_ERROR_AXIS_CONFIG_ERROR);
        } else {
          // The window and the axis as they stand at the edge.
          fs->iGenericVar1 = WindowOnly ? 1 : 0;
          fs->dGenericVar1 = FirstPosition;
          fs->dGenericVar2 = LastPosition;
          fs->posted.axis = Axis->NCADDR;
          fs->iTouchProbe = kProbeArmed;
        }
      }
      break;
    case kProbeArmed:
      mc::set(Busy, true);
      if (TriggerInput->ABORT) {
        mc::set(Done, false);
        mc::set(Busy, false);
        mc::set(Error, false);
        mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
        mc::set(CommandAborted, Execute);
        if (Execute) {
          Latch(fs, false, false, 0, true);
          fs->dGenericVar3 = 0.0;
          fs->iTouchProbe = kProbeFinished;
        } else {
          fs->iTouchProbe = kProbeIdle;
        }
      } else if (TriggerInput->PROBE) {
        double pos = 0.0;
        const bool readable = ActualPosition(fs->posted.axis, &pos);
        mc::set(Busy, false);
        mc::set(CommandAborted, false);
        const bool outside = fs->iGenericVar1 != 0 && (pos < fs->dGenericVar1 || pos > fs->dGenericVar2);
        if (!readable || outside) {
          mc::set(Done, false);
          mc::set(Error, true);
          mc::set_id(ErrorID, readable ? MC_ERROR_PROBETRIGGER_NOTIN_LOCATION : MC_ERROR_AXIS_CONFIG_ERROR);
        } else {
          mc::set(Done, true);
          mc::set(Error, false);
          mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
          *RecordedPosition = pos;
        }
        if (Execute) {
          Latch(fs, Shown(Done), Shown(Error), *ErrorID, false);
          fs->dGenericVar3 = *RecordedPosition;
          fs->iTouchProbe = kProbeFinished;
        } else {
          mc::set(Done, false);
          mc::set(Error, false);
          mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
          fs->iTouchProbe = kProbeIdle;
        }
      }
      break;
    case kProbeFinished:
      mc::set(Busy, false);
      if (Execute) {
        ShowLatch(fs, mc::Outputs{Done, Busy, nullptr, CommandAborted, Error, ErrorID});
        *RecordedPosition = fs->dGenericVar3;
      } else {
        mc::clear_outcome(mc::Outputs{Done, Busy, nullptr, CommandAborted, Error, ErrorID});
        *RecordedPosition = 0.0;
        fs->iTouchProbe = kProbeIdle;
      }
      break;
    default:
      break;
  }
  fs->lastTouchProbe = Execute;
}

void MC_AbortTrigger(AXIS_REF* /*Axis*/, MC_TRIGGER_REF* TriggerInput, bool Execute, FunctionState* FuncState,
                     IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  if (Execute && !fs->lastTouchProbe) {
    TriggerInput->ABORT = 1;
    mc::set(Done, true);
  } else if (!Execute) {
    mc::set(Done, false);
  }
  mc::set(Busy, false);
  mc::set(Error, false);
  mc::set_id(ErrorID, MC_ERROR_NO_ERROR);
  fs->lastTouchProbe = Execute;
}

void MC_MoveProbe(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool Probe, double Velocity,
                  double Acceleration, double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                  IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                  uint16_t* ErrorID, double* ProbePos) {
  FunctionState* fs = FuncState;
  const mc::Outputs all{Done, Busy, Active, CommandAborted, Error, ErrorID};
  // The probing keeps to the axis its edge chose until it has ended, whatever the reference names meanwhile.
  if (fs->iMoveProbe == kMoveProbeIdle) fs->posted.axis = Axis->NCADDR;
  AXIS_REF probed = mc::posted_ref(Axis, fs);
  // The move driver on this block's record; `done` takes its Done output.
  auto move = [&](bool execute, int32_t code, IEC_BOOL* done) {
    _FB_MoveGeneric(&probed, execute, fs, code, 0.0, Velocity, 0.0, Acceleration, Deceleration, Jerk, 0, BufferMode,
                    done, Busy, Active, CommandAborted, Error, ErrorID);
  };
  auto stop = [&](bool execute) {
    MC_Stop(&probed, execute, fs, Deceleration, Jerk, Done, Busy, CommandAborted, Error, ErrorID);
  };
  // The stop at the probe; a refused stop is shown and posted again until one is in force.
  const mc::Outputs stop_outputs{Done, Busy, nullptr, CommandAborted, Error, ErrorID};
  auto stopping = [&](bool first) { return mc::stop_phase(&probed, fs, Deceleration, Jerk, stop_outputs, first); };
  IEC_BOOL in_velocity = 0;  // the endless move's Done, not an outcome of the probing
  switch (fs->iMoveProbe) {
    case kMoveProbeIdle:
      mc::set(Busy, false);
      mc::set(Active, false);
      if (!Execute) {
        mc::clear_outcome(all);
      } else if (!fs->lastMoveProbe) {
        if (Probe) {
          mc::refuse(all, MC_ERROR_PROBE_TRIGGER_BEFORE_MOVE);
          mc::set(Busy, true);
        } else if (Direction != MC_Positive_Direction && Direction != MC_Negative_Direction) {
          // No endless move for that direction: refused, so nothing is left to supervise.
          mc::refuse(all, MC_ERROR_PARAMETER_NOT_CORRECT);
        } else {
          move(true, Direction == MC_Positive_Direction ? AxisCmd_Endless_Plus : AxisCmd_Endless_Minus, Done);
          fs->iMoveProbe = kMoveProbeMoving;  // also when the move was refused: its error stands
        }
      }
      break;
    case kMoveProbeMoving:
      // Follows the move posted at the edge; the code and position are placeholders.
      move(true, AxisCmd_Absolute, &in_velocity);
      if (Shown(CommandAborted) || Shown(Error)) {
        if (!Execute) {
          move(false, AxisCmd_Absolute, &in_velocity);
          fs->iMoveProbe = kMoveProbeIdle;
        }
      } else if (Probe) {
        fs->iMoveState = STATE_INIT;
        move(false, AxisCmd_Absolute, &in_velocity);
        double pos = 0.0;
        ActualPosition(probed.NCADDR, &pos);
        fs->dGenericVar3 = pos;
        stopping(true);
        fs->iMoveProbe = kMoveProbeStopping;
      }
      break;
    case kMoveProbeStopping:
      if (!stopping(false)) break;
      if (!Execute) {
        mc::clear_outcome(all);
        mc::set(Busy, false);
        mc::set(Active, false);
        fs->iMoveProbe = kMoveProbeIdle;
      } else {
        if (Shown(Error) || Shown(CommandAborted)) mc::set(Done, false);
        mc::set(Busy, false);
        mc::set(Active, false);
        if (Shown(Done)) *ProbePos = fs->dGenericVar3;
        Latch(fs, Shown(Done), Shown(Error), *ErrorID, Shown(CommandAborted));
        fs->iMoveProbe = kMoveProbeFinished;
      }
      // Resets the stop and clears the outputs for this call: the result shows from the next one.
      stop(false);
      break;
    case kMoveProbeFinished:
      mc::set(Busy, false);
      mc::set(Active, false);
      if (Execute) {
        ShowLatch(fs, all);
        *ProbePos = fs->dGenericVar3;
      } else {
        mc::clear_outcome(all);
        fs->iMoveProbe = kMoveProbeIdle;
      }
      break;
    default:
      break;
  }
  fs->lastMoveProbe = Execute;
}

/*
 * Turns two push-button levels into one move at a time, as a small state machine stepped once per
 * call. An edge in idle picks a move and posts it through the move driver; a continuous jog then
 * passes through a stopping state, while an inching jog runs straight to its end. Move and stop
 * share this block's FunctionState and outputs, so each must have its Execute dropped before the
 * block returns to idle, or the next jog would find no rising edge.
 */
#include "plc/interface/MC_Jog.h"

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Move.h"

namespace {

// Values of iJogState.
enum : uint8_t { kIdle = 0, kContinuous = 1, kStopping = 2, kInching = 3 };

// The move a jog mode posts.
struct JogMove {
  int32_t code;
  double pos;
  // The iJogState to enter once the move is handed to the driver.
  uint8_t state;
};

// Maps mode and direction to a move; an unknown mode returns false and leaves m untouched. With
// Position 5.0 and backwards pressed, an inching mode gives a relative move of -5.0, while a
// continuous mode keeps 5.0 and takes its direction from the code. With both inputs pressed,
// forward wins.
bool Choose(int32_t mode, bool forward, double position, JogMove* m) {
  const double inch = forward ? position : -position;
  switch (mode) {
    case MC_Jogmode_Standard_Slow:
      *m = {forward ? AxisCmd_Endless_Plus_SlowManual : AxisCmd_Endless_Minus_SlowManual, position, kContinuous};
      return true;
    case MC_Jogmode_Standard_Fast:
      *m = {forward ? AxisCmd_Endless_Plus_FastManual : AxisCmd_Endless_Minus_FastManual, position, kContinuous};
      return true;
    case MC_Jogmode_Continous:
      *m = {forward ? AxisCmd_Endless_Plus : AxisCmd_Endless_Minus, position, kContinuous};
      return true;
    case MC_Jogmode_Inching:
      *m = {AxisCmd_Relative, inch, kInching};
      return true;
    case MC_Jogmode_Inching_Slow:
      *m = {AxisCmd_Relative_SlowManual, inch, kInching};
      return true;
    case MC_Jogmode_Inching_Fast:
      *m = {AxisCmd_Relative_FastManual, inch, kInching};
      return true;
    default:
      return false;
  }
}

// The inner block has ended: done, failed or aborted.
bool Ended(const IEC_BOOL* done, const IEC_BOOL* error, const IEC_BOOL* aborted) {
  return mc::shows(done) || mc::shows(error) || mc::shows(aborted);
}

}  // namespace

void MC_Jog(AXIS_REF* Axis, bool JogForward, bool JogBackwards, FunctionState* FuncState, int32_t Mode, double Position,
            double Velocity, double Acceleration, double Deceleration, double Jerk, IEC_BOOL* Done, IEC_BOOL* Busy,
            IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  const mc::Outputs o{Done, Busy, Active, CommandAborted, Error, ErrorID};
  const bool released = !JogForward && !JogBackwards;
  // The jog keeps to the axis its edge chose until it has ended, whatever the reference names meanwhile.
  if (fs->iJogState == kIdle) fs->posted.axis = Axis->NCADDR;
  AXIS_REF jogged = mc::posted_ref(Axis, fs);
  // The move driver keeps the posted entry; code and position matter only at its edge.
  JogMove move{AxisCmd_Relative, 0.0, kIdle};
  auto drive = [&](bool execute) {
    _FB_MoveGeneric(&jogged, execute, fs, move.code, move.pos, Velocity, 0.0, Acceleration, Deceleration, Jerk, 0,
                    MC_Aborting, Done, Busy, Active, CommandAborted, Error, ErrorID);
  };
  auto stop = [&](bool execute) {
    MC_Stop(&jogged, execute, fs, Deceleration, Jerk, Done, Busy, CommandAborted, Error, ErrorID);
  };
  // The stop of a continuous jog; a refused stop is shown and posted again until one is in force.
  auto stopping = [&](bool first) { return mc::stop_phase(&jogged, fs, Deceleration, Jerk, o, first); };

  switch (fs->iJogState) {
    case kIdle: {
      mc::set(Busy, false);
      mc::set(Active, false);
      if (released) {
        mc::clear_outcome(o);
        break;
      }
      const bool edge = (JogForward && !fs->lastForward) || (JogBackwards && !fs->lastBackward);
      // A held input without a new edge leaves the outcome alone, so a refusal stays visible until
      // both inputs are released.
      if (!edge) break;
      mc::set(Done, false);
      mc::set(Busy, true);
      mc::set(CommandAborted, false);
      const MC_Axis_data_t* slot = mc::served_slot(Axis->NCADDR);
      if (slot == nullptr) {
        mc::refuse(o, MC_ERROR_AXIS_CONFIG_ERROR);
      } else if (!nc_ring::empty(slot->BufQueue)) {
        mc::refuse(o, MC_ERROR_BUFFERMODE_MOVING);
      } else if (!Choose(Mode, JogForward, Position, &move)) {
        mc::set(Busy, false);
        mc::refuse(o, MC_ERROR_PARAMETER_NOT_CORRECT);
      } else {
        mc::clear_outcome(o);
        // Entered before the driver has accepted the move. If the driver refuses, the new state
        // sees the Error on a later call and goes back to idle once both inputs are released.
        fs->iJogState = move.state;
        drive(true);  // the driver's admission may still refuse it
      }
      break;
    }
    case kContinuous:
      drive(true);
      if ((mc::shows(CommandAborted) || mc::shows(Error)) && released) {
        drive(false);
        fs->iJogState = kIdle;
      } else if ((!JogForward && fs->lastForward) || (!JogBackwards && fs->lastBackward)) {
        // Resetting the state makes the driver let go of the running entry, and the false Execute
        // drops its edge flag. The stop is posted last because it writes the same outputs, so the
        // caller sees the status of the stop and not that of the move.
        fs->iMoveState = STATE_INIT;
        drive(false);
        stopping(true);
        fs->iJogState = kStopping;
      }
      break;
    case kStopping:
      // The stop must be the left operand: it is then driven on every call, even while an input is
      // still held. Testing released first would leave the stop unattended until the buttons are
      // let go.
      if (stopping(false) && released) {
        stop(false);
        fs->iJogState = kIdle;
      }
      break;
    case kInching:
      drive(true);
      if (Ended(Done, Error, CommandAborted) && released) {
        drive(false);
        fs->iJogState = kIdle;
      }
      break;
    default:
      break;
  }
  // Stored at the end of every call and in every state, so that the next call compares against
  // exactly one scan earlier.
  fs->lastForward = JogForward;
  fs->lastBackward = JogBackwards;
}

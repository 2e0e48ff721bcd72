/*
 * Builds single-axis moves and halts as entries for the buffered ring and stops as commands for
 * the command ring, then follows each to its end. The move blocks differ only in the values they
 * hand to one shared driver, which checks admission at the rising edge and later looks its entry
 * up by the id kept in FunctionState. Stops keep their own state byte and edge flag, so a caller
 * can run a move and then a stop on one FunctionState. The stop phase adds a retry around the stop
 * block for callers that must not give up while the axis still moves.
 */
#include "plc/interface/MC_Move.h"

#include <cfloat>
#include <cmath>

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Posting.h"

namespace mc {

// The range is tested before the cast because converting a double beyond the float range is
// undefined in C++. 1e39 gives infinity and -1e39 negative infinity; a NaN fails both comparisons
// and stays NaN through the cast.
float to_float32(double x) {
  if (x > FLT_MAX) return HUGE_VALF;
  if (x < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(x);
}

// A NaN fails both comparisons and so does not fit, nor does an infinity; FLT_MAX itself does.
bool fits_float32(double x) { return x >= -FLT_MAX && x <= FLT_MAX; }

float stop_limit(double x) {
  // Tested first, since a NaN would pass both range tests below unnoticed and reach the cast. The
  // clamps then turn 1e39, and infinity too, into FLT_MAX, so the result is finite for every
  // input.
  if (std::isnan(x)) return 0.0f;
  if (x > FLT_MAX) return FLT_MAX;
  if (x < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(x);
}

namespace {

// States in which the axis does not move of its own: nothing is left for a stop to do.
bool AtRest(int32_t state) {
  return state == MC_Axis_Undefined || state == MC_Axis_Disabled || state == MC_Axis_StandStill ||
         state == MC_Axis_ErrorStop;
}

}  // namespace

// Call once with first set, then on every scan without it until it returns true. True means that
// the stop has finished or that the axis is at rest without one; in the second case the refusal
// remains on the outputs. The refusal code lives in FunctionState, since it must outlast the calls
// between a refused stop and a later accepted one.
bool stop_phase(AXIS_REF* axis, FunctionState* fs, double dcc, double jerk, const Outputs& o, bool first) {
  int32_t& refused = fs->iGenericVar2;  // the code of the stop being posted again; 0: none
  // A code left from an earlier stop would otherwise be shown as a refusal of this one. The axis
  // is fixed here as well, so later calls brake the same axis even if the caller's reference
  // changes.
  if (first) {
    refused = 0;
    fs->posted.axis = axis->NCADDR;
  }
  AXIS_REF target = posted_ref(axis, fs);
  MC_Stop(&target, true, fs, dcc, jerk, o.Done, o.Busy, o.CommandAborted, o.Error, o.ErrorID);
  switch (fs->iStopState) {
    case STATE_RUN:  // a stop is in force; a refusal before it stays shown until it has finished
      if (refused != 0) {
        refuse(o, refused);
        set(o.Busy, true);
      }
      return false;
    case STATE_WAIT:  // finished: done, aborted for a newer command, or failed
      // Done and aborted both count as finished here; only a failure goes on to the retry below.
      if (!fs->Error) {
        refused = 0;
        return true;
      }
      refused = fs->ErrorID;
      break;
    default:  // refused at its edge, the code in ErrorID
      // The caller may have passed no ErrorID output, in which case the code is unknown and
      // becomes 0 for now.
      refused = o.ErrorID != nullptr ? *o.ErrorID : 0;
      break;
  }
  // Zero is reserved for no refusal. Without a substitute code, the running state above would take
  // the next accepted stop for a first attempt and show no error.
  if (refused == 0) refused = MC_ERROR_PARAMETER_NOT_CORRECT;
  refuse(o, refused);
  // An axis that no longer moves needs no retry, so the phase ends here with the error shown and
  // Busy off.
  if (AtRest(GetAxisState(target.NCADDR))) {
    set(o.Busy, false);
    return true;
  }
  // Back to idle with a fresh edge: the next call posts the stop again.
  fs->iStopState = STATE_INIT;
  // The state byte alone is not enough: Execute is held true, so with this flag still set the next
  // call would see no rising edge and post nothing.
  fs->lastStop = 0;
  set(o.Busy, true);
  return false;
}

}  // namespace mc

namespace {

// Entries whose Done means "at velocity": they keep running and follow the Velocity input.
bool CheckIsUniformVel(int32_t type) {
  // Relies on the endless codes being consecutive, 4 to 9, with the slow and fast manual variants
  // inside the range. A code inserted between them would be followed as a velocity move too.
  return type >= AxisCmd_Endless_Plus && type <= AxisCmd_Endless_Minus_FastManual;
}

// The values of one buffered move entry.
struct MoveValues {
  // The AxisCmd_ code; it serves both the admission check and the entry.
  int32_t type;
  double pos, vel, endvel, acc, dcc, jerk;
  int32_t dir, buffer_mode;
};

Axis_Buf_t MoveEntry(const MoveValues& v) {
  // Zeroed first, so whatever is not assigned below reaches the ring as 0.
  Axis_Buf_t e{};
  e.Type = v.type;
  MovePTP_ctrl& m = e.BufData.MovePTP;
  m.pos = v.pos;
  m.endvel = v.endvel;
  m.vel = v.vel;
  m.acc = v.acc;
  m.dcc = v.dcc;
  m.jerk = v.jerk;
  m.dir = v.dir;
  // The buffer mode belongs to the entry itself, not to its move values.
  e.BufferMode = v.buffer_mode;
  return e;
}

// The move driver; `refusal`, when not 0, refuses the rising edge with that code instead of posting.
void MoveDriver(AXIS_REF* Axis, bool Execute, FunctionState* fs, int32_t refusal, const MoveValues& v,
                const mc::Outputs& o) {
  mc::run_command(
      Axis, Execute, fs, fs->iMoveState, fs->lastMove, mc::Kind{true, false}, o,
      [&](MC_Axis_data_t&) {
        // Comes before the admission check, so a bad parameter is reported whatever state the axis
        // is in. It sits in the start step and so does not disturb a move that is already running.
        if (refusal != 0) return mc::Start{-1, refusal};
        const int32_t code = CheckAxisCmd(GetAxisState(Axis->NCADDR), v.type);
        if (code != 0) return mc::Start{-1, code};
        return mc::posted_or_full(InsertSingleBuf(Axis->NCADDR, MoveEntry(v)));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        Axis_Buf_t* e = mc::followed_entry(slot.BufQueue, fs->bufId, r);
        // The entry can no longer be found under its id, so the block stops following.
        if (e == nullptr) return true;
        // The type comes from the entry and not from v: after its edge a jog passes
        // AxisCmd_Relative as a placeholder, and judging by that would stop an endless jog from
        // following Velocity.
        const bool velocity = CheckIsUniformVel(e->Type);
        // Done ends a positioning move but not a velocity move. An endless move that reports done
        // stays open and ends here only on an error.
        const bool finished = r.error || (r.done && !velocity);
        if (!finished && velocity) {
          // A velocity the kernel has not seen yet is not reached: InVelocity waits for its answer.
          if (!(e->BufData.MovePTP.vel == v.vel)) r.done = false;
          // Stored after the comparison above; the other way round the two would be equal and a
          // new velocity would count as reached at once. From 10.0 to 20.0, this call withholds
          // done and writes 20.0, and the next call accepts the kernel's done again. A NaN equals
          // nothing, so it withholds done on each call.
          e->BufData.MovePTP.vel = v.vel;
        }
        return finished;
      });
}

}  // namespace

void _FB_MoveGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t StartType, double Position,
                     double Velocity, double EndVelocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t Direction, int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  // The initialiser follows the field order of MoveValues; since most fields are doubles, a
  // swapped pair would compile without complaint.
  const MoveValues v{StartType, Position, Velocity, EndVelocity, Acceleration, Deceleration, Jerk, Direction, BufferMode};
  MoveDriver(Axis, Execute, FuncState, 0, v, mc::Outputs{Done, Busy, Active, CommandAborted, Error, ErrorID});
}

void MC_MoveAbsolute(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, double Velocity,
                     double Acceleration, double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                     IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                     uint16_t* ErrorID) {
  // The end velocity is fixed at 0.0, so the move is posted to finish at standstill.
  _FB_MoveGeneric(Axis, Execute, FuncState, AxisCmd_Absolute, Position, Velocity, 0.0, Acceleration, Deceleration,
                  Jerk, Direction, BufferMode, Done, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_MoveRelative(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double /*ContinuousUpdate*/,
                     double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                     IEC_BOOL* Error, uint16_t* ErrorID) {
  // Direction goes in as 0, because the sign of Distance already gives it.
  _FB_MoveGeneric(Axis, Execute, FuncState, AxisCmd_Relative, Distance, Velocity, 0.0, Acceleration, Deceleration,
                  Jerk, 0, BufferMode, Done, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_MoveAdditive(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Distance, double Velocity,
                     double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* Done,
                     IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  _FB_MoveGeneric(Axis, Execute, FuncState, AxisCmd_Additive, Distance, Velocity, 0.0, Acceleration, Deceleration,
                  Jerk, 0, BufferMode, Done, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_MoveVelocity(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double /*ContinuousUpdate*/,
                     double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t Direction,
                     int32_t BufferMode, IEC_BOOL* InVelocity, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  int32_t code = AxisCmd_Endless_Plus;
  int32_t dir = MC_Positive_Direction;
  // Handed to the driver instead of returning early, so that a refused edge still passes through
  // run_command and its handling of outputs and edge flag.
  int32_t refusal = 0;
  if (Direction == MC_Negative_Direction) {
    code = AxisCmd_Endless_Minus;
    dir = MC_Negative_Direction;
  } else if (Direction != 0 && Direction != MC_Positive_Direction) {
    refusal = MC_ERROR_PARAMETER_NOT_CORRECT;  // a velocity move has no other direction
  }
  // Direction 0 has become MC_Positive_Direction by now. The position is 0.0, as an endless move
  // has no target.
  const MoveValues v{code, 0.0, Velocity, 0.0, Acceleration, Deceleration, Jerk, dir, BufferMode};
  // InVelocity takes the Done place, so the driver's done report appears there while the move
  // keeps running.
  MoveDriver(Axis, Execute, FuncState, refusal, v, mc::Outputs{InVelocity, Busy, Active, CommandAborted, Error, ErrorID});
}

void MC_MoveContinuousAbsolute(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double /*ContinuousUpdate*/,
                               double Position, double EndVelocity, double Velocity, double Acceleration,
                               double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                               IEC_BOOL* InVelocity, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                               IEC_BOOL* Error, uint16_t* ErrorID) {
  // Velocity goes before EndVelocity here, the reverse of this block's own parameter order. Both
  // are doubles, so the compiler would not notice a mix-up.
  _FB_MoveGeneric(Axis, Execute, FuncState, AxisCmd_ContinousAbs, Position, Velocity, EndVelocity, Acceleration,
                  Deceleration, Jerk, Direction, BufferMode, InVelocity, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_MoveContinuousRelative(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double /*ContinuousUpdate*/,
                               double Distance, double EndVelocity, double Velocity, double Acceleration,
                               double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                               IEC_BOOL* InVelocity, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                               IEC_BOOL* Error, uint16_t* ErrorID) {
  // The same exchange of Velocity and EndVelocity applies as in the absolute variant.
  _FB_MoveGeneric(Axis, Execute, FuncState, AxisCmd_ContinousRel, Distance, Velocity, EndVelocity, Acceleration,
                  Deceleration, Jerk, Direction, BufferMode, InVelocity, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_Halt(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
             int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
             IEC_BOOL* Error, uint16_t* ErrorID) {
  // A braking value that is no finite number brakes with the axis's own limit (0 in the entry),
  // so a halt is never refused for it.
  const double dcc = std::isfinite(Deceleration) ? Deceleration : 0.0;
  const double jerk = std::isfinite(Jerk) ? Jerk : 0.0;
  // Position, both velocities and the acceleration are 0.0; a halt uses only the two braking
  // values.
  _FB_MoveGeneric(Axis, Execute, FuncState, AxisCmd_Halt, 0.0, 0.0, 0.0, 0.0, dcc, jerk, 0, BufferMode, Done, Busy,
                  Active, CommandAborted, Error, ErrorID);
}

void MC_Stop(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
             IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  // The state byte and the edge flag passed here are the ones stop_phase inspects and resets to
  // force a repeat, so the two must keep using the same pair. A stop has no Active output, hence
  // the null pointer.
  mc::run_command(
      Axis, Execute, fs, fs->iStopState, fs->lastStop, mc::Kind{true, false},
      mc::Outputs{Done, Busy, nullptr, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        Axis_Cmd_t e{};
        e.Type = AxisCmd_Stop;
        // Read only when the stop is posted; the follow step ignores both inputs, so a changed
        // Deceleration first counts for the next stop.
        e.CmdData.MoveStop.Dcc = mc::stop_limit(Deceleration);
        e.CmdData.MoveStop.Jerk = mc::stop_limit(Jerk);
        return mc::post_immediate(Axis->NCADDR, GetAxisState(Axis->NCADDR), e);
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) { return mc::poll_immediate(slot, fs, r); });
}

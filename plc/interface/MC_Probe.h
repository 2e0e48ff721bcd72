// Touch-probe and probing-move blocks: the axis position at the scan in which a probe signal (a PLC
// variable the program sets) is seen, as the NC kernel reports it (actual position), so its
// resolution is one PLC scan. The touch probe and the abort post nothing to the kernel; the probing
// move drives the axis endlessly with the move driver and stops it with MC_Stop, both on its own
// FunctionState.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

#pragma pack(push, 4)

// The trigger shared by the program, MC_TouchProbe and MC_AbortTrigger.
struct MC_TRIGGER_REF {
  int32_t TRIGGERTYPE;  // not read by the blocks
  IEC_BOOL PROBE;       // the probe signal, written by the program
  IEC_BOOL ABORT;       // set by MC_AbortTrigger; only the program clears it
};

#pragma pack(pop)

static_assert(sizeof(MC_TRIGGER_REF) == 8, "MC_TRIGGER_REF layout");
static_assert(offsetof(MC_TRIGGER_REF, PROBE) == 4, "MC_TRIGGER_REF layout");
static_assert(offsetof(MC_TRIGGER_REF, ABORT) == 5, "MC_TRIGGER_REF layout");

// Arms on a rising edge of Execute (state byte iTouchProbe, flag lastTouchProbe) with the window
// taken at that edge, and records the actual position at the first call that sees PROBE; ABORT is
// looked at first. Refusals at the edge: a window with FirstPosition above LastPosition (32); ABORT
// set (CommandAborted); an axis reference outside the axis table (46). A probe outside the window
// ends with 33 and leaves RecordedPosition as it was; the bounds are inside.
void MC_TouchProbe(AXIS_REF* Axis, MC_TRIGGER_REF* TriggerInput, bool Execute, FunctionState* FuncState,
                   bool WindowOnly, double FirstPosition, double LastPosition, IEC_BOOL* Done, IEC_BOOL* Busy,
                   IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID, double* RecordedPosition);

// Sets ABORT of the trigger on a rising edge of Execute (flag lastTouchProbe) and shows Done while
// Execute is held.
void MC_AbortTrigger(AXIS_REF* Axis, MC_TRIGGER_REF* TriggerInput, bool Execute, FunctionState* FuncState,
                     IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

// A probing move (state byte iMoveProbe, flag lastMoveProbe): on a rising edge of Execute posts an
// endless move in Direction (MC_Positive_Direction or MC_Negative_Direction; any other is refused
// with MC_ERROR_PARAMETER_NOT_CORRECT and nothing moves), follows it, and at the first call that sees
// Probe records the actual position and stops the axis; when the stop is done the block shows Done
// and ProbePos from its next call. Probe already TRUE at the edge is refused with 31 (Busy for that
// call only). Execute falling does not stop the probing: the axis runs to the probe or an error.
// A stop that is refused or fails is posted again at every call, with Error and its code shown, until
// one is in force or the axis has come to rest without it (the block then ends with that Error).
void MC_MoveProbe(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool Probe, double Velocity,
                  double Acceleration, double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                  IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                  uint16_t* ErrorID, double* ProbePos);

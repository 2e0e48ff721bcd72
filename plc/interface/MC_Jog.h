// Manual jogging and inching of an axis: a rising edge of JogForward or JogBackwards starts one jog
// in the E_JogMode Mode; the inputs are levels afterwards.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// State byte iJogState, flags lastForward and lastBackward; the jog's move runs through the move
// driver and its end through MC_Stop, both on this block's FunctionState and outputs.
//   Continuous modes (0, 1, 2): an endless move in the pressed direction whose velocity follows
//   Velocity; releasing either input ends it with MC_Stop (Deceleration, Jerk). A stop that is
//   refused or fails is posted again at every call, with Error and its code shown, until one is in
//   force or the axis has come to rest without it; only then does the block return to idle. A jog
//   the kernel refused or ended returns to idle once both inputs are released, without a stop.
//   Inching modes (3, 4, 5): a relative move of Position (negated backwards), which runs to its end
//   whatever the inputs do; the block returns to idle when it has ended and both are released.
// At the rising edge a buffered ring that is not empty refuses the jog with
// MC_ERROR_BUFFERMODE_MOVING, a Mode outside 0..5 with MC_ERROR_PARAMETER_NOT_CORRECT (nothing is
// posted); the error clears when both inputs are released. A new jog needs both inputs released.
void MC_Jog(AXIS_REF* Axis, bool JogForward, bool JogBackwards, FunctionState* FuncState, int32_t Mode, double Position,
            double Velocity, double Acceleration, double Deceleration, double Jerk, IEC_BOOL* Done, IEC_BOOL* Busy,
            IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

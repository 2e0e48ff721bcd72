// Single-axis moves, halt and stop. The moves and the halt post one entry into the axis's buffered
// ring through the move driver; the stop posts into the command ring. Arguments: the axis, the
// trigger, the instance's FunctionState, the inputs, then the outputs (ErrorID as the low 16 bits of
// the motion error code).
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// The move driver (state byte iMoveState, flag lastMove): posts an entry of code StartType with the
// given move values on a rising edge of Execute and follows it. A velocity entry (codes 4..9) takes
// the Velocity input on every call while it runs and shows the kernel's Done (velocity reached)
// while it stays Busy; it ends only with an error or an abort.
void _FB_MoveGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t StartType, double Position,
                     double Velocity, double EndVelocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t Direction, int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

void MC_MoveAbsolute(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, double Velocity,
                     double Acceleration, double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                     IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                     uint16_t* ErrorID);

void MC_MoveRelative(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double ContinuousUpdate,
                     double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk,
                     int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                     IEC_BOOL* Error, uint16_t* ErrorID);

void MC_MoveAdditive(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Distance, double Velocity,
                     double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* Done,
                     IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// Direction 0 or MC_Positive_Direction moves positive (code 4), MC_Negative_Direction negative
// (code 5); any other Direction is refused at the rising edge with MC_ERROR_PARAMETER_NOT_CORRECT.
void MC_MoveVelocity(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double ContinuousUpdate,
                     double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t Direction,
                     int32_t BufferMode, IEC_BOOL* InVelocity, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

void MC_MoveContinuousAbsolute(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double ContinuousUpdate,
                               double Position, double EndVelocity, double Velocity, double Acceleration,
                               double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                               IEC_BOOL* InVelocity, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                               IEC_BOOL* Error, uint16_t* ErrorID);

void MC_MoveContinuousRelative(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double ContinuousUpdate,
                               double Distance, double EndVelocity, double Velocity, double Acceleration,
                               double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode,
                               IEC_BOOL* InVelocity, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                               IEC_BOOL* Error, uint16_t* ErrorID);

// Carries only the deceleration, the jerk and the buffer mode; a deceleration or jerk that is no
// finite number is posted as 0, the axis's own limit.
void MC_Halt(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
             int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
             IEC_BOOL* Error, uint16_t* ErrorID);

// Immediate stop (state byte iStopState, flag lastStop) through the command ring, with Deceleration
// and Jerk in single precision: beyond the float range the largest float of the sign, no number 0
// (the axis's own limit), so the kernel never refuses a stop for them.
void MC_Stop(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
             IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

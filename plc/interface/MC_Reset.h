// Error reset and position preset of an axis: immediate commands through the axis's command ring,
// admitted in the axis's live state. There is no CommandAborted: an entry the kernel aborts shows
// as Error with MC_ERROR_COMMANDABORT.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// Posts AxisCmd_Reset (state byte iResetState, flag lastReset). Refused while the axis is coupled,
// a gantry slave, resetting or interpolating.
void MC_Reset(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error,
              uint16_t* ErrorID);

// Resets an axis, first ending its motion (state byte iResetDccState, flag lastResetDcc). At the
// rising edge, on the refreshed status mirror: a moving, stopping or homing axis is stopped first
// with MC_Stop (Deceleration, Jerk), a following axis leaves following with MC_MoveFollowOut; then
// MC_Reset runs. The inner blocks run on this block's FunctionState and outputs, each closed again
// before the next phase; only the reset's own outcome is reported, from the call after the one that
// sees it finish (which shows every output FALSE and 0). Once started the sequence runs to its end
// whatever Execute does; only the admission of the reset at the edge refuses it.
void MC_Reset2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk, IEC_BOOL* Done,
               IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

// Posts AxisCmd_SetPosition with Position and Mode as given (state byte iSetPositionState, flag
// lastSetPos). Admitted on an axis at rest (stand still, disabled, unconfigured) or an encoder axis.
void MC_SetPosition(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, bool Mode, IEC_BOOL* Done,
                    IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

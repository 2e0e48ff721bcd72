// Drive power and velocity override of an axis: Enable blocks that act on every call while Enable
// is TRUE and report at once. An axis index outside 0..100 writes nothing and shows
// MC_ERROR_AXIS_CONFIG_ERROR while Enable is TRUE.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// Refreshes the reference's status mirror and writes the request (Enable, EnablePositive,
// EnableNegative) into the axis's power record at every call, so the kernel always sees the current
// request. With Enable TRUE: Status, Error and ErrorID are the kernel's answer in the record, Valid
// is TRUE; an axis the kernel has not configured (state MC_Axis_Undefined) shows
// MC_ERROR_AXIS_CONFIG_ERROR instead. With Enable FALSE every output is FALSE and 0.
void MC_Power(AXIS_REF* Axis, bool Enable, bool EnablePositive, bool EnableNegative, IEC_BOOL* Status, IEC_BOOL* Valid,
              IEC_BOOL* Error, uint16_t* ErrorID);

// With Enable TRUE sets the axis's velocity override to VelFactor (0.0 to 1.0, both accepted) and
// keeps it in the reference's VELFACTOR; a factor outside that range, NaN included, is refused with
// MC_ERROR_PARAMETER_NOT_CORRECT and leaves the override in force. Enable FALSE clears the outputs;
// the override last written stays. AccFactor and JerkFactor are accepted and not used.
void MC_SetOverride(AXIS_REF* Axis, bool Enable, double VelFactor, double AccFactor, double JerkFactor,
                    IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

// Access to the axis parameters of the NC parameter block. Reads take the value straight from the
// block; writes go through the axis's parameter-write ring, and the kernel applies them at its next
// cycle and answers in the request. The PLC never writes the parameter block itself.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// Reads double parameter ParameterNumber (0..199) of the axis while Enable is TRUE: at every call
// (ReadMode_Cycle), or the value read at the rising edge of Enable (ReadMode_Once, held in
// dGenericVar2). With Enable FALSE the last Value stays. A number outside 0..199 reads nothing and
// reports Error with MC_ERROR_PARAID_ERROR, an axis index outside 0..100 MC_ERROR_AXIS_CONFIG_ERROR;
// the value is then read at the first call that has both right, as at a rising edge.
void MC_ReadParameter(AXIS_REF* Axis, bool Enable, FunctionState* FuncState, int32_t ParameterNumber,
                      int32_t ReadMode, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                      double* Value);

// The same for bool parameter ParameterNumber (0..49), held in boolPara. Busy is TRUE only in
// ReadMode_Cycle; with Enable FALSE, Value reads FALSE.
void MC_ReadBoolParameter(AXIS_REF* Axis, bool Enable, FunctionState* FuncState, int32_t ParameterNumber,
                          int32_t ReadMode, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                          IEC_BOOL* Value);

// The write driver (state byte iWdState, flag lastWdPara): on a rising edge of Execute posts one
// request of `type` (RDWD_TYPE_BOOL or RDWD_TYPE_DOUBLE) and follows it. Refused with
// MC_ERROR_AXIS_TYPE_IS_ENCODER or MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE on an axis whose parameter
// writes the kernel does not serve, with MC_ERROR_PARA_IS_READING while the parameter block's
// UpdatePara is set and with MC_ERROR_PARAQUEUE_IS_FULL when the ring holds 9 waiting requests; the
// kernel judges the number.
void _FB_WdParaGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t type, int32_t ParameterNumber,
                       double Value, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

void MC_WriteParameter(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t ParameterNumber, double Value,
                       IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

// The bool travels as 1.0 or 0.0.
void MC_WriteBoolParameter(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t ParameterNumber,
                           bool Value, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

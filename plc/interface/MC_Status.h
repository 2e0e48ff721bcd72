// Status reads of an axis and of the kernel. MC_AxisStatus refreshes the reference's status mirror;
// the read blocks take the live status of the axis slot from the NC memory segment at every call
// while Enable is TRUE. An axis index outside 0..100 reads nothing and shows Error with
// MC_ERROR_AXIS_CONFIG_ERROR (Valid and Busy FALSE) while Enable is TRUE.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// Copies the axis status into the reference's NCTOPLC mirror.
void MC_AxisStatus(AXIS_REF* Axis);

// Error and ErrorID report the axis's own error code; the eight flags show the axis state (states 0,
// 9 and above set none). With Enable FALSE, Valid, Busy and Error are FALSE, ErrorID 0, and the
// eight flags keep their values.
void MC_ReadStatus(AXIS_REF* Axis, bool Enable, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                   IEC_BOOL* ErrorStop, IEC_BOOL* Disabled, IEC_BOOL* Stopping, IEC_BOOL* Homing, IEC_BOOL* StandStill,
                   IEC_BOOL* DiscreteMotion, IEC_BOOL* ContinousMotion, IEC_BOOL* SynchronizedMotion);

// AxisErrorID is the axis's error code (0 with Enable FALSE).
void MC_ReadAxisError(AXIS_REF* Axis, bool Enable, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID,
                      uint16_t* AxisErrorID);

// The actual position (0.0 with Enable FALSE).
void MC_ReadActualPosition(AXIS_REF* Axis, bool Enable, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error,
                           uint16_t* ErrorID, double* Position);

// The actual velocity (0.0 with Enable FALSE).
void MC_ReadActualVelocity(AXIS_REF* Axis, bool Enable, IEC_BOOL* Vaild, IEC_BOOL* Busy, IEC_BOOL* Error,
                           uint16_t* ErrorID, double* ActualVelocity);

// With Enable TRUE points NCVersion at the kernel's version text in the NC memory segment (no copy;
// nullptr without a segment); with Enable FALSE leaves it.
void MC_GetVersion(bool Enable, IEC_BOOL* Busy, char** NCVersion);

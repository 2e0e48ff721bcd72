// Homing blocks: one homing command (AxisCmd_Home) through the axis's command ring, in the mode the
// kernel carries out. While it runs the block copies its reference-cam input into the running entry
// at every call, so the kernel sees the cam one scan late at most.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// The homing driver (state byte iHomeState, flag lastHome). Besides the admission table, a disabled
// axis takes only MC_UnHome and MC_Direct (others: MC_ERROR_AXIS_NO_POWER) and an axis in error stop
// only MC_UnHome (others: MC_ERROR_AXIS_IS_ERRORSTOP). The entry always carries MC_Aborting.
void _FB_HomeGeneric(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Distance, double Position,
                     int32_t HomingMode, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                     IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// Homing without a distance; BufferMode is accepted and not used.
void MC_Home(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, int32_t HomingMode,
             int32_t BufferMode, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
             IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

void MC_Home2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Distance, double Position,
              int32_t HomingMode, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
              IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID);

// The runs of the capacitive height control: height calibration, real-time calibration and
// self-tuning. Each is an immediate command through the axis's command ring whose results the kernel
// writes into the entry; the block shows them while the run goes on, holds them with the outcome
// while Execute stays TRUE and clears them when Execute falls. An abort (51) shows as
// CommandAborted.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// A calibration run of calibration type Type (state byte iHeightCaliState, flag lastHeiCal),
// admitted in the axis's live state. HitPanelCap and BodyCap are the kernel's values truncated
// toward zero (NaN reads 0, values beyond the int32 range its nearest end); an aborted run shows all
// four results 0. Idle, Busy follows Execute.
void MC_HeightCalibrate(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t Type, IEC_BOOL* Done,
                        IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID, double* Accuracy,
                        double* Stability, int32_t* HitPanelCap, int32_t* BodyCap);

// Writes Enable into the axis's real-time calibration switch at every call, whatever the run does;
// Execute starts a real-time calibration run (same state byte and flag as MC_HeightCalibrate), with
// Force handed to the kernel. Idle, Busy follows Execute.
void MC_RealtimeCalibrate(AXIS_REF* Axis, bool Execute, bool Enable, FunctionState* FuncState, bool Force,
                          IEC_BOOL* Done, IEC_BOOL* CalibrateSucceeded, IEC_BOOL* Busy, IEC_BOOL* CommandAborted,
                          IEC_BOOL* Error, uint16_t* ErrorID);

// A self-tuning run (state byte iTuningState, flag lastTuning), admitted on the reference's status
// mirror. While it runs, the entry's CurHeight follows the input and Active shows the kernel's.
void MC_MoveSelfTuning(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double CurHeight, IEC_BOOL* Done,
                       IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID,
                       double* CF, double* FH, double* Acceleration);

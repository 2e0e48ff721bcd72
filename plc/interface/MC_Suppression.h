// Switches of the kernel's vibration, resonance and edge-vibration suppression of an axis: each call
// writes the axis's suppression slot from Enable (and the level); the kernel reads it every cycle.
// Busy shows that the suppression acts: the axis follows the height (status mirror of the
// reference). An axis index outside 0..100 writes nothing and shows MC_ERROR_AXIS_CONFIG_ERROR while
// Enable is TRUE.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc/interface/FunctionState.h"

// Level 1 to 10; another level leaves the slot as it was (a suppression switched on earlier stays
// on) and shows MC_ERROR_ANVS_LEVEL_ERROR. Error is cleared only when Enable falls.
void MC_VibrationSuppression(AXIS_REF* Axis, bool Enable, int32_t Level, double MoveVelocity, IEC_BOOL* Enabled,
                             IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID);

// Any level from 0; a negative one shows MC_ERROR_ANRS_LEVEL_ERROR, as above.
void MC_ResonanceSuppression(AXIS_REF* Axis, bool Enable, int32_t Level, IEC_BOOL* Enabled, IEC_BOOL* Busy,
                             IEC_BOOL* Error, uint16_t* ErrorID);

void MC_EdgeVibrationSuppression(AXIS_REF* Axis, bool Enable, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error,
                                 uint16_t* ErrorID);

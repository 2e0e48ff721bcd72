// Motion-time estimates with a jerk-limited profile, for the program's time forecasts.
//
// Both functions follow the EN/ENO rule of the library: EN FALSE gives 0.0 and ENO FALSE. They need
// a positive acceleration, jerk, acceleration time and velocity; any other value (0, negative, NaN)
// gives 0.0 with ENO FALSE rather than an infinity or NaN.
#pragma once

#include "plc/runtime/iec_types.h"

// Time to accelerate from rest to DTARGETVEL with acceleration limit DACC and jerk DJERK.
LREAL FUN_CALACCTIME(BOOL EN, BOOL* ENO, LREAL DTARGETVEL, LREAL DACC, LREAL DJERK);

// Duration of a rapid move of DG00DISTANCE at DG00VEL (acceleration DG00ACC reached in DG00ACCTIME
// milliseconds), scaled to the part of the move beyond DLOWNDISTANCE; 0 for a distance of 0 or less.
LREAL FUN_TIMEESTG00CUT(BOOL EN, BOOL* ENO, LREAL DG00DISTANCE, LREAL DLOWNDISTANCE, LREAL DG00VEL, LREAL DG00ACC,
                        LREAL DG00ACCTIME);

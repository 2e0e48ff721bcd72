// End velocity, stopping distance and look-ahead: questions asked of the profile solver without
// running a move. S_CURVE selects the constant-jerk shape, every other type the sine-jerk shape
// (Plan_GetVe_With_Vel uses constant acceleration for T_CURVE).
#pragma once

#include "nc/Plan_Profile.h"

// End velocity reached over the signed distance x, starting at (a0, v0) and aiming for ve; signed like x
// (0 for x = 0). vm, am, dm, j are positive magnitudes.
double Plan_GetVe_With_Dis(VEL_TYPE type, double v0, double ve, double a0, double vm, double am, double dm,
                           double j, double x);

// Signed distance needed to bring velocity v (at acceleration a0) to rest. am, dm, j positive magnitudes.
double Plan_GetVe_With_Vel(VEL_TYPE type, double v, double a0, double am, double dm, double j);

// Profile of one segment from (0, v0, x0) to xe with end velocity ve; dm is the negative deceleration bound.
// The velocity the segment actually reaches is res->v_index[res->length - 1].
void Plan_LookAhead(VEL_TYPE type, Plan_MoveData *res, double v0, double ve, double J, double am, double dm,
                    double vm, double x0, double xe);
